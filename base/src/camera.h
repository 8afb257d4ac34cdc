// Camera: a viewpoint (position and rotation) with an orthographic, perspective or frustum
// projection. Projection setters rebuild the projection at once; the view, the combined matrix
// and the frustum planes follow position and rotation only when update runs. getViewMatrix,
// project, unproject and getRay build the view themselves from the current placement.
// The rotation's columns are the camera's right, up and back axes: it looks along -back.
#pragma once

#include "base/src/math.h"

namespace base {

class Camera {
public:
	enum Projection { ORTHOGRAPHIC = 0, PERSPECTIVE = 1, FRUSTUM = 2 };

	// dot(normal, p) + distance > 0 on the inner side
	struct Plane {
		vec3 normal;
		float distance;
		Plane() : distance(0) {}
	};

	// Orthographic -1..1 on every axis; the projection stays the identity until a setter runs
	Camera();
	// Orthographic 0..width, 0..height with y growing upward, near -1, far 1
	Camera(int width, int height);
	// Perspective; the field of view is vertical, in degrees
	Camera(float fovDegrees, float aspect, float near, float far);
	// Frustum with the box on the near plane
	Camera(float left, float right, float bottom, float top, float near, float far);
	virtual ~Camera();

	// Note that top comes before bottom here
	void set(int mode, float left, float right, float top, float bottom, float near, float far, float fov,
	         float aspect);
	// Orthographic pixels with y growing downward (unlike the (width, height) constructor)
	void setOrtho(int width, int height);
	void setOrthoCentred(float width, float height, float near, float far);
	void setPerspective(float fovDegrees, float aspect, float near, float far);
	void setFrustum(float left, float right, float bottom, float top, float near, float far);
	void setClipPlanes(float near, float far);
	void setFov(float degrees);
	void setAspect(float aspect);

	void setPosition(const vec3& position);
	void lookAt(const vec3& eye, const vec3& target, const vec3& up);
	// With all angles 0 the camera looks along +Z
	void setRotation(float pitch, float yaw, float roll);
	// Turns about the camera's own axis 0, 1 or 2; any other axis changes nothing
	void rotate(int axis, float angle);

	void updateProjection();
	// Computes the view, the combined matrix and the frustum planes
	void update();
	Matrix getViewMatrix() const;
	// i is 0..5: left, right, bottom, top, near, far (unchecked)
	const Plane& getPlane(int i) const { return m_planes[i]; }
	const Plane* getPlanes() const { return m_planes; }

	// Frustum tests take and return plane masks: plane i owns bit 2 << i (126 = all six).
	// 0 means outside, 1 wholly inside; other results are the planes still crossed, to pass to
	// the test of a contained volume. A mask of 0 or 1 is returned at once.
	int testPoint(const vec3& p, int mask) const;
	int testSphere(const vec3& centre, float radius, int mask) const;
	int testBox(const BoundingBox& box, int mask) const;

	// Fixed-function OpenGL, on whichever matrix stack is selected
	void applyProjection() const;
	void applyRotation() const;
	void applyTranslation() const;

	// Window coordinates (pixels from the lower-left corner, depth 0 near and 1 far) of a world
	// point; (0, 0, 0) when it cannot be projected
	vec3 project(const vec3& world, const Point& screenSize) const;
	// World point under window coordinates; (0, 0, 0) on failure
	vec3 unproject(const vec3& window, const Point& screenSize) const;
	// From the position towards the far-plane point under screenPos, unit direction
	Ray getRay(const Point& screenPos, const Point& screenSize) const;

	const vec3& getPosition() const { return m_position; }
	// The back axis: points away from the viewing direction
	const vec3& getDirection() const { return *reinterpret_cast<const vec3*>(&m_rotation.m[8]); }
	const Matrix& getProjection() const { return m_projection; }
	float getNear() const { return m_near; }
	float getFar() const { return m_far; }

protected:
	int m_mode;
	float m_fov;
	float m_aspect;
	float m_left, m_right, m_bottom, m_top;
	float m_near, m_far;
	vec3 m_position;
	Matrix m_rotation;
	Matrix m_projection;
	Matrix m_combined;
	Plane m_planes[6];
};

// Prints an error for an aspect of 0 and builds the matrix all the same
Matrix perspectiveMatrix(float fovDegrees, float aspect, float near, float far);
Matrix orthoMatrix(float left, float right, float bottom, float top, float near, float far);
Matrix frustumMatrix(float left, float right, float bottom, float top, float near, float far);

} // namespace base
