#include "base/src/camera.h"
#include "base/src/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using base::Camera;

namespace {
const float PI = 3.14159265f;

void expectNear(const vec3& expected, const vec3& actual, float eps = 1e-4f) {
	EXPECT_NEAR(expected.x, actual.x, eps);
	EXPECT_NEAR(expected.y, actual.y, eps);
	EXPECT_NEAR(expected.z, actual.z, eps);
}

void expectMatrixNear(const Matrix& expected, const Matrix& actual, float eps = 1e-6f) {
	for(int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], eps) << "element " << i;
}

// Clip-space x, y after the divide by w
vec2 clip(const Matrix& projection, float x, float y) {
	const float in[4] = {x, y, 0, 1};
	float out[4];
	transformVector4(out, projection, in);
	return vec2(out[0] / out[3], out[1] / out[3]);
}

vec3 column(const Matrix& m, int c) { return vec3(m.m + c * 4); }

// The rotation block is orthonormal and right-handed
void expectOrthonormal(const Matrix& rotation) {
	const vec3 right = column(rotation, 0), up = column(rotation, 1), back = column(rotation, 2);
	EXPECT_NEAR(1, right.length(), 1e-5f);
	EXPECT_NEAR(1, up.length(), 1e-5f);
	EXPECT_NEAR(1, back.length(), 1e-5f);
	EXPECT_NEAR(0, right.dot(up), 1e-5f);
	EXPECT_NEAR(0, right.dot(back), 1e-5f);
	EXPECT_NEAR(0, up.dot(back), 1e-5f);
	expectNear(back, right.cross(up), 1e-5f);
}

// Exposes the rotation for checks of the placement rules
struct TestCamera : Camera {
	using Camera::Camera;
	const Matrix& rotation() const { return m_rotation; }
};
} // namespace

TEST(CameraProjection, MatricesFromEachMode) {
	// The game's camera
	const Camera game(90, 1.25f, 0.1f, 200);
	const Matrix& p = game.getProjection();
	EXPECT_FLOAT_EQ(0.8f, p.m[0]);
	EXPECT_FLOAT_EQ(1, p.m[5]);
	EXPECT_NEAR(-1.0010005f, p.m[10], 1e-6f);
	EXPECT_EQ(-1, p.m[11]);
	EXPECT_NEAR(-0.2001f, p.m[14], 1e-6f);
	for(int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(0, p.m[i]) << i;
	EXPECT_EQ(0.1f, game.getNear());
	EXPECT_EQ(200, game.getFar());

	// Frustum: the symmetric box of the same field of view gives the same matrix
	const Camera frustum(-0.125f, 0.125f, -0.1f, 0.1f, 0.1f, 200);
	expectMatrixNear(p, frustum.getProjection());
	const Matrix offCentre = base::frustumMatrix(-1, 3, -2, 2, 1, 10);
	EXPECT_FLOAT_EQ(0.5f, offCentre.m[0]);
	EXPECT_FLOAT_EQ(0.5f, offCentre.m[5]);
	EXPECT_FLOAT_EQ(0.5f, offCentre.m[8]);
	EXPECT_FLOAT_EQ(0, offCentre.m[9]);
	EXPECT_FLOAT_EQ(-11.f / 9, offCentre.m[10]);
	EXPECT_FLOAT_EQ(-20.f / 9, offCentre.m[14]);
	EXPECT_EQ(0, offCentre.m[15]);

	const Matrix ortho = base::orthoMatrix(0, 800, 600, 0, -1, 1);
	EXPECT_FLOAT_EQ(2.f / 800, ortho.m[0]);
	EXPECT_FLOAT_EQ(-2.f / 600, ortho.m[5]);
	EXPECT_FLOAT_EQ(-1, ortho.m[10]);
	EXPECT_FLOAT_EQ(-1, ortho.m[12]);
	EXPECT_FLOAT_EQ(1, ortho.m[13]);
	EXPECT_EQ(1, ortho.m[15]);
}

TEST(CameraProjection, SettersRebuildFromStoredParameters) {
	// The default camera keeps the identity until a setter runs, then builds its -1..1 box
	Camera camera;
	expectMatrixNear(Matrix(), camera.getProjection(), 0);
	camera.setFov(60);
	Matrix expected;
	expected.m[10] = -1;
	expectMatrixNear(expected, camera.getProjection(), 0);

	// Orthographic in pixels: setOrtho is y-down, the (width, height) constructor y-up
	camera.setOrtho(800, 600);
	vec2 c = clip(camera.getProjection(), 0, 0);
	EXPECT_TRUE(c == vec2(-1, 1));
	c = clip(camera.getProjection(), 800, 600);
	EXPECT_TRUE(c == vec2(1, -1));
	const Camera yUp(800, 600);
	c = clip(yUp.getProjection(), 0, 0);
	EXPECT_TRUE(c == vec2(-1, -1));

	camera.setOrthoCentred(20, 10, 1, 50);
	expectMatrixNear(base::orthoMatrix(-10, 10, 5, -5, 1, 50), camera.getProjection(), 0);
	// set takes top before bottom
	camera.set(Camera::ORTHOGRAPHIC, 1, 5, 2, 8, 0, 4, 0, 0);
	expectMatrixNear(base::orthoMatrix(1, 5, 8, 2, 0, 4), camera.getProjection(), 0);
	camera.setFrustum(-1, 3, -2, 2, 1, 10);
	expectMatrixNear(base::frustumMatrix(-1, 3, -2, 2, 1, 10), camera.getProjection(), 0);

	camera.setPerspective(90, 2, 1, 100);
	camera.setAspect(1.25f);
	camera.setClipPlanes(0.1f, 200);
	expectMatrixNear(Camera(90, 1.25f, 0.1f, 200).getProjection(), camera.getProjection(), 0);
	camera.setFov(60);
	expectMatrixNear(base::perspectiveMatrix(60, 1.25f, 0.1f, 200), camera.getProjection(), 0);

	// An unknown mode leaves the projection alone
	const Matrix before = camera.getProjection();
	camera.set(7, 0, 1, 0, 1, 0, 1, 0, 0);
	expectMatrixNear(before, camera.getProjection(), 0);
}

TEST(CameraProjection, ZeroAspectReportsAndRecovers) {
	testing::internal::CaptureStdout();
	Camera camera(90, 0, 0.1f, 100);
	const std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ("Error: Invalid camera aspect ratio\n", output);
	EXPECT_TRUE(std::isinf(camera.getProjection().m[0]));
	testing::internal::CaptureStdout();
	camera.setAspect(1);
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_FLOAT_EQ(1, camera.getProjection().m[0]);
}

TEST(CameraPlacement, LookAtRotationAndRotate) {
	TestCamera camera(90, 1, 0.1f, 100);
	EXPECT_TRUE(camera.getDirection() == vec3(0, 0, 1)) << "the back axis, opposite the viewing direction";

	camera.lookAt(vec3(1, 2, 3), vec3(1, 2, -7), vec3(0, 5, 0));
	EXPECT_TRUE(camera.getPosition() == vec3(1, 2, 3));
	expectMatrixNear(Matrix(), camera.rotation());

	camera.lookAt(vec3(4, 4, 4), vec3(0, 0, 0), vec3(0, 1, 0));
	expectOrthonormal(camera.rotation());
	expectNear(vec3(1, 1, 1).normalised(), camera.getDirection());
	// The view puts the target straight ahead on -z
	const Matrix view = camera.getViewMatrix();
	expectNear(vec3(0, 0, -std::sqrt(48.f)), view * vec3(0, 0, 0));
	expectNear(vec3(0, 0, 0), view * vec3(4, 4, 4));

	// With no angles the camera looks along +z
	camera.setPosition(vec3(0, 0, 0));
	camera.setRotation(0, 0, 0);
	expectNear(vec3(0, 0, -1), camera.getDirection());
	struct Case {
		float pitch, yaw;
	};
	const Case cases[] = {{0.3f, 0}, {0, PI / 2}, {-0.5f, 2.0f}, {1.0f, -0.7f}};
	for(const Case& c : cases) {
		camera.setRotation(c.pitch, c.yaw, 0);
		expectOrthonormal(camera.rotation());
		const vec3 looking(std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch), std::cos(c.yaw) * std::cos(c.pitch));
		expectNear(looking * -1.f, camera.getDirection());
		EXPECT_NEAR(0, column(camera.rotation(), 0).y, 1e-6f) << "no roll keeps the right axis level";
	}

	// Rolling turns right and up about the back axis
	camera.lookAt(vec3(0, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0));
	camera.rotate(2, PI / 2);
	expectNear(vec3(0, 1, 0), column(camera.rotation(), 0));
	expectNear(vec3(-1, 0, 0), column(camera.rotation(), 1));
	expectNear(vec3(0, 0, 1), column(camera.rotation(), 2));
	// Looking along +z, a quarter roll turns the right axis (-x) up
	camera.setRotation(0, 0, PI / 2);
	expectNear(vec3(0, 1, 0), column(camera.rotation(), 0));
	expectNear(vec3(1, 0, 0), column(camera.rotation(), 1));
	expectNear(vec3(0, 0, -1), camera.getDirection());

	// Pitch and yaw about the camera's own axes; an unknown axis changes nothing
	camera.lookAt(vec3(0, 0, 0), vec3(0, 0, -1), vec3(0, 1, 0));
	camera.rotate(0, PI / 2);
	expectNear(vec3(0, 0, -1), column(camera.rotation(), 1));
	expectNear(vec3(0, 1, 0), camera.getDirection());
	expectNear(vec3(1, 0, 0), column(camera.rotation(), 0));
	camera.rotate(1, 0.4f);
	expectOrthonormal(camera.rotation());
	const Matrix before = camera.rotation();
	camera.rotate(3, 1);
	camera.rotate(-1, 1);
	expectMatrixNear(before, camera.rotation(), 0);
}

TEST(CameraWindow, ProjectUnprojectAndRays) {
	// An orthographic camera divides by its own w of 1
	const Camera defaults;
	expectNear(vec3(75, 50, 0.25f), defaults.project(vec3(0.5f, 0, -0.5f), Point(100, 100)), 1e-5f);
	expectNear(vec3(50, 50, 0.5f), defaults.project(vec3(0, 0, 0), Point(100, 100)), 1e-5f);

	Camera camera(90, 1.25f, 0.1f, 200);
	const Point screen(1280, 1024);
	const Ray centre = camera.getRay(Point(640, 512), screen);
	expectNear(vec3(0, 0, -1), centre.direction, 1e-5f);
	EXPECT_TRUE(centre.origin == vec3(0, 0, 0));

	// Moved and turned: rays through pixels pass the points that project there
	camera.lookAt(vec3(3, 4, 10), vec3(0, 1, 0), vec3(0, 1, 0));
	const Point pixels[] = {Point(640, 512), Point(0, 0), Point(1279, 1023), Point(100, 900)};
	for(const Point& pixel : pixels) {
		SCOPED_TRACE(std::to_string(pixel.x) + "," + std::to_string(pixel.y));
		const Ray ray = camera.getRay(pixel, screen);
		EXPECT_NEAR(1, ray.direction.length(), 1e-5f);
		EXPECT_TRUE(ray.origin == vec3(3, 4, 10));
		const vec3 window = camera.project(ray.point(25), screen);
		EXPECT_NEAR(pixel.x, window.x, 0.01f);
		EXPECT_NEAR(pixel.y, window.y, 0.01f);
		// Depth 0 is the near plane
		const vec3 nearPoint = camera.unproject(vec3(pixel.x, pixel.y, 0), screen);
		EXPECT_NEAR(0.1f, -(camera.getViewMatrix() * nearPoint).z, 1e-4f);
		expectNear(vec3(pixel.x, pixel.y, 0), camera.project(nearPoint, screen), 0.01f);
	}
	// The screen centre looks at the target
	const vec3 window = camera.project(vec3(0, 1, 0), screen);
	EXPECT_NEAR(640, window.x, 1e-3f);
	EXPECT_NEAR(512, window.y, 1e-3f);

	// A point at eye depth 0 cannot be projected
	EXPECT_TRUE(camera.project(vec3(3, 4, 10), screen) == vec3(0, 0, 0));
	const vec3 beside = vec3(3, 4, 10) + column(camera.getViewMatrix().transposed(), 0) * 5.f;
	EXPECT_TRUE(camera.project(beside, screen) == vec3(0, 0, 0)) << "a point beside the eye";

	// Orthographic picking: the game's y-up pixel camera
	Camera pixelsCamera(800, 600);
	pixelsCamera.setPosition(vec3(0, 0, 0.5f));
	const vec3 under = pixelsCamera.unproject(vec3(200, 150, 0.5f), Point(800, 600));
	expectNear(vec3(200, 150, 0.5f), under, 1e-3f);
}

TEST(CameraFrustum, PlanesAndVisibilityMasks) {
	Camera camera(90, 1.25f, 0.1f, 200);
	// Before update the planes are zero: every point passes, every box fails
	EXPECT_EQ(1, camera.testPoint(vec3(0, 0, 1000), 126));
	BoundingBox box;
	box.min = vec3(-1, -1, -11);
	box.max = vec3(1, 1, -9);
	EXPECT_EQ(0, camera.testBox(box, 126));

	camera.update();
	const Camera::Plane& nearPlane = camera.getPlane(4);
	expectNear(vec3(0, 0, -1), nearPlane.normal, 1e-6f);
	EXPECT_NEAR(-0.1f, nearPlane.distance, 1e-6f);
	for(int i = 0; i < 6; ++i) EXPECT_NEAR(1, camera.getPlanes()[i].normal.length(), 1e-6f) << i;
	expectNear(vec3(0, 0, 1), camera.getPlane(5).normal, 1e-6f);
	EXPECT_NEAR(200, camera.getPlane(5).distance, 0.01f); // row 3 - row 2 cancels digits

	struct Case {
		const char* what;
		vec3 centre;
		float radius;
		int mask;
		int sphere;
	};
	const Case cases[] = {
	    {"crossing only the near plane", vec3(0, 0, -0.15f), 0.1f, 126, 32},
	    {"wholly inside", vec3(0, 0, -50), 1, 126, 1},
	    {"behind the camera", vec3(0, 0, 5), 1, 126, 0},
	    {"beyond the far plane", vec3(0, 0, -300), 10, 126, 0},
	    {"crossing left and near", vec3(-0.2f, 0, -0.15f), 0.1f, 126, 2 | 32},
	    {"left of the view", vec3(-100, 0, -10), 1, 126, 0},
	    {"crossing the top plane", vec3(0, 10, -10), 1, 126, 16},
	    {"only the unmasked planes are tested", vec3(0, 0, -300), 10, 2 | 4, 1},
	    {"mask 0 stays 0", vec3(0, 0, -50), 1, 0, 0},
	    {"mask 1 stays 1", vec3(0, 0, 5), 1, 1, 1},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.sphere, camera.testSphere(c.centre, c.radius, c.mask));
		BoundingBox cube;
		cube.min = c.centre - vec3(c.radius * 0.5f);
		cube.max = c.centre + vec3(c.radius * 0.5f);
		// A cube inside the sphere can only be culled where the sphere was
		const int boxMask = camera.testBox(cube, c.mask);
		if(c.sphere == 1) {
			EXPECT_EQ(1, boxMask);
		}
	}
	EXPECT_EQ(0, camera.testPoint(vec3(0, 0, 1), 0));
	EXPECT_EQ(1, camera.testPoint(vec3(0, 0, 1), 1));

	// A box that straddles the near plane keeps that plane's bit; a nested test goes on from it
	box.min = vec3(-0.01f, -0.01f, -0.5f);
	box.max = vec3(0.01f, 0.01f, -0.05f);
	const int straddling = camera.testBox(box, 126);
	EXPECT_EQ(32, straddling);
	EXPECT_EQ(0, camera.testPoint(vec3(0, 0, 0.2f), straddling));
	EXPECT_EQ(1, camera.testPoint(vec3(0, 0, -0.2f), straddling));

	// Exactly on a plane: inside for a point, outside for a box touching it with its positive corner
	Camera unit;
	unit.update(); // identity projection: the box -1..1
	EXPECT_EQ(1, unit.testPoint(vec3(-1, 0, 0), 126));
	EXPECT_EQ(0, unit.testPoint(vec3(-1.001f, 0, 0), 126));
	box.min = vec3(-3, -0.5f, -0.5f);
	box.max = vec3(-1, 0.5f, 0.5f);
	EXPECT_EQ(0, unit.testBox(box, 126));
	box.max.x = -0.9f;
	EXPECT_EQ(2, unit.testBox(box, 126));
	// A sphere touching from outside is out; one touching from inside is wholly in
	EXPECT_EQ(0, unit.testSphere(vec3(-1.5f, 0, 0), 0.5f, 126));
	EXPECT_EQ(1, unit.testSphere(vec3(-0.5f, 0, 0), 0.5f, 126));

	// Planes follow the camera's placement only on update
	camera.setPosition(vec3(0, 0, 100));
	EXPECT_EQ(0, camera.testSphere(vec3(0, 0, 5), 1, 126));
	camera.update();
	EXPECT_EQ(1, camera.testSphere(vec3(0, 0, 5), 1, 126));
}
