// The camera's fixed-function operations reproduce its own projection and view matrices.
#include "base/src/camera.h"
#include "base/src/opengl.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>

namespace {
// Reads a fixed-function matrix into a Matrix. glGetFloatv fills all 16 floats in column-major
// order, and the test compares them element by element with the camera's own matrices, so both
// must use the same layout.
Matrix readMatrix(GLenum which) {
	Matrix m;
	glGetFloatv(which, m.m);
	return m;
}

void expectMatrixNear(const Matrix& expected, const Matrix& actual) {
	for(int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], 1e-4f) << "element " << i;
}
} // namespace

TEST(CameraGL, ApplyReproducesProjectionAndView) {
	GL_TEST_REQUIRE_CONTEXT();
	base::Camera camera(70, 1.5f, 0.5f, 100);
	camera.lookAt(vec3(3, -2, 7), vec3(0, 1, -4), vec3(0, 1, 0));
	camera.rotate(2, 0.3f);

	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glTranslatef(5, 5, 5); // loading must replace what was there
	camera.applyProjection();
	expectMatrixNear(camera.getProjection(), readMatrix(GL_PROJECTION_MATRIX));

	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	// Rotation is applied before translation. Each call multiplies onto the current matrix, so
	// this order gives rotation times translation, which must equal getViewMatrix.
	camera.applyRotation();
	camera.applyTranslation();
	expectMatrixNear(camera.getViewMatrix(), readMatrix(GL_MODELVIEW_MATRIX));

	// Rotation and translation multiply onto the current matrix
	const Matrix model = Matrix().setTranslation(vec3(1, 2, 3));
	glLoadMatrixf(model);
	camera.applyRotation();
	camera.applyTranslation();
	expectMatrixNear(model * camera.getViewMatrix(), readMatrix(GL_MODELVIEW_MATRIX));

	// Puts both matrix stacks back to identity so later GL tests start clean, then checks that
	// none of the calls above raised a GL error.
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	EXPECT_FALSE(GL_CHECK_ERROR());
}
