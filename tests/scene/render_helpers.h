// Small pieces the offscreen render tests share: pixel checks and a rectangle mesh.
#pragma once

#include "base/src/framebuffer.h"
#include "src/model/hardwarebuffer.h"
#include "src/model/mesh.h"
#include "tests/support/gl_environment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>

namespace testing_scene {

struct Pixel {
	int x, y;
	int r, g, b;
};

// Each pixel of the target within 2 of its expected colour
inline void expectPixels(base::FrameBuffer* target, std::initializer_list<Pixel> pixels, const char* what) {
	target->bind();
	for(const Pixel& p : pixels) {
		unsigned char rgba[4];
		testing_gl::readPixel(p.x, p.y, rgba);
		EXPECT_LE(std::abs(rgba[0] - p.r), 2) << what << " at " << p.x << "," << p.y << " red " << (int)rgba[0];
		EXPECT_LE(std::abs(rgba[1] - p.g), 2) << what << " at " << p.x << "," << p.y << " green " << (int)rgba[1];
		EXPECT_LE(std::abs(rgba[2] - p.b), 2) << what << " at " << p.x << "," << p.y << " blue " << (int)rgba[2];
	}
}

// A rectangle of two triangles in the xy plane, with one reference held by the caller
inline base::bmodel::Mesh* makeRectangle(float x0, float y0, float x1, float y1) {
	const float v[18] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0};
	base::VertexBuffer* vb = new base::VertexBuffer();
	vb->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
	vb->copyData(v, 6, 12);
	vb->createBuffer();
	base::bmodel::Mesh* mesh = new base::bmodel::Mesh();
	mesh->setVertexBuffer(vb);
	mesh->calculateBounds();
	mesh->addRef();
	return mesh;
}

} // namespace testing_scene
