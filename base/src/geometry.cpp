/*
 * Provides geometry helpers: closest points on segments and triangles, ray and line intersections
 * with planes, spheres, capsules, boxes, triangles and 2D segments, and 4x4 matrix work for
 * projecting and unprojecting points. Ray tests report t as a multiple of dir from origin, and the
 * overloads that return a point build on the ones that give t. Matrices are float[16] in
 * column-major order, with element (row r, column c) at c * 4 + r, as OpenGL uses.
 */
#include "base/src/geometry.h"

namespace {
// Serves as the squared-length threshold for degenerate segments and as the near-zero threshold
// for parallel rays.
const double TOLERANCE = 0.001;

float clamp01(float x) { return x < 0 ? 0.f : (x > 1 ? 1.f : x); }
} // namespace

// Closest points ------------------------------------------------------------------------------

vec3 closestPointOnSegment(const vec3& p, const vec3& a, const vec3& b) {
	const vec3 ab = b - a;
	// t is p's projection onto ab, clamped to the segment. For example, a (0,0,0), b (2,0,0) and p
	// (3,1,0) give t = 6 / 4 = 1.5, clamped to 1, so the result is b.
	float t = ab.dot(p - a) / ab.dot(ab);
	if(t < 0) t = 0;
	if(t > 1) t = 1;
	return a + ab * t;
}

// Sets s on the first segment and t on the second for their closest points, and returns the
// squared distance. A degenerate segment fixes its parameter at 0. Otherwise s is solved for the
// infinite lines and clamped, t follows from s, and if t leaves 0..1 it is clamped and s is solved
// again. For example, (0,0,0)-(2,0,0) and (1,1,0)-(1,1,2) give a 4, e 4, b 0, c -2, f 0, so s = 8
// / 16 = 0.5, t = 0, and the squared distance is 1.
float closestSegmentParams(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, float& s, float& t) {
	const vec3 d1 = q1 - p1;
	const vec3 d2 = q2 - p2;
	const vec3 r = p1 - p2;
	const float a = d1.dot(d1);
	const float e = d2.dot(d2);
	const float f = d2.dot(r);
	if(a < TOLERANCE && e < TOLERANCE) {
		s = t = 0;
		return r.dot(r);
	}
	if(a < TOLERANCE) {
		s = 0;
		t = clamp01(f / e);
	} else {
		const float c = d1.dot(r);
		if(e < TOLERANCE) {
			t = 0;
			s = clamp01(-c / a);
		} else {
			const float b = d1.dot(d2);
			const float denom = a * e - b * b;
			s = denom != 0 ? clamp01((b * f - c * e) / denom) : 0.f; // parallel: any s will do
			t = (b * s + f) / e;
			if(t < 0) {
				t = 0;
				s = clamp01(-c / a);
			} else if(t > 1) {
				t = 1;
				s = clamp01((b - c) / a);
			}
		}
	}
	const vec3 c1 = p1 + d1 * s;
	const vec3 c2 = p2 + d2 * t;
	return (c1 - c2).length2();
}

float closestPointsOnSegments(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, vec3& c1, vec3& c2) {
	float s, t;
	const float d = closestSegmentParams(p1, q1, p2, q2, s, t);
	c1 = p1 + (q1 - p1) * s;
	c2 = p2 + (q2 - p2) * t;
	return d;
}

// Tests p against the triangle's Voronoi regions in turn: the three vertices, then edges ab, ac
// and bc. Otherwise it projects p into the face using barycentric weights vb and vc. For example,
// with a (0,0,0), b (1,0,0) and c (0,1,0), p (0.5,-1,0) gives d1 0.5, d3 -0.5 and vc -1, which is
// the edge ab region, so the result is a + ab * 0.5 = (0.5,0,0).
vec3 closestPointOnTriangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c) {
	const vec3 ab = b - a;
	const vec3 ac = c - a;
	const vec3 ap = p - a;
	const float d1 = ab.dot(ap);
	const float d2 = ac.dot(ap);
	if(d1 <= 0 && d2 <= 0) return a;

	const vec3 bp = p - b;
	const float d3 = ab.dot(bp);
	const float d4 = ac.dot(bp);
	if(d3 >= 0 && d4 <= d3) return b;

	const float vc = d1 * d4 - d3 * d2;
	if(vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));

	const vec3 cp = p - c;
	const float d5 = ab.dot(cp);
	const float d6 = ac.dot(cp);
	if(d6 >= 0 && d5 <= d6) return c;

	const float vb = d5 * d2 - d1 * d6;
	if(vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));

	const float va = d3 * d6 - d5 * d4;
	if(va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));

	const float k = 1 / (va + vb + vc);
	return a + ab * (vb * k) + ac * (vc * k);
}

// Intersections -------------------------------------------------------------------------------

bool intersectRayPlane(const vec3& origin, const vec3& dir, const vec3& normal, float d, float& t) {
	// The plane is the set of points x with normal·x = d. t is written whenever dir is not
	// parallel, but only t > 0 counts as a hit, so a plane behind the origin gives false with a
	// negative t.
	const float denom = normal.dot(dir);
	if(denom == 0) return false;
	t = (d - normal.dot(origin)) / denom;
	return t > 0;
}

bool intersectRayPlane(const vec3& origin, const vec3& dir, const vec3& normal, float d, float& t, vec3& point) {
	if(normal.dot(dir) == 0) {
		point = origin; // parallel: no parameter to place the point with
		return false;
	}
	// On a miss behind the origin the point is still placed, at that negative t.
	const bool hit = intersectRayPlane(origin, dir, normal, d, t);
	point = origin + dir * t;
	return hit;
}

// The b² - c discriminant assumes dir has unit length. t is then the distance to the nearer
// surface point, or 0 when the origin starts inside.
bool intersectRaySphere(const vec3& origin, const vec3& dir, const vec3& centre, float radius, float& t) {
	const vec3 m = origin - centre;
	const float b = m.dot(dir);
	const float c = m.dot(m) - radius * radius;
	if(c > 0 && b > 0) return false; // outside and pointing away
	const float disc = b * b - c;
	if(disc < 0) return false;
	t = -b - std::sqrt(disc);
	if(t < 0) t = 0; // origin inside
	return true;
}

bool intersectRaySphere(const vec3& origin, const vec3& dir, const vec3& centre, float radius, float& t, vec3& point) {
	const bool hit = intersectRaySphere(origin, dir, centre, radius, t);
	point = hit ? origin + dir * t : origin; // a miss computes no parameter
	return hit;
}

bool intersectRayCapsule(const vec3& origin, const vec3& dir, const vec3& a, const vec3& b, float radius, float& t) {
	// Inside (or on) the capsule already: the distance to the axis segment decides
	const vec3 nearest = a == b ? a : closestPointOnSegment(origin, a, b);
	if(origin.distance2(nearest) <= radius * radius) {
		t = 0;
		return true;
	}
	// The end-sphere tests need a unit direction, and the parallel tolerance must not scale with
	// the direction's length: work along the unit direction and convert t back at the end.
	const float len = dir.length();
	if(len == 0) return false;
	const vec3 u = dir / len;
	float tu = 0;
	bool hit = false;

	const vec3 d = b - a;
	const vec3 m = origin - a;
	const float md = m.dot(d);
	const float nd = u.dot(d);
	const float dd = d.dot(d);
	// A ray that starts beyond an end plane and never turns back towards the body can only meet
	// that end's sphere
	if(md < 0 && nd <= 0) {
		hit = intersectRaySphere(origin, u, a, radius, tu);
	} else if(md > dd && nd >= 0) {
		hit = intersectRaySphere(origin, u, b, radius, tu);
	} else {
		// qa t² + 2 qb t + qc = 0 gives the ray's hit with the infinite cylinder around the axis,
		// with every term scaled by dd.
		const float nn = u.dot(u);
		const float mn = m.dot(u);
		const float qa = dd * nn - nd * nd;
		const float k = m.dot(m) - radius * radius;
		const float qc = dd * k - md * md;
		if(std::fabs(qa) < TOLERANCE) {
			// Parallel to the axis
			if(qc > 0) return false;
			if(md < 0)
				hit = intersectRaySphere(origin, u, a, radius, tu);
			else if(md > dd)
				hit = intersectRaySphere(origin, u, b, radius, tu);
			else
				hit = true, tu = 0;
		} else {
			const float qb = dd * mn - nd * md;
			const float disc = qb * qb - qa * qc;
			if(disc < 0) return false;
			tu = (-qb - std::sqrt(disc)) / qa;
			// md + tu * nd is dd times the hit's position along the axis. Below 0 or above dd, the
			// cylinder hit lies past an end, and that end's sphere decides.
			if(md + tu * nd < 0)
				hit = intersectRaySphere(origin, u, a, radius, tu);
			else if(md + tu * nd > dd)
				hit = intersectRaySphere(origin, u, b, radius, tu);
			else
				hit = tu >= 0;
		}
	}
	// tu counts along the unit direction, and dividing by len returns to dir's scale: a dir of
	// length 2 and tu 4 give t 2, the same point.
	if(hit) t = tu / len;
	return hit;
}

// Uses the slab test: each axis narrows the interval [tmin, tmax] of t inside the box, and an
// empty interval is a miss. tmin starts at 0, so an origin inside gives t 0 and boxes behind the
// origin miss. An axis whose dir component is under TOLERANCE counts as parallel and misses if the
// origin lies outside that slab.
bool intersectRayBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& half, float& t) {
	float tmin = 0;
	float tmax = 1e30f;
	for(int i = 0; i < 3; ++i) {
		if(std::fabs(dir[i]) < TOLERANCE) {
			if(std::fabs(origin[i] - centre[i]) > half[i]) return false;
			continue;
		}
		const float ood = 1 / dir[i];
		float t1 = (centre[i] - half[i] - origin[i]) * ood;
		float t2 = (centre[i] + half[i] - origin[i]) * ood;
		if(t1 > t2) {
			const float tmp = t1;
			t1 = t2;
			t2 = tmp;
		}
		if(t1 > tmin) tmin = t1;
		if(t2 < tmax) tmax = t2;
		if(tmin > tmax) return false;
	}
	t = tmin;
	return true;
}

bool intersectRayBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& halfExtents, float& t,
                     vec3& point) {
	if(!intersectRayBox(origin, dir, centre, halfExtents, t)) return false;
	point = origin + dir * t;
	return true;
}

bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c,
                           vec3& barycentric) {
	// Tests the infinite line through p and q, not the segment. u, v and w are scalar triple
	// products, each weighting one vertex. The line passes through the triangle when no two have
	// opposite signs (zeros are allowed), and dividing by their sum gives the crossing's
	// barycentric weights. A zero sum, as for a line lying in the triangle's plane, gives false.
	const vec3 pq = q - p;
	const vec3 m = pq.cross(p);
	const float u = pq.dot(c.cross(b)) + m.dot(c - b);
	const float v = pq.dot(a.cross(c)) + m.dot(a - c);
	const float w = pq.dot(b.cross(a)) + m.dot(b - a);
	const float sum = u + v + w;
	if(sum == 0) return false;
	auto opposite = [](float x, float y) { return (x < 0 && y > 0) || (x > 0 && y < 0); };
	if(opposite(u, v) || opposite(u, w) || opposite(v, w)) return false;
	const float k = 1 / sum;
	barycentric = vec3(u, v, w) * k;
	return true;
}

bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, float& t) {
	vec3 bary;
	if(!intersectLineTriangle(p, q, a, b, c, bary)) return false;
	const vec3 r = a * bary.x + b * bary.y + c * bary.z;
	const vec3 pq = q - p;
	// t places the crossing along pq: 0 at p, 1 at q, and outside 0..1 beyond either end.
	t = pq.dot(r - p) / pq.dot(pq);
	return true;
}

bool intersectLineTrianglePoint(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c,
                                vec3& point) {
	vec3 bary;
	if(!intersectLineTriangle(p, q, a, b, c, bary)) return false;
	point = a * bary.x + b * bary.y + c * bary.z;
	return true;
}

bool intersectSegments2D(const vec2& a1, const vec2& b1, const vec2& a2, const vec2& b2, float& s, float& t) {
	// s and t are the crossing's parameters on each segment, and both lying in 0..1 means the
	// segments meet. For example, (0,0)-(2,0) and (1,-1)-(1,1) give denom 4, s 0.5 and t 0.5.
	// Parallel or collinear segments give false and leave s and t unchanged.
	const vec2 d1 = b1 - a1;
	const vec2 d2 = b2 - a2;
	const float denom = d1.x * d2.y - d1.y * d2.x;
	if(denom == 0) return false;
	const vec2 e = a2 - a1;
	s = (e.x * d2.y - e.y * d2.x) / denom;
	t = (e.x * d1.y - e.y * d1.x) / denom;
	return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

bool intersectSegments2D(const vec2& a1, const vec2& b1, const vec2& a2, const vec2& b2, vec2& point) {
	float s = 0, t = 0; // parallel segments leave s at 0: the point is then a1
	const bool hit = intersectSegments2D(a1, b1, a2, b2, s, t);
	// When the lines cross outside a segment, the point is still placed at the crossing of the
	// lines.
	point = a1 + (b1 - a1) * s;
	return hit;
}

// Matrix functions ----------------------------------------------------------------------------

void multiplyMatrix(float* out, const float* a, const float* b) {
	// Computes out = a * b. out is written while a and b are still being read, so it must be a
	// separate array.
	for(int c = 0; c < 4; ++c) {
		for(int r = 0; r < 4; ++r) {
			float sum = a[r] * b[c * 4];
			for(int k = 1; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
			out[c * 4 + r] = sum;
		}
	}
}

void transformVector4(float* out, const float* m, const float* v) {
	// Computes out = m * v; out must be a separate array from v, for the same reason.
	for(int i = 0; i < 4; ++i) out[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
}

bool invertMatrix(const float* m, float* out) {
	// Gauss-Jordan with partial pivoting on [m | I]; swapping rows swaps which array a name denotes
	float rows[4][8];
	// rows[i] holds row i of m beside row i of the identity. m is fully copied first, so out may
	// be the same array as m. The result is false when a pivot is exactly zero.
	for(int i = 0; i < 4; ++i) {
		for(int c = 0; c < 4; ++c) {
			rows[i][c] = m[c * 4 + i];
			rows[i][4 + c] = i == c ? 1.f : 0.f;
		}
	}
	float* r0 = rows[0];
	float* r1 = rows[1];
	float* r2 = rows[2];
	float* r3 = rows[3];
	auto swap = [](float*& x, float*& y) {
		float* tmp = x;
		x = y;
		y = tmp;
	};

	// These compare-swaps run bottom up and carry the largest magnitude in column 0 to r0 as the
	// pivot; the later stages do the same on the rows below.
	if(std::fabs(r3[0]) > std::fabs(r2[0])) swap(r3, r2);
	if(std::fabs(r2[0]) > std::fabs(r1[0])) swap(r2, r1);
	if(std::fabs(r1[0]) > std::fabs(r0[0])) swap(r1, r0);
	if(r0[0] == 0) return false;
	{
		float* lower[3] = {r1, r2, r3};
		for(float* r : lower) {
			const float f = r[0] / r0[0];
			for(int c = 1; c < 4; ++c) r[c] -= f * r0[c];
			for(int c = 4; c < 8; ++c)
				if(r0[c] != 0) r[c] -= f * r0[c];
		}
	}

	if(std::fabs(r3[1]) > std::fabs(r2[1])) swap(r3, r2);
	if(std::fabs(r2[1]) > std::fabs(r1[1])) swap(r2, r1);
	if(r1[1] == 0) return false;
	{
		float* lower[2] = {r2, r3};
		for(float* r : lower) {
			const float f = r[1] / r1[1];
			for(int c = 2; c < 4; ++c) r[c] -= f * r1[c];
			for(int c = 4; c < 8; ++c)
				if(r1[c] != 0) r[c] -= f * r1[c];
		}
	}

	if(std::fabs(r3[2]) > std::fabs(r2[2])) swap(r3, r2);
	if(r2[2] == 0) return false;
	{
		const float f = r3[2] / r2[2];
		for(int c = 3; c < 8; ++c) r3[c] -= f * r2[c];
	}

	if(r3[3] == 0) return false;

	const float s3 = 1 / r3[3];
	const float s2 = 1 / r2[2];
	const float s1 = 1 / r1[1];
	const float s0 = 1 / r0[0];
	// Back substitution runs per right-hand column. r3 is scaled by its pivot, then each row above
	// subtracts the solved rows below it before its own scaling, so r0..r3 end up as the rows of
	// the inverse.
	for(int c = 4; c < 8; ++c) {
		r3[c] *= s3;
		r2[c] = (r2[c] - r3[c] * r2[3]) * s2;
		r1[c] -= r3[c] * r1[3];
		r0[c] -= r3[c] * r0[3];
		r1[c] = (r1[c] - r2[c] * r1[2]) * s1;
		r0[c] -= r2[c] * r0[2];
		r0[c] = (r0[c] - r1[c] * r0[1]) * s0;
	}

	const float* const finalRows[4] = {r0, r1, r2, r3};
	for(int i = 0; i < 4; ++i)
		for(int c = 0; c < 4; ++c) out[c * 4 + i] = finalRows[i][4 + c];
	return true;
}

bool projectPoint(float x, float y, float z, const float* modelview, const float* projection, const Rect& viewport,
                  vec3& out) {
	// Maps an object-space point to window coordinates as gluProject does: apply modelview, then
	// projection, divide by clip w, then map NDC -1..1 onto the viewport and depth onto 0..1. For
	// example, NDC x 0 in a viewport with x 0 and w 800 gives 400.
	const float object[4] = {x, y, z, 1};
	float eye[4];
	transformVector4(eye, modelview, object);
	float clip[4];
	transformVector4(clip, projection, eye);
	// The clip w of the projection itself: -eye.z for perspective and frustum projections, 1 for
	// orthographic ones
	const float w = clip[3];
	if(w == 0) return false;
	const float inv = 1 / w;
	const float cx = clip[0] * inv;
	const float cy = clip[1] * inv;
	const float cz = clip[2] * inv;
	out.x = (float)(viewport.x + ((double)cx * 0.5 + 0.5) * viewport.w);
	out.y = (float)(viewport.y + ((double)cy * 0.5 + 0.5) * viewport.h);
	out.z = (float)(((double)cz + 1) * 0.5);
	return true;
}

bool unprojectPoint(float winX, float winY, float winZ, const float* modelview, const float* projection,
                    const Rect& viewport, vec3& out) {
	// Inverts projection * modelview and maps window coordinates back. winX 400 in a viewport
	// spanning 0..800 becomes NDC 0, and winZ 0 and 1 become -1 and 1, the near and far planes.
	// The result is false for a singular matrix or a zero w.
	float combined[16];
	float inverse[16];
	multiplyMatrix(combined, projection, modelview);
	if(!invertMatrix(combined, inverse)) return false;
	const float in[4] = {
	    (float)((double)((winX - (float)viewport.x) / (float)viewport.w) * 2 - 1),
	    (float)((double)((winY - (float)viewport.y) / (float)viewport.h) * 2 - 1),
	    (float)((double)winZ * 2 - 1),
	    1,
	};
	float o[4];
	transformVector4(o, inverse, in);
	if(o[3] == 0) return false;
	const float k = 1 / o[3];
	out = vec3(o[0] * k, o[1] * k, o[2] * k);
	return true;
}
