/*
 * Checks that DebugGeometry turns each primitive into pairs of line vertices held as pending data,
 * and that boxes, circles and axes land at the expected points and in the expected colours. Each
 * test builds its own DebugGeometry with a null manager, adds shapes, then reads them back through
 * getPending and getPendingCount. The helpers flatten the pending positions and compare vectors
 * within a small tolerance. Creating a PER_FRAME geometry without a manager logs an error, which
 * LogCapture either collects for checking or keeps quiet.
 */
#include "src/scene/debuggeometry.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

using testing_log::contains;
using testing_log::LogCapture;

namespace {

// Copies only the first getPendingCount entries, so any spare room in the pending array is
// ignored.
std::vector<vec3> positions(const DebugGeometry& g) {
	std::vector<vec3> out;
	for(size_t i = 0; i < g.getPendingCount(); ++i) out.push_back(g.getPending()[i].position);
	return out;
}

// Component-wise comparison with an absolute tolerance of 1e-5, loose enough for the float sums
// and trigonometry of the shapes below.
bool near(const vec3& a, const vec3& b) {
	return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

TEST(DebugGeometry, PrimitivesAppendLinePairs) {
	const vec3 strip[3] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0)};
	// Each case gives the expected vertex count at two per segment: a strip of 3 points has 2
	// segments and so 4 vertices, a box has 12 edges and so 24, a 4-segment circle gives 8, and
	// strips of 0 or 1 point give none.
	struct Case {
		const char* what;
		std::function<void(DebugGeometry&)> add;
		size_t vertices;
	} cases[] = {
	    {"line", [](DebugGeometry& g) { g.addLine(vec3(0, 0, 0), vec3(1, 2, 3), 0xffffff); }, 2},
	    {"line by offset", [](DebugGeometry& g) { g.addLineOffset(vec3(1, 1, 1), vec3(0, 0, 1), 0xffffff); }, 2},
	    {"strip of 0", [&](DebugGeometry& g) { g.addLineStrip(0, strip, 0); }, 0},
	    {"strip of 1", [&](DebugGeometry& g) { g.addLineStrip(1, strip, 0); }, 0},
	    {"strip of 3", [&](DebugGeometry& g) { g.addLineStrip(3, strip, 0); }, 4},
	    {"lines of 3 leave the odd point out", [&](DebugGeometry& g) { g.addLines(3, strip, 0); }, 2},
	    {"arrow", [](DebugGeometry& g) { g.addArrow(vec3(0, 0, 0), vec3(0, 1, 0), 0); }, 10},
	    {"cross", [](DebugGeometry& g) { g.addCross(vec3(0, 0, 0), 1.f, 0); }, 6},
	    {"axes", [](DebugGeometry& g) { g.addAxes(Matrix(), 1.f); }, 6},
	    {"circle of 4", [](DebugGeometry& g) { g.addCircle(vec3(), vec3(0, 0, 1), 1.f, 4, 0); }, 8},
	    {"circle of 0", [](DebugGeometry& g) { g.addCircle(vec3(), vec3(0, 0, 1), 1.f, 0, 0); }, 0},
	    {"box", [](DebugGeometry& g) { g.addBox(vec3(1, 1, 1), vec3(5, 5, 5), 0); }, 24},
	};
	// Keeps any log output from the shapes out of the test output.
	LogCapture quiet;
	for(const Case& k : cases) {
		// A new KEPT geometry for each case, so the counts of earlier cases never add up.
		DebugGeometry g(nullptr, DebugGeometry::KEPT);
		k.add(g);
		EXPECT_EQ(k.vertices, g.getPendingCount()) << k.what;
	}
}

TEST(DebugGeometry, ShapesLandOnTheirCorners) {
	LogCapture capture;
	// With a null manager a PER_FRAME geometry logs the error checked next, yet it still accepts
	// shapes.
	DebugGeometry g(nullptr, DebugGeometry::PER_FRAME);
	EXPECT_TRUE(contains(capture.text(), "Debug Error: DebugGeometryManager does not exist\n"));

	// A box around p: every vertex is a corner p +- 1, and each of the 8 corners is used 3 times
	const vec3 p(5, -2, 3);
	g.addBox(vec3(1, 1, 1), p, 0x102030);
	vec3 corners[8];
	// The box has half-size 1 around p = (5,-2,3): corner 0 is p - (1,1,1) = (4,-3,2), corner 1
	// flips x to 6, and corner 7 is p + (1,1,1) = (6,-1,4).
	getBoxCorners(p, vec3(1, 1, 1), corners);
	EXPECT_TRUE(near(vec3(4, -3, 2), corners[0]));
	EXPECT_TRUE(near(vec3(6, -3, 2), corners[1]));
	EXPECT_TRUE(near(vec3(6, -1, 4), corners[7]));
	// 12 edges with 2 ends each make 24 vertices over 8 corners, so each corner appears 3 times,
	// once for each edge that meets there.
	for(const vec3& c : corners) {
		int uses = 0;
		for(const vec3& v : positions(g)) uses += near(v, c);
		EXPECT_EQ(3, uses);
	}
	// The colour 0x102030 splits into bytes with the high byte first: red 0x10, green 0x20, blue
	// 0x30.
	EXPECT_EQ(0x10, g.getPending()[0].colour[0]);
	EXPECT_EQ(0x20, g.getPending()[0].colour[1]);
	EXPECT_EQ(0x30, g.getPending()[0].colour[2]);

	// A four-segment circle is a square through centre +- r and centre +- q
	DebugGeometry circle(nullptr, DebugGeometry::KEPT);
	const vec3 centre(1, 1, 0);
	circle.addCircle(centre, vec3(0, 0, 1), 2.f, 4, 0);
	const std::vector<vec3> v = positions(circle);
	ASSERT_EQ(8u, v.size());
	// The end of each segment must equal the start of the next one.
	for(size_t i = 0; i + 2 < v.size(); i += 2) EXPECT_TRUE(near(v[i + 1], v[i + 2])) << "segments join at " << i;
	EXPECT_TRUE(near(v[0], v[7])) << "the circle closes";
	// Only segment starts are measured, since every end is the start of the next segment by the
	// check above.
	for(size_t i = 0; i < v.size(); i += 2) EXPECT_NEAR(2.f, (v[i] - centre).length(), 1e-4f);
	// Four segments are quarter turns, so the offsets of the first two starts from the centre are
	// perpendicular and their dot product is zero.
	EXPECT_NEAR(0.f, (v[0] - centre).dot(v[2] - centre), 1e-4f) << "a quarter turn per segment";

	// Axes use red, green and blue from the matrix's origin
	DebugGeometry axes(nullptr, DebugGeometry::KEPT);
	Matrix m;
	m.setTranslation(vec3(0, 0, 7));
	axes.addAxes(m, 2.f);
	const int colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
	for(int a = 0; a < 3; ++a) {
		// Each axis starts at the matrix translation (0,0,7); index a*2 is the start of axis a and
		// a*2+1 its end, which carries the colour checked here.
		EXPECT_TRUE(near(vec3(0, 0, 7), axes.getPending()[a * 2].position));
		for(int c = 0; c < 3; ++c) EXPECT_EQ(colours[a][c], axes.getPending()[a * 2 + 1].colour[c]) << a << c;
	}
	// Vertex 3 ends the green axis: the origin plus length 2 along y gives (0,2,7).
	EXPECT_TRUE(near(vec3(0, 2, 7), axes.getPending()[3].position));
}

} // namespace
