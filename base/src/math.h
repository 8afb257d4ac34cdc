// Math value types: vectors, integer points and rectangles, point ranges, colours, boxes, rays,
// 4x4 matrices and quaternions. Plain values in the global namespace, every operation inline.
// Floats compare exactly everywhere (no tolerance); angles are radians.
// Matrix is column-major with column vectors (element of row r, column c at c*4 + r), so the
// translation sits in elements 12..14 and the storage goes to OpenGL unchanged.
// Quaternion is stored w, x, y, z; q * r rotates by r first, then by q.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

// ---------------------------------------------------------------------------------------------
// 2-component float vector
struct vec2 {
	float x, y;

	vec2() : x(0), y(0) {}
	vec2(float s) : x(s), y(s) {}
	vec2(float x, float y) : x(x), y(y) {}
	vec2(const float* p) : x(p[0]), y(p[1]) {}

	operator float*() { return &x; }
	operator const float*() const { return &x; }

	float dot(const vec2& o) const { return x * o.x + y * o.y; }
	float length2() const { return dot(*this); }
	float length() const { return std::sqrt(length2()); }
	float distance(const vec2& o) const;

	vec2 operator+(const vec2& o) const { return vec2(x + o.x, y + o.y); }
	vec2 operator-(const vec2& o) const { return vec2(x - o.x, y - o.y); }
	vec2 operator*(const vec2& o) const { return vec2(x * o.x, y * o.y); }
	vec2 operator/(const vec2& o) const { return vec2(x / o.x, y / o.y); }
	vec2 operator*(float s) const { return vec2(x * s, y * s); }
	// Adds s to both components
	vec2 operator+(float s) const { return vec2(x + s, y + s); }

	bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
};

inline float vec2::distance(const vec2& o) const { return (o - *this).length(); }

// ---------------------------------------------------------------------------------------------
// 3-component float vector
struct vec3 {
	float x, y, z;

	vec3() : x(0), y(0), z(0) {}
	vec3(float s) : x(s), y(s), z(s) {}
	vec3(float x, float y, float z) : x(x), y(y), z(z) {}
	vec3(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}
	// Would read three floats from two through the pointer conversion
	vec3(const vec2&) = delete;

	vec3& set(float nx, float ny, float nz);

	vec3& operator/=(float s);
	vec3& operator*=(float s);
	vec3& operator*=(const vec3& o);
	vec3& operator+=(const vec3& o);

	// Divides by the length unless the vector is exactly zero
	vec3& normalise();
	vec3 normalised() const;

	float dot(const vec3& o) const { return x * o.x + y * o.y + z * o.z; }
	vec3 cross(const vec3& o) const;
	float length2() const { return dot(*this); }
	float length() const { return std::sqrt(length2()); }
	float distance(const vec3& o) const;
	float distance2(const vec3& o) const;
	bool isZero() const { return x == 0 && y == 0 && z == 0; }
	vec2 xy() const { return vec2(x, y); }

	vec3 operator+(const vec3& o) const { return vec3(x + o.x, y + o.y, z + o.z); }
	vec3 operator-(const vec3& o) const { return vec3(x - o.x, y - o.y, z - o.z); }
	vec3 operator*(const vec3& o) const { return vec3(x * o.x, y * o.y, z * o.z); }
	vec3 operator/(const vec3& o) const { return vec3(x / o.x, y / o.y, z / o.z); }
	vec3 operator*(float s) const { return vec3(x * s, y * s, z * s); }
	vec3 operator/(float s) const { return vec3(x / s, y / s, z / s); }

	bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
	bool operator!=(const vec3& o) const { return x != o.x || y != o.y || z != o.z; }

	operator float*() { return &x; }
	operator const float*() const { return &x; }
};

inline vec3& vec3::set(float nx, float ny, float nz) {
	x = nx;
	y = ny;
	z = nz;
	return *this;
}
inline vec3& vec3::operator/=(float s) {
	x /= s;
	y /= s;
	z /= s;
	return *this;
}
inline vec3& vec3::operator*=(float s) {
	x *= s;
	y *= s;
	z *= s;
	return *this;
}
inline vec3& vec3::operator*=(const vec3& o) {
	x *= o.x;
	y *= o.y;
	z *= o.z;
	return *this;
}
inline vec3& vec3::operator+=(const vec3& o) {
	x += o.x;
	y += o.y;
	z += o.z;
	return *this;
}
inline vec3& vec3::normalise() {
	if(!isZero()) {
		const float l = length();
		x /= l;
		y /= l;
		z /= l;
	}
	return *this;
}
inline vec3 vec3::normalised() const {
	vec3 r = *this;
	return r.normalise();
}
inline vec3 vec3::cross(const vec3& o) const { return vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
inline float vec3::distance(const vec3& o) const { return (o - *this).length(); }
inline float vec3::distance2(const vec3& o) const { return (o - *this).length2(); }

inline vec3 operator*(float s, const vec3& v) { return v * s; }

// ---------------------------------------------------------------------------------------------
// Integer point for tiles, pixels and sizes; indexable as int[2] (0 = x, 1 = y)
struct Point {
	int x, y;

	Point() : x(0), y(0) {}
	Point(int x, int y) : x(x), y(y) {}
	Point& set(int nx, int ny) {
		x = nx;
		y = ny;
		return *this;
	}

	Point& operator+=(const Point& o) {
		x += o.x;
		y += o.y;
		return *this;
	}
	// Adds v to both components
	Point& operator+=(int v) {
		x += v;
		y += v;
		return *this;
	}
	Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
	Point operator+(int v) const { return Point(x + v, y + v); }
	Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
	Point operator-() const { return Point(-x, -y); }

	bool operator==(const Point& o) const { return x == o.x && y == o.y; }
	bool operator!=(const Point& o) const { return x != o.x || y != o.y; }
	// Orders by x, then by y
	bool operator<(const Point& o) const { return x < o.x || (x == o.x && y < o.y); }

	operator int*() { return &x; }
	operator const int*() const { return &x; }
};

namespace std {
// x sign-extended OR y shifted up by 32: a negative x fills the upper half, so such points
// collide whatever their y; equality keeps the containers correct.
template <> struct hash<Point> {
	size_t operator()(const Point& p) const {
		const uint64_t lo = (uint64_t)(int64_t)p.x;
		const uint64_t hi = (uint64_t)(int64_t)p.y << 32;
		return (size_t)(lo | hi);
	}
};
} // namespace std

// ---------------------------------------------------------------------------------------------
// Integer rectangle; right and bottom edges (x + w, y + h) lie outside it
struct Rect {
	int x, y, w, h;

	Rect() {} // fields left unset on purpose: callers fill them
	Rect(int x, int y, int w, int h) : x(x), y(y), w(w), h(h) {}
	Rect(const Point& position, const Point& size) : x(position.x), y(position.y), w(size.x), h(size.y) {}
	Rect& set(int nx, int ny, int nw, int nh) {
		x = nx;
		y = ny;
		w = nw;
		h = nh;
		return *this;
	}

	// (x, y) and (w, h) viewed as Points
	Point& position() { return *reinterpret_cast<Point*>(&x); }
	const Point& position() const { return *reinterpret_cast<const Point*>(&x); }
	Point& size() { return *reinterpret_cast<Point*>(&w); }
	const Point& size() const { return *reinterpret_cast<const Point*>(&w); }

	int right() const { return x + w; }
	int bottom() const { return y + h; }
	Point bottomRight() const { return Point(x + w, y + h); }

	bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
	bool contains(const Point& p) const { return contains(p.x, p.y); }

	// Grows the rectangle so that pixel (px, py) lies inside
	void include(int px, int py);
	// Includes the first and last pixel of r; an r without width or height changes nothing
	void include(const Rect& r);
	// Clips to the overlap with o; disjoint rectangles leave w or h zero or negative
	Rect& intersect(const Rect& o);

	bool operator!=(const Rect& o) const { return x != o.x || y != o.y || w != o.w || h != o.h; }
};

inline void Rect::include(int px, int py) {
	if(px < x) {
		w += x - px;
		x = px;
	}
	if(py < y) {
		h += y - py;
		y = py;
	}
	if(px >= x + w) w = px - x + 1;
	if(py >= y + h) h = py - y + 1;
}
inline void Rect::include(const Rect& r) {
	if(r.w > 0 && r.h > 0) {
		include(r.x, r.y);
		include(r.x + r.w - 1, r.y + r.h - 1);
	}
}
inline Rect& Rect::intersect(const Rect& o) {
	const int r = right() < o.right() ? right() : o.right();
	const int b = bottom() < o.bottom() ? bottom() : o.bottom();
	if(o.x > x) x = o.x;
	if(o.y > y) y = o.y;
	w = r - x;
	h = b - y;
	return *this;
}

// ---------------------------------------------------------------------------------------------
// Half-open range of points [min, max), iterated row by row with x fastest
struct PointRangeIterator {
	Point min, max, current;

	PointRangeIterator(Point min, Point max, Point current) : min(min), max(max), current(current) {}
	const Point& operator*() const { return current; }
	// Compares the current points only
	bool operator!=(const PointRangeIterator& o) const { return current != o.current; }
	PointRangeIterator& operator++();
	PointRangeIterator operator++(int);
};

inline PointRangeIterator& PointRangeIterator::operator++() {
	++current.x;
	if(current.x >= max.x) current = Point(min.x, current.y + 1);
	return *this;
}
inline PointRangeIterator PointRangeIterator::operator++(int) {
	PointRangeIterator r = *this;
	++*this;
	return r;
}

struct PointRange {
	Point min, max;

	PointRangeIterator begin() const { return PointRangeIterator(min, max, min); }
	// An empty row span (min.x >= max.x) ends at once, so a malformed range never loops
	PointRangeIterator end() const {
		return PointRangeIterator(min, max, min.x < max.x && min.y < max.y ? Point(min.x, max.y) : min);
	}
};

// ---------------------------------------------------------------------------------------------
// RGBA colour, channels 0..1; default opaque black
struct Colour {
	float r, g, b, a;

	constexpr Colour() : r(0), g(0), b(0), a(1) {}
	constexpr Colour(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
	void set(float nr, float ng, float nb, float na) {
		r = nr;
		g = ng;
		b = nb;
		a = na;
	}

	operator float*() { return &r; }
	operator const float*() const { return &r; }
};

// Every source file that includes this header has its own copies
static const Colour COLOUR_BLACK(0, 0, 0, 1);
static const Colour COLOUR_WHITE(1, 1, 1, 1);
static const Colour COLOUR_RED(1, 0, 0, 1);
static const Colour COLOUR_BLUE(0, 0, 1, 1);
static const Colour COLOUR_GREEN(0, 1, 0, 1);
static const Colour COLOUR_CYAN(0, 1, 1, 1);
static const Colour COLOUR_MAGENTA(1, 0, 1, 1);
static const Colour COLOUR_YELLOW(1, 1, 0, 1);
static const Colour COLOUR_ORANGE(1, 0.5f, 0, 1);
static const Colour COLOUR_ROSE(1, 0, 0.5f, 1);
static const Colour COLOUR_GREY(0.5f, 0.5f, 0.5f, 1);
static const Colour COLOUR_TRANSPARENT(0, 0, 0, 0);

// ---------------------------------------------------------------------------------------------
// Axis-aligned box. Call reset before accumulating points with add: a default box holds the origin.
struct BoundingBox {
	vec3 min, max;

	BoundingBox() {}
	// Empties the box so that the first add sets both corners
	void reset() {
		min.set(1e37f, 1e37f, 1e37f);
		max.set(-1e37f, -1e37f, -1e37f);
	}
	void add(const vec3& p);
	vec3 size() const { return max - min; }
	vec3 centre() const { return (min + max) * 0.5f; }
};

inline void BoundingBox::add(const vec3& p) {
	if(p.x < min.x) min.x = p.x;
	if(p.x > max.x) max.x = p.x;
	if(p.y < min.y) min.y = p.y;
	if(p.y > max.y) max.y = p.y;
	if(p.z < min.z) min.z = p.z;
	if(p.z > max.z) max.z = p.z;
}

// ---------------------------------------------------------------------------------------------
// Ray; the two-argument constructor normalises the direction (a zero direction stays zero)
struct Ray {
	vec3 origin, direction;

	Ray() {}
	Ray(const vec3& origin, const vec3& direction) : origin(origin), direction(direction.normalised()) {}
	vec3 point(float t) const { return origin + direction * t; }
};

// ---------------------------------------------------------------------------------------------
// Free helpers
inline int max(int a, int b) { return b < a ? a : b; }
inline int min(int a, int b) { return a < b ? a : b; }
inline vec3 lerp(const vec3& a, const vec3& b, float t) { return a * (1 - t) + b * t; }
inline vec3 translated(const vec3& p, float dx, float dy, float dz) { return vec3(p.x + dx, p.y + dy, p.z + dz); }
// Tile under a point: x and y floored, z ignored
inline Point floorToPoint(const vec3& p) { return Point((int)std::floor(p.x), (int)std::floor(p.y)); }
inline PointRange range(const Point& min, const Point& max) { return PointRange{min, max}; }

// ---------------------------------------------------------------------------------------------
// 4x4 matrix, column-major, column vectors. Object transforms are translation * rotation * scale.
struct Quaternion;
struct Matrix {
	float m[16];

	Matrix() { identity(); }
	Matrix(const float* p);
	// These would read 16 floats from a shorter value through its pointer conversion;
	// a quaternion's matrix comes from Quaternion::toMatrix
	Matrix(const vec2&) = delete;
	Matrix(const vec3&) = delete;
	Matrix(const Colour&) = delete;
	Matrix(const Quaternion&) = delete;

	Matrix& identity();
	// Inverse of a rotation-plus-translation matrix o, which must not be this matrix
	void setRigidInverse(const Matrix& o);
	Matrix& setTranslation(const vec3& t);
	// Post-multiplies by Scale(s): the columns are scaled, the translation is not
	Matrix& scale(const vec3& s);

	Matrix& operator*=(const Matrix& o);
	Matrix transposed() const;
	Matrix operator*(const Matrix& o) const;
	// Point transform: upper 3x3 * p + translation; the bottom row is ignored (no divide)
	vec3 operator*(const vec3& p) const;

	operator float*() { return m; }
	operator const float*() const { return m; }
};

inline Matrix::Matrix(const float* p) {
	for(int i = 0; i < 16; ++i) m[i] = p[i];
}
inline Matrix& Matrix::identity() {
	for(int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.f : 0.f;
	return *this;
}
inline void Matrix::setRigidInverse(const Matrix& o) {
	for(int r = 0; r < 3; ++r)
		for(int c = 0; c < 3; ++c) m[c * 4 + r] = o.m[r * 4 + c];
	m[3] = m[7] = m[11] = 0;
	const float tx = o.m[12], ty = o.m[13], tz = o.m[14];
	m[12] = -(m[0] * tx + m[4] * ty + m[8] * tz);
	m[13] = -(m[1] * tx + m[5] * ty + m[9] * tz);
	m[14] = -(m[2] * tx + m[6] * ty + m[10] * tz);
	m[15] = 1;
}
inline Matrix& Matrix::setTranslation(const vec3& t) {
	m[12] = t.x;
	m[13] = t.y;
	m[14] = t.z;
	return *this;
}
inline Matrix& Matrix::scale(const vec3& s) {
	for(int i = 0; i < 3; ++i) {
		m[i] *= s.x;
		m[4 + i] *= s.y;
		m[8 + i] *= s.z;
	}
	return *this;
}
inline Matrix& Matrix::operator*=(const Matrix& o) {
	const Matrix r = *this * o;
	*this = r;
	return *this;
}
inline Matrix Matrix::transposed() const {
	Matrix t;
	for(int r = 0; r < 4; ++r)
		for(int c = 0; c < 4; ++c) t.m[c * 4 + r] = m[r * 4 + c];
	return t;
}
inline Matrix Matrix::operator*(const Matrix& o) const {
	Matrix out;
	for(int c = 0; c < 4; ++c) {
		for(int r = 0; r < 4; ++r) {
			float sum = m[r] * o.m[c * 4];
			for(int k = 1; k < 4; ++k) sum += m[k * 4 + r] * o.m[c * 4 + k];
			out.m[c * 4 + r] = sum;
		}
	}
	return out;
}
inline vec3 Matrix::operator*(const vec3& p) const {
	return vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
	            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// ---------------------------------------------------------------------------------------------
// Rotation quaternion stored {w, x, y, z}; (1, 0, 0, 0) is the identity.
// Euler angles are x = pitch (about X), y = yaw (about Y), z = roll (about Z).
struct Quaternion {
	float w, x, y, z;

	Quaternion() : w(1), x(0), y(0), z(0) {}
	Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}
	// p holds w, x, y, z in that order
	Quaternion(const float* p) : w(p[0]), x(p[1]), y(p[2]), z(p[3]) {}
	Quaternion(const vec3& axis, float angle) { fromAxisAngle(axis, angle); }
	Quaternion(const Matrix& m) { fromMatrix(m); }
	// Would read four floats from three through the pointer conversion
	Quaternion(const vec3&) = delete;

	Quaternion& set(float nw, float nx, float ny, float nz);
	// Reads only the upper 3x3 block
	Quaternion& fromMatrix(const Matrix& m);
	// The axis need not be unit length
	Quaternion& fromAxisAngle(const vec3& axis, float angle);
	// Yaw * pitch * roll: roll is applied first
	Quaternion& fromEuler(const vec3& angles);

	// A zero quaternion becomes the identity
	Quaternion& normalise();
	// Negates w only: for a unit quaternion that is minus the conjugate, the same inverse rotation
	Quaternion& invert();
	Quaternion conjugate() const { return Quaternion(w, -x, -y, -z); }
	float dot(const Quaternion& r) const { return w * r.w + x * r.x + y * r.y + z * r.z; }
	float length2() const { return dot(*this); }
	float length() const { return std::sqrt(length2()); }

	// Hamilton product: r's rotation first, then this one
	Quaternion operator*(const Quaternion& r) const;
	Quaternion& operator*=(const Quaternion& r);
	// Rotates v; the quaternion is taken to be unit length
	vec3 operator*(const vec3& v) const;

	// Images of the axes (columns of the rotation matrix) of a unit quaternion
	vec3 xAxis() const { return vec3(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y); }
	vec3 yAxis() const { return vec3(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x); }
	vec3 zAxis() const { return vec3(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y); }

	// Writes the rotation of the normalised quaternion; translation cleared
	void toMatrix(Matrix& out) const;
	// Angles whose fromEuler gives the same rotation (not necessarily the same angles)
	void getEuler(vec3& out) const;
	vec3 euler() const;

	bool operator!=(const Quaternion& r) const { return w != r.w || x != r.x || y != r.y || z != r.z; }

	operator float*() { return &w; }
	operator const float*() const { return &w; }
};

inline Quaternion& Quaternion::set(float nw, float nx, float ny, float nz) {
	w = nw;
	x = nx;
	y = ny;
	z = nz;
	return *this;
}

inline Quaternion& Quaternion::fromMatrix(const Matrix& mat) {
	auto e = [&mat](int r, int c) { return mat.m[c * 4 + r]; };
	const float trace = e(0, 0) + e(1, 1) + e(2, 2);
	if(trace > 0) {
		float s = std::sqrt(trace + 1.f);
		w = 0.5f * s;
		s = 0.5f / s;
		x = (e(2, 1) - e(1, 2)) * s;
		y = (e(0, 2) - e(2, 0)) * s;
		z = (e(1, 0) - e(0, 1)) * s;
		return *this;
	}
	static const int next[3] = {1, 2, 0};
	int i = 0;
	if(e(1, 1) > e(0, 0)) i = 1;
	if(e(2, 2) > e(i, i)) i = 2;
	const int j = next[i];
	const int k = next[j];
	float q[3];
	float s = std::sqrt(e(i, i) - e(j, j) - e(k, k) + 1.f);
	q[i] = 0.5f * s;
	s = 0.5f / s;
	q[j] = (e(i, j) + e(j, i)) * s;
	q[k] = (e(i, k) + e(k, i)) * s;
	w = (e(k, j) - e(j, k)) * s;
	x = q[0];
	y = q[1];
	z = q[2];
	return *this;
}

inline Quaternion& Quaternion::fromAxisAngle(const vec3& axis, float angle) {
	float s = (float)std::sin((double)angle * 0.5);
	const float c = (float)std::cos((double)angle * 0.5);
	const float l = axis.length();
	if(l != 0) s /= l;
	w = c;
	x = axis.x * s;
	y = axis.y * s;
	z = axis.z * s;
	return *this;
}

inline Quaternion& Quaternion::fromEuler(const vec3& a) {
	const float cx = std::cos(a.x * 0.5f), sx = std::sin(a.x * 0.5f);
	const float cy = std::cos(a.y * 0.5f), sy = std::sin(a.y * 0.5f);
	const float cz = std::cos(a.z * 0.5f), sz = std::sin(a.z * 0.5f);
	w = cz * cx * cy + sz * sx * sy;
	x = sz * cx * sy + cz * sx * cy;
	y = cz * cx * sy - sz * sx * cy;
	z = sz * cx * cy - cz * sx * sy;
	return *this;
}

inline Quaternion& Quaternion::normalise() {
	const float l = length();
	if(l != 0) {
		w /= l;
		x /= l;
		y /= l;
		z /= l;
	} else {
		set(1, 0, 0, 0);
	}
	return *this;
}

inline Quaternion& Quaternion::invert() {
	w = -w;
	return *this;
}

inline Quaternion Quaternion::operator*(const Quaternion& r) const {
	return Quaternion(w * r.w - x * r.x - y * r.y - z * r.z, w * r.x + x * r.w + y * r.z - z * r.y,
	                  w * r.y + y * r.w + z * r.x - x * r.z, w * r.z + z * r.w + x * r.y - y * r.x);
}
inline Quaternion& Quaternion::operator*=(const Quaternion& r) {
	*this = *this * r;
	return *this;
}
inline vec3 Quaternion::operator*(const vec3& v) const {
	const vec3 u(x, y, z);
	const vec3 t = u.cross(v);
	return v + t * (2 * w) + u.cross(t) * 2.f;
}

inline void Quaternion::toMatrix(Matrix& out) const {
	const float s = 2.f / length2();
	const float xs = x * s, ys = y * s, zs = z * s;
	const float wx = w * xs, wy = w * ys, wz = w * zs;
	const float xx = x * xs, xy = x * ys, xz = x * zs;
	const float yy = y * ys, yz = y * zs, zz = z * zs;
	float* m = out.m;
	m[0] = 1 - (yy + zz);
	m[1] = xy + wz;
	m[2] = xz - wy;
	m[4] = xy - wz;
	m[5] = 1 - (xx + zz);
	m[6] = yz + wx;
	m[8] = xz + wy;
	m[9] = yz - wx;
	m[10] = 1 - (xx + yy);
	m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0;
	m[15] = 1;
}

inline void Quaternion::getEuler(vec3& out) const {
	const float a = 2 * (w * y + x * z);
	const float b = 1 - 2 * (x * x + y * y);
	out.y = std::atan2(a, b);
	out.x = -std::atan2(2 * (y * z - w * x), std::sqrt(a * a + b * b));
	// Past a quarter turn of pitch the same rotation is reached with the yaw turned by half a turn
	if(1 - 2 * (x * x + z * z) < 0) {
		const double pi = 3.14159265359;
		out.y = (float)((double)out.y - pi);
		out.x = (float)(-pi - (double)out.x);
	}
	out.z = std::asin(2 * (x * y + w * z) / std::cos(out.x));
}
inline vec3 Quaternion::euler() const {
	vec3 r;
	getEuler(r);
	return r;
}
