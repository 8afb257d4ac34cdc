/*
 * Table-driven tests for the free geometry and matrix functions: closest points on segments and
 * triangles, ray hits on planes, spheres, capsules and boxes, line–triangle and 2-D segment
 * crossings, and the raw matrix product, inverse and project/unproject routines. Most tests loop
 * over a local Case array and wrap each check in SCOPED_TRACE, so a failure names the case. Output
 * parameters are seeded with sentinel values first, which lets the tests confirm whether a
 * function writes them on a miss. The helpers in the anonymous namespace compare vectors, build
 * rotation matrices and format vectors for those traces.
 */
#include "base/src/geometry.h"
#include "base/src/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Absolute tolerance used by default for every near-comparison in this file.
const float TOL = 0.001f;

// Compares component by component, so a failure reports which of x, y or z is off rather than a
// single distance.
void expectNear(const vec3& expected, const vec3& actual, float eps = TOL) {
	EXPECT_NEAR(expected.x, actual.x, eps);
	EXPECT_NEAR(expected.y, actual.y, eps);
	EXPECT_NEAR(expected.z, actual.z, eps);
}

// Builds a rotation matrix from an axis and an angle through a quaternion, giving the tests a
// matrix with no zero entries.
Matrix rotation(const vec3& axis, float angle) {
	Matrix m;
	Quaternion(axis, angle).toMatrix(m);
	return m;
}

// Formats a vector for SCOPED_TRACE labels; std::to_string prints six decimals.
std::string str(const vec3& v) {
	return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Closest points

TEST(ClosestPoints, OnSegment) {
	// Each case is a point p, a segment a..b and the expected closest point, which is clamped to
	// an end when the projection falls outside.
	struct Case {
		vec3 p, a, b, expected;
	};
	// For example, (3,4,5) projects onto the x-axis segment at (3,0,0); (-5,1,0) falls before a
	// and clamps to a.
	const Case cases[] = {
	    {vec3(-5, 1, 0), vec3(0, 0, 0), vec3(10, 0, 0), vec3(0, 0, 0)},
	    {vec3(15, -1, 0), vec3(0, 0, 0), vec3(10, 0, 0), vec3(10, 0, 0)},
	    {vec3(3, 4, 5), vec3(0, 0, 0), vec3(10, 0, 0), vec3(3, 0, 0)},
	    {vec3(0, 0, 0), vec3(-1, 1, 0), vec3(1, 1, 0), vec3(0, 1, 0)},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(str(c.p));
		expectNear(c.expected, closestPointOnSegment(c.p, c.a, c.b));
	}
}

TEST(ClosestPoints, SegmentParameters) {
	struct Case {
		vec3 p1, q1, p2, q2;
		float s, t, distance2;
	};
	// Worked examples: two points (1,2,3) and (4,6,3) give 3²+4² = 25. For (5,1,0) against 0..2 on
	// x, the nearest point is the end (2,0,0), leaving (3,1,0) and a squared distance of 10. In
	// the skew case, x=3 gives s=0.3 and z=0 gives t=0.2, leaving the y gap of 5, whose square is
	// 25.
	const Case cases[] = {
	    // Crossing at right angles one unit apart
	    {vec3(0, 0, 0), vec3(2, 0, 0), vec3(1, -1, 1), vec3(1, 1, 1), 0.5f, 0.5f, 1},
	    // Both segments are points
	    {vec3(1, 2, 3), vec3(1, 2, 3), vec3(4, 6, 3), vec3(4, 6, 3), 0, 0, 25},
	    // First is a point, projecting past the second's end
	    {vec3(5, 1, 0), vec3(5, 1, 0), vec3(0, 0, 0), vec3(2, 0, 0), 0, 1, 10},
	    // Second is a point within the first
	    {vec3(0, 0, 0), vec3(4, 0, 0), vec3(1, 2, 0), vec3(1, 2, 0), 0.25f, 0, 4},
	    // Parallel segments: s starts at 0, the second's start lies behind it, so t = 0 and s follows
	    {vec3(0, 0, 0), vec3(4, 0, 0), vec3(1, 1, 0), vec3(3, 1, 0), 0.25f, 0, 1},
	    // Nearest points outside both: t clamps to 1, then s to 0
	    {vec3(0, 0, 0), vec3(0, 4, 0), vec3(2, -3, 0), vec3(2, -1, 1), 0, 1, 6},
	    // t clamps to 0
	    {vec3(0, 0, 0), vec3(0, 4, 0), vec3(2, 6, 0), vec3(2, 9, 3), 1, 0, 8},
	    // Beyond the second's end: t clamps to 1
	    {vec3(0, 0, 0), vec3(0, 4, 0), vec3(2, 9, 0), vec3(2, 6, 0), 1, 1, 8},
	    // Skew segments with interior parameters
	    {vec3(0, 0, 0), vec3(10, 0, 0), vec3(3, 5, -2), vec3(3, 5, 8), 0.3f, 0.2f, 25},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(str(c.p1) + str(c.q1) + str(c.p2) + str(c.q2));
		// A sentinel of -7 makes the test fail if either parameter is never written.
		float s = -7, t = -7;
		EXPECT_NEAR(c.distance2, closestSegmentParams(c.p1, c.q1, c.p2, c.q2, s, t), TOL);
		EXPECT_NEAR(c.s, s, TOL);
		EXPECT_NEAR(c.t, t, TOL);

		vec3 c1, c2;
		EXPECT_NEAR(c.distance2, closestPointsOnSegments(c.p1, c.q1, c.p2, c.q2, c1, c2), TOL);
		// The points from closestPointsOnSegments must agree with the parameters from
		// closestSegmentParams.
		expectNear(c.p1 + (c.q1 - c.p1) * c.s, c1);
		expectNear(c.p2 + (c.q2 - c.p2) * c.t, c2);
	}
}

// The triangle lies in z=0, and the cases visit each vertex region, each edge region and the
// interior, from both sides of the plane.
TEST(ClosestPoints, OnTriangleByRegion) {
	const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
	struct Case {
		const char* region;
		vec3 p, expected;
	};
	// Edge bc lies on x+y=4, so (3,3,0) drops perpendicularly to (2,2,0); interior points simply
	// lose their z.
	const Case cases[] = {
	    {"beyond a", vec3(-1, -1, 3), a},           {"beyond b", vec3(6, -1, 0), b},
	    {"beyond c", vec3(-1, 7, -2), c},           {"edge ab", vec3(2, -3, 1), vec3(2, 0, 0)},
	    {"edge ac", vec3(-3, 1, 1), vec3(0, 1, 0)}, {"edge bc", vec3(3, 3, 0), vec3(2, 2, 0)},
	    {"interior", vec3(1, 1, 5), vec3(1, 1, 0)}, {"interior below", vec3(1, 2, -3), vec3(1, 2, 0)},
	};
	for(const Case& k : cases) {
		SCOPED_TRACE(k.region);
		expectNear(k.expected, closestPointOnTriangle(k.p, a, b, c));
	}
}

// ---------------------------------------------------------------------------------------------
// Rays against planes, spheres, capsules and boxes

TEST(RayIntersection, Plane) {
	struct Case {
		vec3 origin, dir;
		bool hit;
		float t;
	};
	// Plane y = 2
	const vec3 normal(0, 1, 0);
	// t is measured in units of dir: doubling dir halves t to 1. A ray starting at y=5 gives
	// t=(2-5)/1=-3, which is written but reported as a miss. An origin on the plane gives t=0,
	// also a miss.
	const Case cases[] = {
	    {vec3(0, 0, 0), vec3(0, 1, 0), true, 2},
	    {vec3(0, 0, 0), vec3(0, 2, 0), true, 1},
	    {vec3(0, 5, 0), vec3(1, 1, 0), false, -3}, // behind: false, negative t written
	    {vec3(0, 2, 0), vec3(0, 1, 0), false, 0},  // through the origin
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(str(c.origin) + str(c.dir));
		float t = 99;
		EXPECT_EQ(c.hit, intersectRayPlane(c.origin, c.dir, normal, 2, t));
		EXPECT_NEAR(c.t, t, TOL);
		vec3 point;
		// The point is compared even in the miss cases, so the test expects it to be filled from t
		// whenever t is written.
		EXPECT_EQ(c.hit, intersectRayPlane(c.origin, c.dir, normal, 2, t, point));
		expectNear(c.origin + c.dir * c.t, point);
	}
	float t = 99;
	EXPECT_FALSE(intersectRayPlane(vec3(0, 0, 0), vec3(1, 0, 0), normal, 2, t));
	EXPECT_EQ(99, t) << "a parallel ray leaves t alone";
}

// The sphere has radius 2 around (0,0,10). A ray from z=0 along +z hits at t=8, an origin inside
// gives t=0, and an offset of exactly 2 grazes at t=10.
TEST(RayIntersection, Sphere) {
	struct Case {
		vec3 origin, dir;
		bool hit;
		float t;
	};
	const vec3 centre(0, 0, 10);
	const Case cases[] = {
	    {vec3(0, 0, 0), vec3(0, 0, 1), true, 8},   {vec3(0, 0, 9), vec3(0, 0, 1), true, 0}, // inside
	    {vec3(0, 0, 0), vec3(0, 0, -1), false, 0},                                          // pointing away
	    {vec3(0, 3, 0), vec3(0, 0, 1), false, 0},                                           // passes beside
	    {vec3(0, 2, 0), vec3(0, 0, 1), true, 10},                                           // grazes
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(str(c.origin) + str(c.dir));
		float t = -1;
		EXPECT_EQ(c.hit, intersectRaySphere(c.origin, c.dir, centre, 2, t));
		// t is checked only on a hit.
		if(c.hit) {
			EXPECT_NEAR(c.t, t, TOL);
		}
		vec3 point(99, 99, 99);
		EXPECT_EQ(c.hit, intersectRaySphere(c.origin, c.dir, centre, 2, t, point));
		if(c.hit) {
			expectNear(c.origin + c.dir * c.t, point);
		}
	}
}

// Each case runs with dir at unit length, as given, and times seven. Since the hit point
// origin+dir*t must stay the same, t has to scale inversely with the length of dir.
TEST(RayIntersection, CapsuleDoesNotDependOnDirectionLength) {
	const vec3 a(0, 0, 0), b(10, 0, 0);
	struct Case {
		const char* what;
		vec3 origin, dir;
		bool hit;
		vec3 point; // where the ray meets the capsule
	};
	// For the slanted case, the body's top surface y=1 is reached at t=0.8, where x=-1+6·0.8=3.8.
	// For the case onto the sphere at b, t=3 lands on (11,0,0), one radius from b. The three
	// inside cases hit at their origin, so t=0.
	const Case cases[] = {
	    {"slanted onto the body", vec3(-1, 5, 0), vec3(6, -5, 0), true, vec3(3.8f, 1, 0)},
	    {"straight down onto the body", vec3(4, 5, 0), vec3(0, -1, 0), true, vec3(4, 1, 0)},
	    {"onto the sphere at a", vec3(-5, 0, 0), vec3(1, 0, 0), true, vec3(-1, 0, 0)},
	    {"onto the sphere at b", vec3(14, 3, 0), vec3(-1, -1, 0), true, vec3(11, 0, 0)},
	    {"parallel outside", vec3(-5, 2, 0), vec3(1, 0, 0), false, vec3()},
	    {"beside the body", vec3(4, 5, 2), vec3(0, -1, 0), false, vec3()},
	    {"pointing away beyond a", vec3(-3, 0, 0), vec3(-1, 0.2f, 0), false, vec3()},
	    {"pointing away beyond b", vec3(13, 0, 0), vec3(1, 0.2f, 0), false, vec3()},
	    {"away from the body", vec3(4, 5, 0), vec3(0, 1, 0), false, vec3()},
	    {"inside, along the axis", vec3(5, 0.5f, 0), vec3(1, 0, 0), true, vec3(5, 0.5f, 0)},
	    {"inside, across the axis", vec3(5, 0.5f, 0), vec3(0, 1, 1), true, vec3(5, 0.5f, 0)},
	    {"inside an end sphere", vec3(-0.5f, 0, 0), vec3(-1, 0, 0), true, vec3(-0.5f, 0, 0)},
	};
	for(const Case& c : cases) {
		for(const float scale : {1.f / c.dir.length(), 1.f, 7.f}) {
			SCOPED_TRACE(std::string(c.what) + " scale " + std::to_string(scale));
			const vec3 dir = c.dir * scale;
			float t = -1;
			// ASSERT stops the test at the first mismatch, before t is used to build a point.
			ASSERT_EQ(c.hit, intersectRayCapsule(c.origin, dir, a, b, 1, t));
			if(c.hit) expectNear(c.point, c.origin + dir * t);
		}
	}
}

// The box spans x -1..1, y -2..2 and z 7..13. The slanted ray reaches x=-1 at t=1 with y=0.5,
// which lies inside the slab. Touching the face x=1, y=2 still counts as a hit. In the corner
// case, x reaches -1 only when z=2, and by z=7 x is already 4, so the ray misses.
TEST(RayIntersection, Box) {
	const vec3 centre(0, 0, 10), half(1, 2, 3);
	struct Case {
		const char* what;
		vec3 origin, dir;
		bool hit;
		float t;
	};
	const Case cases[] = {
	    {"head on", vec3(0, 0, 0), vec3(0, 0, 1), true, 7},
	    {"slanted", vec3(-3, 0, 10), vec3(2, 0.5f, 0), true, 1},
	    {"origin inside", vec3(0.5f, 1, 9), vec3(1, 1, 1), true, 0},
	    {"box behind", vec3(0, 0, 20), vec3(0, 0, 1), false, 0},
	    {"parallel, outside the slab", vec3(0, 2.5f, 0), vec3(0, 0, 1), false, 0},
	    {"parallel, on the slab face", vec3(1, 2, 0), vec3(0, 0, 1), true, 7},
	    {"tiny component counts as parallel", vec3(0, 2.5f, 0), vec3(0, -0.0005f, 1), false, 0},
	    {"misses a corner", vec3(-3, 0, 0), vec3(1, 0, 1), false, 0},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		float t = -1;
		EXPECT_EQ(c.hit, intersectRayBox(c.origin, c.dir, centre, half, t));
		if(c.hit) {
			EXPECT_NEAR(c.t, t, TOL);
		}
		vec3 point(99, 99, 99);
		EXPECT_EQ(c.hit, intersectRayBox(c.origin, c.dir, centre, half, t, point));
		// On a miss the point keeps its sentinel, so it must not be written.
		expectNear(c.hit ? c.origin + c.dir * c.t : vec3(99, 99, 99), point);
	}
}

// ---------------------------------------------------------------------------------------------
// Lines against triangles, 2-D segments

TEST(LineIntersection, Triangle) {
	const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
	struct Case {
		const char* what;
		vec3 p, q;
		bool hit;
		vec3 barycentric;
	};
	// barycentric holds the weights of a, b and c. The slanted line meets z=0 at q=(1,2,0), which
	// is 0.25·a+0.25·b+0.5·c. A line lying in the triangle's plane is reported as a miss.
	const Case cases[] = {
	    {"through a", vec3(0, 0, 5), vec3(0, 0, -5), true, vec3(1, 0, 0)},
	    {"through b, reversed", vec3(4, 0, -1), vec3(4, 0, 3), true, vec3(0, 1, 0)},
	    {"through the middle of bc", vec3(2, 2, 1), vec3(2, 2, 2), true, vec3(0, 0.5f, 0.5f)},
	    {"slanted to an interior point", vec3(0, 0, 4), vec3(1, 2, 0), true, vec3(0.25f, 0.25f, 0.5f)},
	    {"outside", vec3(3, 3, 1), vec3(3, 3, -1), false, vec3()},
	    {"in the triangle's plane", vec3(-1, 1, 0), vec3(5, 1, 0), false, vec3()},
	};
	for(const Case& k : cases) {
		SCOPED_TRACE(k.what);
		// The sentinel confirms that a miss leaves the barycentric output unwritten.
		vec3 bary(9, 9, 9);
		ASSERT_EQ(k.hit, intersectLineTriangle(k.p, k.q, a, b, c, bary));
		if(!k.hit) {
			EXPECT_TRUE(bary == vec3(9, 9, 9));
			continue;
		}
		expectNear(k.barycentric, bary);
		const vec3 expectedPoint = a * k.barycentric.x + b * k.barycentric.y + c * k.barycentric.z;
		vec3 point;
		EXPECT_TRUE(intersectLineTrianglePoint(k.p, k.q, a, b, c, point));
		expectNear(expectedPoint, point);
		float t = 0;
		// The float overload returns the parameter along p→q, checked against the same crossing
		// point.
		EXPECT_TRUE(intersectLineTriangle(k.p, k.q, a, b, c, t));
		expectNear(expectedPoint, k.p + (k.q - k.p) * t);
	}
	// The line is infinite: t may lie outside 0..1
	float t = 0;
	// From z=2 moving by -1 per unit of t, z=0 is reached at t=2.
	EXPECT_TRUE(intersectLineTriangle(vec3(1, 1, 2), vec3(1, 1, 1), a, b, c, t));
	EXPECT_NEAR(2, t, TOL);
}

TEST(LineIntersection, Segments2D) {
	struct Case {
		const char* what;
		vec2 a1, b1, a2, b2;
		bool hit;
		float s, t;
	};
	// s is the parameter along the first segment and t along the second. In the case where the
	// lines cross past an end, the crossing lies at s=3, outside 0..1, so the result is false, yet
	// s and t are still written. In the uneven case, x=1 gives s=0.25, and y=-3+4t=0 gives t=0.75.
	const Case cases[] = {
	    {"crossing", vec2(0, 0), vec2(2, 0), vec2(1, -1), vec2(1, 1), true, 0.5f, 0.5f},
	    {"touching at ends", vec2(0, 0), vec2(2, 2), vec2(2, 2), vec2(4, 0), true, 1, 0},
	    {"lines cross past an end", vec2(0, 0), vec2(1, 0), vec2(3, -1), vec2(3, 1), false, 3, 0.5f},
	    {"uneven parameters", vec2(0, 0), vec2(4, 0), vec2(1, -3), vec2(1, 1), true, 0.25f, 0.75f},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		float s = -9, t = -9;
		EXPECT_EQ(c.hit, intersectSegments2D(c.a1, c.b1, c.a2, c.b2, s, t));
		EXPECT_NEAR(c.s, s, TOL);
		EXPECT_NEAR(c.t, t, TOL);
		vec2 point;
		EXPECT_EQ(c.hit, intersectSegments2D(c.a1, c.b1, c.a2, c.b2, point));
		// The expected point comes from s even on a miss, so the point overload is expected to
		// write it there too.
		const vec2 expected = c.a1 + (c.b1 - c.a1) * c.s;
		EXPECT_NEAR(expected.x, point.x, TOL);
		EXPECT_NEAR(expected.y, point.y, TOL);
	}
	// Collinear overlap and parallel segments: false, parameters unwritten
	for(const vec2& offset : {vec2(0, 0), vec2(0, 1)}) {
		float s = -9, t = -9;
		EXPECT_FALSE(intersectSegments2D(vec2(0, 0), vec2(2, 0), vec2(1, 0) + offset, vec2(3, 0) + offset, s, t));
		EXPECT_EQ(-9, s);
		EXPECT_EQ(-9, t);
	}
}

// ---------------------------------------------------------------------------------------------
// Raw matrix functions

TEST(MatrixFunctions, ProductAndVectorTransformMatchMatrix) {
	const Matrix a = rotation(vec3(1, 2, 3), 0.4f);
	// Setting m[12] to a nonzero value puts a translation-column entry into the perspective
	// matrix, so that term is tested as well.
	Matrix b = base::perspectiveMatrix(70, 1.5f, 0.5f, 50);
	b.m[12] = 3;
	float out[16];
	multiplyMatrix(out, a, b);
	const Matrix expected = a * b;
	// Exact equality requires the raw product to match Matrix::operator* bit for bit, not just
	// within a tolerance.
	for(int i = 0; i < 16; ++i) EXPECT_EQ(expected.m[i], out[i]) << i;

	const float v[4] = {1, -2, 3, 1};
	float r[4];
	transformVector4(r, b, v);
	// Row i of b dotted with v
	for(int i = 0; i < 4; ++i)
		EXPECT_FLOAT_EQ(b.m[i] * v[0] + b.m[4 + i] * v[1] + b.m[8 + i] * v[2] + b.m[12 + i] * v[3], r[i]);
	// The perspective matrix's fourth row is (0,0,-1,0), and v has z=3, which gives -3.
	EXPECT_FLOAT_EQ(-3, r[3]) << "the fourth row of a perspective matrix gives -z";
}

TEST(MatrixFunctions, InvertGeneralMatrices) {
	float out[16];
	// Indices 0, 5, 10 and 15 are the diagonal of the column-major 4×4, which must be 1 for the
	// inverse of the identity.
	ASSERT_TRUE(invertMatrix(Matrix(), out));
	for(int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 1.f : 0.f, out[i]);

	// Matrices that need every pivot swap, a projection and a general affine transform
	Matrix permutation;
	for(float& e : permutation.m) e = 0;
	permutation.m[1] = 1;  // column 0 -> row 1
	permutation.m[7] = 2;  // column 1 -> row 3
	permutation.m[8] = -3; // column 2 -> row 0
	permutation.m[14] = 4; // column 3 -> row 2
	Matrix affine = rotation(vec3(-1, 2, 0.5f), 1.1f);
	affine.scale(vec3(2, 0.5f, 3)).setTranslation(vec3(4, -5, 6));
	Matrix permutation2;
	for(float& e : permutation2.m) e = 0;
	permutation2.m[2] = 1;   // column 0 -> row 2
	permutation2.m[4] = 2;   // column 1 -> row 0
	permutation2.m[11] = -3; // column 2 -> row 3
	permutation2.m[13] = 4;  // column 3 -> row 1
	// Listed column-major, in the order Matrix stores them.
	const float generalValues[16] = {2, -1, 0, 3, 1, 4, -2, 0.5f, 0, 1, 3, -1, 5, -2, 1, 2};
	const Matrix general(generalValues);
	const Matrix samples[] = {permutation,
	                          permutation2,
	                          affine,
	                          base::perspectiveMatrix(90, 1.25f, 0.1f, 200),
	                          base::frustumMatrix(-1, 2, -0.5f, 1, 1, 30),
	                          general};
	for(const Matrix& m : samples) {
		Matrix inv;
		ASSERT_TRUE(invertMatrix(m, inv));
		const Matrix product = m * inv;
		// Rather than comparing inverses directly, each one is checked by multiplying it back to
		// the identity.
		for(int i = 0; i < 16; ++i) EXPECT_NEAR(i % 5 == 0 ? 1.f : 0.f, product.m[i], 1e-4f) << i;
	}

	// Singular: a zero column, and two equal rows
	Matrix zeroColumn;
	// Zeroing the identity's m[5] leaves column 1 entirely zero.
	zeroColumn.m[5] = 0;
	Matrix equalRows = general;
	// Copies row 1 into row 2 in each column (index c*4+row), which makes the rows dependent.
	for(int c = 0; c < 4; ++c) equalRows.m[c * 4 + 2] = equalRows.m[c * 4 + 1];
	for(const Matrix& m : {zeroColumn, equalRows}) {
		// out is filled with 42 first, so any write on failure would show.
		for(float& e : out) e = 42;
		EXPECT_FALSE(invertMatrix(m, out));
		for(float e : out) EXPECT_EQ(42, e) << "out must stay untouched";
	}
}

TEST(MatrixFunctions, ProjectAndUnproject) {
	const Matrix identity;
	vec3 out;
	// With identity matrices, window (50,50) is the centre of a 100×100 viewport, and window depth
	// 0 maps back to z=-1.
	ASSERT_TRUE(unprojectPoint(50, 50, 0, identity, identity, Rect(0, 0, 100, 100), out));
	expectNear(vec3(0, 0, -1), out);

	// Perspective: the centre of the near plane and a round trip through an offset viewport
	const Matrix projection = base::perspectiveMatrix(90, 1.25f, 0.1f, 200);
	Matrix view;
	// The view matrix is the rigid inverse of a camera placed at (1,2,3) and turned about y.
	view.setRigidInverse(rotation(vec3(0, 1, 0), 0.3f).setTranslation(vec3(1, 2, 3)));
	const Rect viewport(10, 20, 640, 480);
	const vec3 points[] = {vec3(1, 2, -5), vec3(-3, 4, -20), vec3(5, -1, 1)};
	for(const vec3& p : points) {
		SCOPED_TRACE(str(p));
		vec3 window;
		ASSERT_TRUE(projectPoint(p.x, p.y, p.z, view, projection, viewport, window));
		vec3 back;
		ASSERT_TRUE(unprojectPoint(window.x, window.y, window.z, view, projection, viewport, back));
		expectNear(p, back, 0.01f);
	}
	vec3 window;
	ASSERT_TRUE(projectPoint(0, 0, -0.1f, identity, projection, viewport, window));
	// The centre of the near plane maps to the viewport centre, 10+640/2=330 and 20+480/2=260, at
	// depth 0.
	expectNear(vec3(330, 260, 0), window);
	ASSERT_TRUE(projectPoint(0, 0, -200, identity, projection, viewport, window));
	EXPECT_NEAR(1, window.z, 1e-4f);

	// A point at eye depth 0 has no perspective projection; out stays untouched
	vec3 untouched(7, 7, 7);
	// Eye depth 0 makes the perspective w equal 0.
	EXPECT_FALSE(projectPoint(1, 1, 0, identity, projection, viewport, untouched));
	EXPECT_TRUE(untouched == vec3(7, 7, 7));

	// Orthographic projections divide by their own w of 1, so eye depth 0 is fine
	const Matrix ortho = base::orthoMatrix(0, 200, 0, 100, -1, 1);
	ASSERT_TRUE(projectPoint(50, 25, 0, identity, ortho, Rect(0, 0, 400, 300), window));
	expectNear(vec3(100, 75, 0.5f), window);
	ASSERT_TRUE(projectPoint(200, 100, 0.5f, identity, ortho, Rect(0, 0, 400, 300), window));
	expectNear(vec3(400, 300, 0.25f), window);

	// A scale of zero on y makes the combined matrix singular, so unprojecting fails and out stays
	// untouched.
	EXPECT_FALSE(unprojectPoint(1, 1, 0, Matrix().scale(vec3(1, 0, 1)), projection, viewport, untouched));
	EXPECT_TRUE(untouched == vec3(7, 7, 7));
}
