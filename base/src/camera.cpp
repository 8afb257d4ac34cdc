/*
 * Keeps a camera placement as a rotation matrix, whose first three columns are unit axes, plus a
 * position, and a projection matrix that updateProjection rebuilds whenever a projection setter
 * runs. update multiplies the projection by the view built from the placement and derives six
 * normalised clip planes from the product. The frustum tests read only those planes, so they
 * reflect the state at the last update. project, unproject and getRay build the view fresh, and
 * the apply methods push the same matrices onto the fixed-function OpenGL stack.
 */
#include "base/src/camera.h"
#include "base/src/geometry.h"
#include "base/src/opengl.h"

#include <cstdio>

namespace base {

namespace {
	vec3 column(const Matrix& m, int c) { return vec3(&m.m[c * 4]); }
	void setColumn(Matrix& m, int c, const vec3& v) {
		m.m[c * 4] = v.x;
		m.m[c * 4 + 1] = v.y;
		m.m[c * 4 + 2] = v.z;
	}

	// [R^T | -R^T * position]
	Matrix viewFrom(const Matrix& rotation, const vec3& position) {
		// Transposing inverts the rotation only while its columns stay orthonormal, which lookAt
		// and rotate keep by renormalising.
		Matrix view = rotation.transposed();
		view.setTranslation(view * (position * -1.f));
		return view;
	}
} // namespace

Camera::Camera()
    : m_mode(ORTHOGRAPHIC), m_fov(0), m_aspect(0), m_left(-1), m_right(1), m_bottom(-1), m_top(1), m_near(-1),
      m_far(1) {}

Camera::Camera(int width, int height)
    : m_mode(ORTHOGRAPHIC), m_fov(0), m_aspect(0), m_left(0), m_right((float)width), m_bottom(0), m_top((float)height),
      m_near(-1), m_far(1) {
	updateProjection();
}

Camera::Camera(float fovDegrees, float aspect, float near, float far)
    : m_mode(PERSPECTIVE), m_fov(fovDegrees), m_aspect(aspect), m_left(0), m_right(0), m_bottom(0), m_top(0),
      m_near(near), m_far(far) {
	updateProjection();
}

Camera::Camera(float left, float right, float bottom, float top, float near, float far)
    : m_mode(FRUSTUM), m_fov(0), m_aspect(0), m_left(left), m_right(right), m_bottom(bottom), m_top(top), m_near(near),
      m_far(far) {
	updateProjection();
}

Camera::~Camera() {}

// Every field is overwritten, so the orthographic and frustum setters wipe fov and aspect, and
// setPerspective zeroes the box.
void Camera::set(int mode, float left, float right, float top, float bottom, float near, float far, float fov,
                 float aspect) {
	m_mode = mode;
	m_left = left;
	m_right = right;
	m_top = top;
	m_bottom = bottom;
	m_near = near;
	m_far = far;
	m_fov = fov;
	m_aspect = aspect;
	updateProjection();
}

void Camera::setOrtho(int width, int height) { set(ORTHOGRAPHIC, 0, (float)width, 0, (float)height, -1, 1, 0, 0); }

// -height/2 lands in set's top slot, so y grows downward here as in setOrtho: for 800 by 600, x
// runs -400..400 and y = 300 is the lower edge.
void Camera::setOrthoCentred(float width, float height, float near, float far) {
	set(ORTHOGRAPHIC, -width / 2, width / 2, -height / 2, height / 2, near, far, 0, 0);
}

void Camera::setPerspective(float fovDegrees, float aspect, float near, float far) {
	set(PERSPECTIVE, 0, 0, 0, 0, near, far, fovDegrees, aspect);
}

void Camera::setFrustum(float left, float right, float bottom, float top, float near, float far) {
	set(FRUSTUM, left, right, top, bottom, near, far, 0, 0);
}

void Camera::setClipPlanes(float near, float far) {
	m_near = near;
	m_far = far;
	updateProjection();
}

void Camera::setFov(float degrees) {
	m_fov = degrees;
	updateProjection();
}

void Camera::setAspect(float aspect) {
	m_aspect = aspect;
	updateProjection();
}

void Camera::setPosition(const vec3& position) { m_position = position; }

void Camera::lookAt(const vec3& eye, const vec3& target, const vec3& up) {
	m_position = eye;
	const vec3 back = (eye - target).normalised();
	vec3 upAxis = up.normalised();
	// up must not be parallel to back, or this cross product is zero and right has no direction.
	const vec3 right = upAxis.cross(back).normalised();
	// Rebuilding up from back and right makes the three columns orthonormal even when the given up
	// leans towards the view direction.
	upAxis = back.cross(right).normalised();
	setColumn(m_rotation, 0, right);
	setColumn(m_rotation, 1, upAxis);
	setColumn(m_rotation, 2, back);
}

void Camera::setRotation(float pitch, float yaw, float roll) {
	const float cp = std::cos(pitch);
	// Pitch 0 and yaw pi/2 give (1, 0, 0). A pitch of plus or minus pi/2 makes dir parallel to the
	// (0, 1, 0) up passed below, which lookAt cannot resolve.
	const vec3 dir(std::sin(yaw) * cp, std::sin(pitch), std::cos(yaw) * cp);
	lookAt(m_position, m_position + dir, vec3(0, 1, 0));
	if(roll != 0) rotate(2, roll);
}

void Camera::rotate(int axis, float angle) {
	vec3 v;
	switch(axis) {
		case 0:
			v = vec3(0, std::cos(angle), -std::sin(angle));
			break;
		case 1:
			v = vec3(std::sin(angle), 0, std::cos(angle));
			break;
		case 2:
			v = vec3(std::cos(angle), std::sin(angle), 0);
			break;
		default:
			return;
	}
	const vec3 n =
	    (column(m_rotation, 0) * v.x + column(m_rotation, 1) * v.y + column(m_rotation, 2) * v.z).normalised();
	// The turned vector replaces the column after the rotation axis, and the next one is rebuilt
	// as a cross product, so the axis column stays fixed and the frame stays right-handed. For
	// axis 2 at angle 0, n is right, and column 1 becomes back × right, which is up again.
	setColumn(m_rotation, (axis + 1) % 3, n);
	setColumn(m_rotation, (axis + 2) % 3, column(m_rotation, axis).cross(n));
}

void Camera::updateProjection() {
	switch(m_mode) {
		case ORTHOGRAPHIC:
			m_projection = orthoMatrix(m_left, m_right, m_bottom, m_top, m_near, m_far);
			break;
		case PERSPECTIVE:
			m_projection = perspectiveMatrix(m_fov, m_aspect, m_near, m_far);
			break;
		case FRUSTUM:
			m_projection = frustumMatrix(m_left, m_right, m_bottom, m_top, m_near, m_far);
			break;
		default:
			break;
	}
}

void Camera::update() {
	// Run this after any change of placement or projection and before the frustum tests.
	const Matrix view = viewFrom(m_rotation, m_position);
	m_combined = m_projection * view;

	const float* c = m_combined.m;
	auto row = [c](int r, float out[4]) {
		for(int i = 0; i < 4; ++i) out[i] = c[i * 4 + r];
	};
	float r0[4], r1[4], r2[4], r3[4];
	row(0, r0);
	row(1, r1);
	row(2, r2);
	row(3, r3);
	const float* rows[3] = {r0, r1, r2};
	// Each row gives two planes, row 3 plus it for even i and row 3 minus it for odd i. Row 0
	// gives left and right, row 1 bottom and top, row 2 near and far.
	for(int i = 0; i < 6; ++i) {
		const float* r = rows[i / 2];
		const float sign = (i % 2) ? -1.f : 1.f;
		Plane& p = m_planes[i];
		if(sign > 0) {
			p.normal = vec3(r3[0] + r[0], r3[1] + r[1], r3[2] + r[2]);
			p.distance = r3[3] + r[3];
		} else {
			p.normal = vec3(r3[0] - r[0], r3[1] - r[1], r3[2] - r[2]);
			p.distance = r3[3] - r[3];
		}
		// Dividing by the normal's length makes dot(normal, p) + distance a signed world distance,
		// which testSphere compares with a radius.
		const float k = (float)(1.0 / (double)p.normal.length());
		p.normal *= k;
		p.distance *= k;
	}
}

Matrix Camera::getViewMatrix() const {
	Matrix placed = m_rotation;
	placed.setTranslation(m_position);
	Matrix view;
	view.setRigidInverse(placed);
	return view;
}

int Camera::testPoint(const vec3& p, int mask) const {
	if(mask <= 1) return mask;
	for(int i = 0; i < 6; ++i) {
		if(!(mask & (2 << i))) continue;
		if(m_planes[i].normal.dot(p) + m_planes[i].distance < 0) return 0;
	}
	return 1;
}

int Camera::testSphere(const vec3& centre, float radius, int mask) const {
	if(mask <= 1) return mask;
	for(int i = 0; i < 6; ++i) {
		const int bit = 2 << i;
		if(!(mask & bit)) continue;
		const float d = m_planes[i].normal.dot(centre) + m_planes[i].distance;
		// At or below -radius the whole sphere is behind this plane. At or above radius it is
		// wholly inside, and the plane is dropped for contained volumes: with mask 126, a sphere
		// crossing only the near plane returns 32.
		if(d <= -radius) return 0;
		if(d >= radius) mask &= ~bit;
	}
	return mask ? mask : 1;
}

int Camera::testBox(const BoundingBox& box, int mask) const {
	if(mask <= 1) return mask;
	for(int i = 0; i < 6; ++i) {
		const int bit = 2 << i;
		if(!(mask & bit)) continue;
		const Plane& plane = m_planes[i];
		vec3 positive, negative;
		for(int a = 0; a < 3; ++a) {
			// positive is the corner farthest along the normal and negative the nearest, and these
			// two alone decide the whole box.
			const bool up = plane.normal[a] > 0;
			positive[a] = up ? box.max[a] : box.min[a];
			negative[a] = up ? box.min[a] : box.max[a];
		}
		if(plane.normal.dot(positive) + plane.distance <= 0) return 0;
		if(plane.normal.dot(negative) + plane.distance > 0) mask &= ~bit;
	}
	return mask ? mask : 1;
}

void Camera::applyProjection() const { glLoadMatrixf(m_projection); }

void Camera::applyRotation() const {
	float m[16] = {};
	for(int r = 0; r < 3; ++r)
		for(int c = 0; c < 3; ++c) m[c * 4 + r] = m_rotation.m[r * 4 + c];
	m[15] = 1;
	glMultMatrixf(m);
}

// Called after applyRotation, this leaves R^T · translate(-position) on the stack, the same view
// that viewFrom builds.
void Camera::applyTranslation() const { glTranslatef(-m_position.x, -m_position.y, -m_position.z); }

vec3 Camera::project(const vec3& world, const Point& screenSize) const {
	const Matrix view = viewFrom(m_rotation, m_position);
	vec3 out;
	if(!projectPoint(world.x, world.y, world.z, view, m_projection, Rect(0, 0, screenSize.x, screenSize.y), out))
		return vec3(0, 0, 0);
	return out;
}

vec3 Camera::unproject(const vec3& window, const Point& screenSize) const {
	const Matrix view = viewFrom(m_rotation, m_position);
	vec3 out;
	if(!unprojectPoint(window.x, window.y, window.z, view, m_projection, Rect(0, 0, screenSize.x, screenSize.y), out))
		return vec3(0, 0, 0);
	return out;
}

Ray Camera::getRay(const Point& screenPos, const Point& screenSize) const {
	const vec3 far = unproject(vec3((float)screenPos.x, (float)screenPos.y, 1), screenSize);
	return Ray(m_position, far - m_position);
}

Matrix perspectiveMatrix(float fovDegrees, float aspect, float near, float far) {
	if(aspect == 0) printf("Error: Invalid camera aspect ratio\n");
	// The constant converts degrees to radians. At 90 degrees, f = 1 / tan(45°) = 1, and an aspect
	// of 2 gives m[0] = 0.5.
	const float f = 1 / std::tan((fovDegrees * 0.0174532924f) / 2);
	Matrix m;
	// Every element is cleared because m[15] must be 0 for the w = -z row set by m[11].
	for(float& e : m.m) e = 0;
	m.m[0] = f / aspect;
	m.m[5] = f;
	// Depth -near maps to -1 and -far to 1. With near 1 and far 3, m[10] = -2 and m[14] = -3, so z
	// = -3 gives (6 - 3) / 3 = 1.
	m.m[10] = (far + near) / (near - far);
	m.m[11] = -1;
	m.m[14] = 2 * far * near / (near - far);
	return m;
}

Matrix orthoMatrix(float left, float right, float bottom, float top, float near, float far) {
	Matrix m;
	// Only the diagonal and the translation are written. Left 0 and right 800 give m[0] = 0.0025
	// and m[12] = -1, so x = 0 maps to -1 and x = 800 to 1.
	m.m[0] = 2 / (right - left);
	m.m[5] = 2 / (top - bottom);
	m.m[10] = -2 / (far - near);
	m.m[12] = -(right + left) / (right - left);
	m.m[13] = -(top + bottom) / (top - bottom);
	m.m[14] = -(far + near) / (far - near);
	return m;
}

Matrix frustumMatrix(float left, float right, float bottom, float top, float near, float far) {
	Matrix m;
	m.m[0] = 2 * near / (right - left);
	m.m[5] = 2 * near / (top - bottom);
	// With left = -right and bottom = -top these are 0, and the result equals perspectiveMatrix
	// for the matching fov and aspect.
	m.m[8] = (right + left) / (right - left);
	m.m[9] = (top + bottom) / (top - bottom);
	m.m[10] = -(far + near) / (far - near);
	m.m[11] = -1;
	m.m[14] = -2 * far * near / (far - near);
	// Cleared because the default matrix holds 1 here, and the w row must be (0, 0, -1, 0).
	m.m[15] = 0;
	return m;
}

} // namespace base
