/*
 * Checks the math types by value: vec2 and vec3 arithmetic with exact comparison, Point ordering
 * and hashing, Rect growth and clipping, the PointRange iterator, Colour constants and
 * BoundingBox, then Matrix and Quaternion. Matrices are column-major, with element (r, c) at m[c *
 * 4 + r] and the translation at m + 12. The helpers compare floats within a tolerance and treat q
 * and -q as one rotation. The quaternion tests tie vector rotation, matrices and Euler angles to
 * each other, so a change to one convention shows up as mismatches across them.
 */
#include "base/src/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {
const float PI = 3.14159265f;
const float EPS = 1e-5f;

void expectNear(const vec3& expected, const vec3& actual, float eps = EPS) {
	EXPECT_NEAR(expected.x, actual.x, eps);
	EXPECT_NEAR(expected.y, actual.y, eps);
	EXPECT_NEAR(expected.z, actual.z, eps);
}

void expectMatrixNear(const Matrix& expected, const Matrix& actual, float eps = EPS) {
	for(int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], eps) << "element " << i;
}

// q and -q are the same rotation
void expectSameRotation(const Quaternion& expected, const Quaternion& actual, float eps = 1e-4f) {
	// When the dot product is negative, actual is flipped before the comparison.
	const float sign = expected.dot(actual) < 0 ? -1.f : 1.f;
	EXPECT_NEAR(expected.w, sign * actual.w, eps);
	EXPECT_NEAR(expected.x, sign * actual.x, eps);
	EXPECT_NEAR(expected.y, sign * actual.y, eps);
	EXPECT_NEAR(expected.z, sign * actual.z, eps);
}

// Element (r, c) by definition, independent of the class's own loops
Matrix referenceProduct(const Matrix& a, const Matrix& b) {
	Matrix out;
	for(int r = 0; r < 4; ++r)
		for(int c = 0; c < 4; ++c) {
			double sum = 0;
			// Sums row r of a times column c of b in double, so the reference carries less
			// rounding than the float product it checks.
			for(int k = 0; k < 4; ++k) sum += (double)a.m[k * 4 + r] * b.m[c * 4 + k];
			out.m[c * 4 + r] = (float)sum;
		}
	return out;
}

Matrix sampleMatrix(float seed) {
	Matrix m;
	// Taking the sine of a different multiple for each element gives distinct entries in [-3, 3],
	// so a swapped index changes the result, and each seed gives a different matrix.
	for(int i = 0; i < 16; ++i) m.m[i] = std::sin(seed * (i + 1)) * 3;
	return m;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(Vec, ArithmeticAndComparisonAreExact) {
	EXPECT_TRUE(vec2(1, 2) + 3.f == vec2(4, 5));
	EXPECT_TRUE(vec2(1, 2) * vec2(3, 4) == vec2(3, 8));
	EXPECT_TRUE(vec2(6, 8) / vec2(3, 4) == vec2(2, 2));
	EXPECT_FLOAT_EQ(5.f, vec2(1, 1).distance(vec2(4, 5)));

	// Comparison is exact: a 0.0001 difference makes vectors unequal, and NaN makes a vector
	// unequal even to itself.
	EXPECT_FALSE(vec3(1, 2, 3) == vec3(1, 2, 3.0001f));
	EXPECT_TRUE(vec3(1, 2, 3) != vec3(1, 2, 3.0001f));
	EXPECT_FALSE(vec3(NAN, 0, 0) == vec3(NAN, 0, 0));
	EXPECT_TRUE(vec3(1, 0, 0).cross(vec3(0, 1, 0)) == vec3(0, 0, 1));
	// (2,3,4) x (5,6,7) = (3*7 - 4*6, 4*5 - 2*7, 2*6 - 3*5) = (-3, 6, -3).
	EXPECT_TRUE(vec3(2, 3, 4).cross(vec3(5, 6, 7)) == vec3(-3, 6, -3));
	EXPECT_TRUE(2.f * vec3(1, 2, 3) == vec3(1, 2, 3) * 2.f);
	EXPECT_TRUE(vec3(2, 4, 6) / 2.f == vec3(1, 2, 3));
	EXPECT_FLOAT_EQ(25.f, vec3(1, 1, 1).distance2(vec3(4, 5, 1)));
	EXPECT_TRUE(vec3(1, 2, 3).xy() == vec2(1, 2));
	EXPECT_TRUE(lerp(vec3(0, 0, 0), vec3(10, 20, 30), 0.25f) == vec3(2.5f, 5, 7.5f));
	EXPECT_TRUE(translated(vec3(1, 2, 3), 1, -2, 0.5f) == vec3(2, 0, 3.5f));

	// Trace: (1,2,3) + 1 = (2,3,4), times (2,1,0.5) gives (4,3,2), times 2 gives (8,6,4), and
	// divided by 4 gives (2,1.5,1).
	vec3 v(1, 2, 3);
	v += vec3(1, 1, 1);
	v *= vec3(2, 1, 0.5f);
	v *= 2.f;
	v /= 4.f;
	EXPECT_TRUE(v == vec3(2, 1.5f, 1));

	const float raw[3] = {7, 8, 9};
	const vec3 fromArray(raw);
	const float* asArray = fromArray;
	EXPECT_EQ(9.f, asArray[2]);
}

TEST(Vec, NormaliseLeavesZeroAlone) {
	vec3 zero;
	// Normalising a zero vector returns it unchanged instead of dividing by zero.
	EXPECT_TRUE(zero.normalise() == vec3(0, 0, 0));
	const vec3 v(3, 0, 4);
	EXPECT_TRUE(v.normalised() == vec3(0.6f, 0, 0.8f));
	EXPECT_TRUE(v == vec3(3, 0, 4)) << "normalised must not change the vector";

	// Ray normalises its direction but keeps a zero direction as zero. For (0,0,-5) the direction
	// becomes (0,0,-1), so point(2) lies two units from the origin, at (1,1,-1).
	EXPECT_TRUE(Ray(vec3(1, 1, 1), vec3(0, 0, 0)).direction == vec3(0, 0, 0));
	const Ray ray(vec3(1, 1, 1), vec3(0, 0, -5));
	EXPECT_TRUE(ray.direction == vec3(0, 0, -1));
	EXPECT_TRUE(ray.point(2) == vec3(1, 1, -1));
}

// ---------------------------------------------------------------------------------------------
// Points, rectangles, ranges

TEST(PointTest, OrderingArithmeticAndHash) {
	// Points order by x first, then by y.
	EXPECT_TRUE(Point(1, 5) < Point(2, 0));
	EXPECT_FALSE(Point(1, 5) < Point(1, 5));
	EXPECT_TRUE(Point(1, 4) < Point(1, 5));
	EXPECT_TRUE(Point(1, 2) + Point(3, 4) == Point(4, 6));
	EXPECT_TRUE(Point(1, 2) + 3 == Point(4, 5));
	EXPECT_TRUE(Point(1, 2) - Point(3, 5) == Point(-2, -3));
	EXPECT_TRUE(-Point(1, -2) == Point(-1, 2));
	Point p(1, 1);
	p += 2;
	p += Point(1, 0);
	EXPECT_TRUE(p == Point(4, 3));
	const int* axes = p;
	EXPECT_EQ(4, axes[0]);
	EXPECT_EQ(3, axes[1]);

	const std::hash<Point> hash;
	// The expected hashes put y in the upper 32 bits and x in the lower 32 bits, so (3, 1) gives
	// 0x100000003. A negative x sign-extends over every bit, so (-1, 7) and (-1, 9) both hash to
	// all ones. (0, -2) gives -2 shifted into the upper half.
	EXPECT_EQ((size_t)0x100000003ull, hash(Point(3, 1)));
	EXPECT_EQ(~(size_t)0, hash(Point(-1, 7)));
	EXPECT_EQ(hash(Point(-1, 7)), hash(Point(-1, 9)));
	EXPECT_EQ((size_t)0xFFFFFFFE00000000ull, hash(Point(0, -2)));

	// Colliding hashes still keep a set correct
	std::unordered_set<Point> set{Point(-1, 7), Point(-1, 9), Point(-1, 7)};
	// The set still tells colliding points apart by equality and drops the duplicate (-1, 7).
	EXPECT_EQ(2u, set.size());
	EXPECT_EQ(1u, set.count(Point(-1, 9)));
	EXPECT_EQ(0u, set.count(Point(-1, 8)));
}

TEST(RectTest, EdgesAndContainment) {
	Rect r(0, 0, 10, 10);
	EXPECT_EQ(10, r.right());
	EXPECT_EQ(10, r.bottom());
	EXPECT_TRUE(r.bottomRight() == Point(10, 10));
	// contains is half-open: x runs from 0 up to, but not including, right() = 10.
	EXPECT_FALSE(r.contains(10, 5));
	EXPECT_TRUE(r.contains(9, 9));
	EXPECT_TRUE(r.contains(Point(0, 0)));
	EXPECT_FALSE(r.contains(Point(-1, 0)));

	// position() and size() return references, so assigning through them changes the rectangle in
	// place.
	r.position() += Point(2, 3);
	r.size() = Point(4, 5);
	EXPECT_FALSE(r != Rect(2, 3, 4, 5));
	EXPECT_FALSE(Rect(Point(2, 3), Point(4, 5)) != r);
	EXPECT_TRUE(r != Rect(2, 3, 4, 6));
}

TEST(RectTest, IncludeAndIntersect) {
	struct Case {
		Rect start;
		Rect other; // included when w or h is set, else (x, y) is the pixel
		bool pixel;
		Rect expected;
	};
	// Including a pixel grows the rect to cover it as a 1x1 cell, and the start keeps its corner
	// even when it is empty, so (0,0,0,0) with (5,5) gives (0,0,6,6). A rect with zero width or
	// height is ignored. Otherwise the union of (0,0,10,10) and (-5,8,3,4) spans x from -5 to 10
	// and y from 0 to 12.
	const Case cases[] = {
	    {Rect(0, 0, 0, 0), Rect(5, 5, 0, 0), true, Rect(0, 0, 6, 6)},
	    {Rect(5, 5, 2, 2), Rect(1, 8, 0, 0), true, Rect(1, 5, 6, 4)},
	    {Rect(5, 5, 2, 2), Rect(6, 6, 0, 0), true, Rect(5, 5, 2, 2)},
	    {Rect(0, 0, 10, 10), Rect(20, 20, 0, 5), false, Rect(0, 0, 10, 10)},
	    {Rect(0, 0, 10, 10), Rect(20, 20, 5, 0), false, Rect(0, 0, 10, 10)},
	    {Rect(0, 0, 10, 10), Rect(-5, 8, 3, 4), false, Rect(-5, 0, 15, 12)},
	};
	for(const Case& c : cases) {
		Rect r = c.start;
		if(c.pixel)
			r.include(c.other.x, c.other.y);
		else
			r.include(c.other);
		EXPECT_FALSE(r != c.expected) << r.x << "," << r.y << "," << r.w << "," << r.h;
	}

	struct Clip {
		Rect a, b, expected;
	};
	// Intersect keeps the larger left and top and the smaller right and bottom without clamping.
	// So (20,0,5,5) gives a width of 10 - 20 = -10, and touching edges give 0.
	const Clip clips[] = {
	    {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
	    {Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
	    {Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), Rect(20, 0, -10, 5)},
	    {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
	};
	for(const Clip& c : clips) {
		Rect r = c.a;
		EXPECT_FALSE(r.intersect(c.b) != c.expected) << r.x << "," << r.y << "," << r.w << "," << r.h;
	}
}

TEST(PointRangeTest, VisitsRowsWithXFastest) {
	struct Case {
		Point min, max;
		std::vector<Point> expected;
	};
	// max is exclusive and x advances fastest, so (0,0) to (2,2) visits four points row by row. An
	// equal y or a reversed range yields nothing.
	const Case cases[] = {
	    {Point(0, 0), Point(2, 2), {Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1)}},
	    {Point(-1, 3), Point(2, 4), {Point(-1, 3), Point(0, 3), Point(1, 3)}},
	    {Point(0, 5), Point(3, 5), {}},
	    // Outside the iterator's contract, but iteration must end
	    {Point(3, 0), Point(1, 2), {}},
	    {Point(0, 4), Point(2, 1), {}},
	};
	for(const Case& c : cases) {
		std::vector<Point> seen;
		for(const Point& p : range(c.min, c.max)) {
			seen.push_back(p);
			// This guard keeps a range that never ends from hanging the test.
			if(seen.size() > 100) break;
		}
		EXPECT_EQ(c.expected, seen) << c.min.x << "," << c.min.y << " to " << c.max.x << "," << c.max.y;
	}

	PointRangeIterator it = range(Point(0, 0), Point(2, 1)).begin();
	const PointRangeIterator before = it++;
	EXPECT_TRUE(*before == Point(0, 0));
	EXPECT_TRUE(*it == Point(1, 0));
	EXPECT_TRUE(*++it == Point(0, 1));
	EXPECT_FALSE(it != range(Point(0, 0), Point(2, 1)).end());
}

TEST(MiscTypes, ColoursBoxesAndHelpers) {
	struct Named {
		Colour colour;
		float r, g, b, a;
	};
	const Named named[] = {
	    {COLOUR_BLACK, 0, 0, 0, 1},   {COLOUR_WHITE, 1, 1, 1, 1},      {COLOUR_RED, 1, 0, 0, 1},
	    {COLOUR_BLUE, 0, 0, 1, 1},    {COLOUR_GREEN, 0, 1, 0, 1},      {COLOUR_CYAN, 0, 1, 1, 1},
	    {COLOUR_MAGENTA, 1, 0, 1, 1}, {COLOUR_YELLOW, 1, 1, 0, 1},     {COLOUR_ORANGE, 1, 0.5f, 0, 1},
	    {COLOUR_ROSE, 1, 0, 0.5f, 1}, {COLOUR_GREY, .5f, .5f, .5f, 1}, {COLOUR_TRANSPARENT, 0, 0, 0, 0},
	    {Colour(), 0, 0, 0, 1},
	};
	for(const Named& n : named) {
		const float* c = n.colour;
		EXPECT_EQ(n.r, c[0]);
		EXPECT_EQ(n.g, c[1]);
		EXPECT_EQ(n.b, c[2]);
		EXPECT_EQ(n.a, c[3]);
	}

	BoundingBox loose;
	loose.add(vec3(2, 3, 4));
	EXPECT_TRUE(loose.min == vec3(0, 0, 0)) << "a default box keeps the origin";
	EXPECT_TRUE(loose.max == vec3(2, 3, 4));

	BoundingBox tight;
	// reset sets min to 1e37, so the first added point becomes both min and max.
	tight.reset();
	EXPECT_EQ(1e37f, tight.min.x);
	tight.add(vec3(2, 3, 4));
	EXPECT_TRUE(tight.min == vec3(2, 3, 4));
	EXPECT_TRUE(tight.max == vec3(2, 3, 4));
	tight.add(vec3(-2, 5, 4));
	EXPECT_TRUE(tight.min == vec3(-2, 3, 4));
	EXPECT_TRUE(tight.max == vec3(2, 5, 4));
	// size is max - min = (4, 2, 0), and centre is their midpoint (0, 4, 4).
	EXPECT_TRUE(tight.size() == vec3(4, 2, 0));
	EXPECT_TRUE(tight.centre() == vec3(0, 4, 4));

	// floorToPoint rounds toward minus infinity, so -0.5 gives -1, and it drops z.
	EXPECT_TRUE(floorToPoint(vec3(-0.5f, 2.7f, 9)) == Point(-1, 2));
	EXPECT_TRUE(floorToPoint(vec3(-2, 0, 0)) == Point(-2, 0));
	EXPECT_EQ(3, max(3, -4));
	EXPECT_EQ(-4, min(3, -4));
}

// ---------------------------------------------------------------------------------------------
// Matrices

TEST(MatrixTest, ProductMatchesDefinitionAndSelfProductSquares) {
	const Matrix a = sampleMatrix(0.7f);
	const Matrix b = sampleMatrix(1.3f);
	expectMatrixNear(referenceProduct(a, b), a * b, 1e-4f);
	expectMatrixNear(referenceProduct(b, a), b * a, 1e-4f);

	Matrix c = a;
	// In-place squaring matches a * a only if the product does not read entries it has already
	// written.
	c *= c;
	expectMatrixNear(referenceProduct(a, a), c, 1e-4f);

	Matrix t = a.transposed();
	for(int r = 0; r < 4; ++r)
		for(int col = 0; col < 4; ++col) EXPECT_EQ(a.m[col * 4 + r], t.m[r * 4 + col]);
	// identity() resets every element, whatever the matrix held before.
	expectMatrixNear(Matrix(), Matrix(sampleMatrix(2).m).identity());
}

TEST(MatrixTest, ObjectTransformIsTranslationRotationScale) {
	const Quaternion q(vec3(0, 0, 1), PI / 2);
	Matrix m;
	q.toMatrix(m);
	m.setTranslation(vec3(10, 20, 30));
	m.scale(vec3(2, 3, 4));
	EXPECT_TRUE(vec3(m.m + 12) == vec3(10, 20, 30)) << "translation must stay unscaled";
	// Scale (2, 0, 0) -> (4, 0, 0), rotate 90 degrees about Z -> (0, 4, 0), translate
	expectNear(vec3(10, 24, 30), m * vec3(2, 0, 0));
	// (0,1,1) scales to (0,3,4). The quarter turn about Z maps (x, y) to (-y, x), giving (-3,0,4),
	// and adding the translation (10,20,30) gives (7,20,34).
	expectNear(vec3(7, 20, 34), m * vec3(0, 1, 1));

	// The point transform ignores the bottom row: no perspective divide
	Matrix p;
	p.m[3] = 5;
	p.m[7] = 6;
	p.m[11] = 7;
	p.m[15] = 0;
	EXPECT_TRUE(p * vec3(1, 2, 3) == vec3(1, 2, 3));
}

TEST(MatrixTest, RigidInverseUndoesRotationAndTranslation) {
	// The rotations are an identity, a general axis, a half turn and a negative angle.
	const Quaternion rotations[] = {Quaternion(), Quaternion(vec3(1, 2, 3), 0.8f), Quaternion(vec3(0, 1, 0), PI),
	                                Quaternion(vec3(-1, 0, 1), -2.5f)};
	for(const Quaternion& q : rotations) {
		Matrix m;
		q.toMatrix(m);
		m.setTranslation(vec3(3, -4, 5));
		Matrix inv;
		inv.setRigidInverse(m);
		// The product in both orders must be the identity, and a point sent through m and then inv
		// comes back.
		expectMatrixNear(Matrix(), inv * m);
		expectMatrixNear(Matrix(), m * inv);
		expectNear(vec3(1, 2, 3), inv * (m * vec3(1, 2, 3)));
	}
}

// ---------------------------------------------------------------------------------------------
// Quaternions

TEST(QuaternionTest, MatrixConversionsRoundTrip) {
	Matrix identity;
	Quaternion().toMatrix(identity);
	expectMatrixNear(Matrix(), identity, 0);
	const Quaternion fromIdentity{Matrix()};
	EXPECT_FALSE(fromIdentity != Quaternion(1, 0, 0, 0));

	// Half turn about Y: trace -1, the largest diagonal element is m11
	Matrix halfTurn;
	// Only the diagonal changes: m[0] and m[10] are -1 and m[5] stays 1, which is a half turn
	// about Y.
	halfTurn.m[0] = -1;
	halfTurn.m[10] = -1;
	expectSameRotation(Quaternion(0, 0, 1, 0), Quaternion(halfTurn));

	// Every branch of the conversion: trace > 0 and each dominant axis
	const Quaternion samples[] = {
	    Quaternion(vec3(1, 2, 3), 0.5f),       Quaternion(vec3(1, 0.1f, 0.2f), 3.0f),
	    Quaternion(vec3(0.1f, 1, 0.2f), 3.0f), Quaternion(vec3(0.1f, 0.2f, 1), 3.0f),
	    Quaternion(vec3(1, 1, 1), PI),         Quaternion(vec3(0, 0, 1), -2.0f),
	};
	for(const Quaternion& q : samples) {
		Matrix m;
		q.toMatrix(m);
		m.setTranslation(vec3(9, 9, 9)); // ignored by the conversion
		expectSameRotation(q, Quaternion(m));
		// Columns of the matrix are the images of the axes, as is the vector rotation
		expectNear(q.xAxis(), vec3(m.m), 1e-5f);
		expectNear(q.yAxis(), vec3(m.m + 4), 1e-5f);
		expectNear(q.zAxis(), vec3(m.m + 8), 1e-5f);
		expectNear(m * vec3(1, -2, 0.5f) - vec3(9, 9, 9), q * vec3(1, -2, 0.5f));
	}

	// A quaternion that is not unit length yields the rotation of its normalised form
	Quaternion scaled = samples[0];
	scaled.w *= 3;
	scaled.x *= 3;
	scaled.y *= 3;
	scaled.z *= 3;
	Matrix a, b;
	samples[0].toMatrix(a);
	// b is given a translation first, and toMatrix must overwrite it because a has none.
	b.setTranslation(vec3(1, 1, 1));
	scaled.toMatrix(b);
	expectMatrixNear(a, b);
}

TEST(QuaternionTest, AxisAngleProductAndInverse) {
	// The axis is normalised, so an axis of length 2 gives exactly the same quaternion.
	expectSameRotation(Quaternion(vec3(0, 0, 1), PI / 2), Quaternion(vec3(0, 0, 2), PI / 2), 0);
	const Quaternion quarterZ(vec3(0, 0, 1), PI / 2);
	expectNear(vec3(0, 1, 0), quarterZ * vec3(1, 0, 0));
	// w is the cosine of half the angle, cos(PI / 4).
	EXPECT_NEAR(std::sqrt(0.5f), quarterZ.w, 1e-7f);

	// q * r applies r first
	const Quaternion quarterX(vec3(1, 0, 0), PI / 2);
	const vec3 v(0, 1, 0);
	expectNear(quarterZ * (quarterX * v), (quarterZ * quarterX) * v);
	// quarterX turns (0,1,0) into (0,0,1), which quarterZ leaves alone. In the other order,
	// quarterZ first turns it into (-1,0,0), which quarterX leaves alone.
	expectNear(vec3(0, 0, 1), (quarterZ * quarterX) * v);
	expectNear(vec3(-1, 0, 0), (quarterX * quarterZ) * v);
	// Composition agrees with the matrices for general rotations
	const Quaternion q1(vec3(1, 2, 3), 0.7f), q2(vec3(-2, 0.5f, 1), 2.1f);
	Matrix m1, m2, m12;
	q1.toMatrix(m1);
	q2.toMatrix(m2);
	(q1 * q2).toMatrix(m12);
	// The matrix of q1 * q2 equals m1 * m2, so quaternion and matrix products compose in the same
	// order.
	expectMatrixNear(m1 * m2, m12);
	expectNear(q1 * (q2 * vec3(3, -1, 2)), (q1 * q2) * vec3(3, -1, 2));
	Quaternion accumulated = quarterZ;
	accumulated *= quarterX;
	expectSameRotation(quarterZ * quarterX, accumulated, 0);

	// invert negates w only; it undoes the rotation all the same
	const Quaternion q(0.5f, 0.5f, -0.5f, 0.5f);
	Quaternion inverted = q;
	inverted.invert();
	EXPECT_FALSE(inverted != Quaternion(-0.5f, 0.5f, -0.5f, 0.5f));
	// For this unit q, negating w gives -conjugate, which is the same rotation as the conjugate,
	// so it still undoes q.
	expectNear(vec3(1, 2, 3), inverted * (q * vec3(1, 2, 3)));
	EXPECT_FALSE(q.conjugate() != Quaternion(0.5f, -0.5f, 0.5f, -0.5f));

	Quaternion zero(0, 0, 0, 0);
	// A zero quaternion normalises to the identity. (0,3,0,4) has length 5 and scales to
	// (0,0.6,0,0.8).
	EXPECT_FALSE(zero.normalise() != Quaternion(1, 0, 0, 0));
	Quaternion long4(0, 3, 0, 4);
	EXPECT_FALSE(long4.normalise() != Quaternion(0, 0.6f, 0, 0.8f));
	EXPECT_FLOAT_EQ(25.f, Quaternion(0, 3, 0, 4).length2());

	const float raw[4] = {1, 2, 3, 4};
	const Quaternion fromArray(raw);
	EXPECT_EQ(1.f, fromArray.w);
	EXPECT_EQ(4.f, fromArray.z);
	const float* asArray = fromArray;
	EXPECT_EQ(2.f, asArray[1]);
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
	// fromEuler is yaw * pitch * roll
	const vec3 angles(0.5f, 0.2f, 0.1f);
	// angles.y is the yaw about Y, angles.x the pitch about X, and angles.z the roll about Z.
	const Quaternion composed =
	    Quaternion(vec3(0, 1, 0), angles.y) * Quaternion(vec3(1, 0, 0), angles.x) * Quaternion(vec3(0, 0, 1), angles.z);
	expectSameRotation(composed, Quaternion().fromEuler(angles), 1e-6f);

	struct Case {
		vec3 in;
		vec3 out;
	};
	const Case cases[] = {
	    {vec3(0.5f, 0.2f, 0.1f), vec3(0.5f, 0.2f, 0.1f)},
	    {vec3(0, 0, 0), vec3(0, 0, 0)},
	    {vec3(-0.3f, 2.5f, -1.0f), vec3(-0.3f, 2.5f, -1.0f)},
	    {vec3(1.2f, -1.0f, 0.4f), vec3(1.2f, -1.0f, 0.4f)},
	    // Past a quarter turn the same rotation comes back with other angles
	    {vec3(3, 0, 0), vec3(3 - 2 * PI, 0, 0)},
	};
	for(const Case& c : cases) {
		const Quaternion q = Quaternion().fromEuler(c.in);
		const vec3 e = q.euler();
		expectNear(c.out, e, 1e-4f);
		vec3 viaOut;
		q.getEuler(viaOut);
		EXPECT_TRUE(viaOut == e);
		// Whatever angles come back must rebuild the same rotation.
		expectSameRotation(q, Quaternion().fromEuler(e));
	}
}
