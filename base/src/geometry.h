// Geometry and projection helpers for picking and collision: closest points, ray and line
// intersections, and matrix functions on raw column-major float[16] arrays (the Matrix layout).
// Stateless, allocation-free; every failure is a false result and nothing is printed.
// The one tolerance is 0.001, compared in double precision. A ray direction need not be unit
// length unless a function says so; hit parameters t are in units of the direction given
// (the hit point is origin + dir * t).
#pragma once

#include "base/src/math.h"

// Closest points ------------------------------------------------------------------------------

// Point of segment ab nearest to p
vec3 closestPointOnSegment(const vec3& p, const vec3& a, const vec3& b);
// Parameters s, t (0..1) of the nearest points p1 + (q1 - p1) * s and p2 + (q2 - p2) * t;
// returns their squared distance. A segment shorter than the tolerance counts as a point.
float closestSegmentParams(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, float& s, float& t);
// The same, writing the two nearest points
float closestPointsOnSegments(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, vec3& c1, vec3& c2);
// Point of triangle abc nearest to p
vec3 closestPointOnTriangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c);

// Intersections -------------------------------------------------------------------------------

// Plane dot(normal, x) = d. True when the hit lies ahead (t > 0); t is written whenever the ray
// is not parallel, also for a plane behind the origin.
bool intersectRayPlane(const vec3& origin, const vec3& dir, const vec3& normal, float d, float& t);
bool intersectRayPlane(const vec3& origin, const vec3& dir, const vec3& normal, float d, float& t, vec3& point);

// dir must be unit length. An origin inside the sphere hits at t = 0.
bool intersectRaySphere(const vec3& origin, const vec3& dir, const vec3& centre, float radius, float& t);
bool intersectRaySphere(const vec3& origin, const vec3& dir, const vec3& centre, float radius, float& t, vec3& point);

// Capsule: the cylinder of the radius around segment ab closed by spheres at a and b.
// The result does not depend on the length of dir; an origin inside the capsule hits at t = 0.
bool intersectRayCapsule(const vec3& origin, const vec3& dir, const vec3& a, const vec3& b, float radius, float& t);

// Box given by centre and half extents; slab test over t in 0..1e30. An origin inside gives
// t = 0. A direction component below the tolerance counts as parallel to that slab.
bool intersectRayBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& halfExtents, float& t);
// point is written only on a hit
bool intersectRayBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& halfExtents, float& t,
                     vec3& point);

// Infinite line through p and q against triangle abc; barycentric (u, v, w) weights a, b, c.
bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c,
                           vec3& barycentric);
// Line parameter of the hit along p..q (not limited to 0..1)
bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, float& t);
// Hit point a*u + b*v + c*w, written only on a hit. (Named apart: a vec3& point cannot overload
// the barycentric form.)
bool intersectLineTrianglePoint(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, vec3& point);

// Segments a1b1 and a2b2 in the plane. False for parallel or collinear segments (s, t unwritten);
// otherwise s and t are written and the result says whether both lie in 0..1.
bool intersectSegments2D(const vec2& a1, const vec2& b1, const vec2& a2, const vec2& b2, float& s, float& t);
// point = a1 + (b1 - a1) * s, written whenever s was computed
bool intersectSegments2D(const vec2& a1, const vec2& b1, const vec2& a2, const vec2& b2, vec2& point);

// Matrix functions (float[16], element of row r and column c at c * 4 + r) -------------------

// out = a * b; out must be a third array
void multiplyMatrix(float* out, const float* a, const float* b);
// out = m * v for a 4-vector
void transformVector4(float* out, const float* m, const float* v);
// General inverse; false, out untouched, when m is singular
bool invertMatrix(const float* m, float* out);
// Window coordinates of an object point: x, y in pixels from the viewport's lower-left corner,
// z 0 at the near plane and 1 at the far plane. Divides by the clip w (the projection's fourth
// row), so orthographic projections work too. False when that w is 0; out written only on success.
bool projectPoint(float x, float y, float z, const float* modelview, const float* projection, const Rect& viewport,
                  vec3& out);
// Object point under window coordinates; false for a singular matrix or a homogeneous w of 0
bool unprojectPoint(float winX, float winY, float winZ, const float* modelview, const float* projection,
                    const Rect& viewport, vec3& out);
