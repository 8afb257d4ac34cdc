/*
 * Tests the noise sources in game/noise.h. Perlin tables are seeded through base::srand, so each
 * test seeds first and then builds a Perlin. The tests cover the permutation and gradient tables,
 * raw Perlin values, fractal (FBM) sums over a source and the random helpers. Linear is a
 * predictable Fractal source, so FBM sums can be worked out by hand.
 */
#include "game/noise.h"

#include "base/src/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Holds copies of a Perlin's permutation (256 ints) and two-dimensional gradients (256 x, y pairs,
// 512 floats).
struct Tables {
	std::vector<int> permutation;
	std::vector<float> gradients;
};

Tables tablesFor(unsigned seed) {
	// Seeding before construction fixes the tables, so two calls with one seed yield equal Tables.
	base::srand(seed);
	Perlin<float> perlin;
	Tables t;
	t.permutation.assign(perlin.getPermutation(), perlin.getPermutation() + 256);
	t.gradients.assign(perlin.getGradients(2), perlin.getGradients(2) + 512);
	return t;
}

// A source whose value is easy to follow: x + 2y + 3z
class Linear : public Fractal<float> {
public:
	float evaluate(const float* p, unsigned dims) const override {
		float sum = 0;
		// At the point (1, 1) with two dimensions this gives 1 + 2 = 3.
		for(unsigned k = 0; k < dims; ++k) sum += (k + 1) * p[k];
		return sum;
	}
};
} // namespace

TEST(Noise, TablesFollowTheSeed) {
	for(unsigned seed : {1u, 7u, 123456u}) {
		const Tables a = tablesFor(seed), b = tablesFor(seed);
		EXPECT_EQ(a.permutation, b.permutation);
		EXPECT_EQ(a.gradients, b.gradients);
		std::vector<int> sorted = a.permutation;
		std::sort(sorted.begin(), sorted.end());
		// After sorting, the table must be exactly 0..255: each value appears once.
		for(int i = 0; i < 256; ++i) ASSERT_EQ(sorted[i], i) << "seed " << seed;
		for(int g = 0; g < 256; ++g) {
			const float x = a.gradients[g * 2], y = a.gradients[g * 2 + 1];
			// Every 2D gradient is a unit vector.
			EXPECT_NEAR(x * x + y * y, 1.0f, 1e-5f);
		}
	}
	EXPECT_NE(tablesFor(1).permutation, tablesFor(2).permutation);
	EXPECT_NE(tablesFor(1).gradients, tablesFor(2).gradients);
}

TEST(Noise, PerlinValues) {
	base::srand(42);
	Perlin<float> perlin;
	// Gradients for one and three dimensions are absent until a call in that dimension builds
	// them.
	EXPECT_EQ(perlin.getGradients(1), nullptr);
	EXPECT_EQ(perlin.getGradients(3), nullptr);
	const float points[][3] = {{0, 0, 0}, {3, -7, 12}, {255, 256, -1}};
	for(const auto& p : points) {
		// Integer lattice points give 0 in one, two and three dimensions.
		EXPECT_EQ(perlin.evaluate(p, 1), 0.0f);
		EXPECT_EQ(perlin.evaluate(p, 2), 0.0f);
		EXPECT_EQ(perlin.evaluate(p, 3), 0.0f);
	}
	const float p[3] = {0.3f, 0.6f, 0.9f};
	// Four and zero dimensions give 0, even off the lattice.
	EXPECT_EQ(perlin.evaluate(p, 4), 0.0f);
	EXPECT_EQ(perlin.evaluate(p, 0), 0.0f);
	EXPECT_NE(perlin.evaluate(p, 1), 0.0f);
	EXPECT_NE(perlin.evaluate(p, 3), 0.0f);
	EXPECT_NE(perlin.getGradients(1), nullptr); // built on first use
	EXPECT_NE(perlin.getGradients(3), nullptr);

	// At a cell's centre every corner weighs the same: the mean of the four corner gradients
	// dotted with the offsets to the point, each corner found through the permutation
	const int* perm = perlin.getPermutation();
	const float* g = perlin.getGradients(2);
	const int bx = 5, by = 9;
	auto corner = [&](int cx, int cy, float rx, float ry) {
		// Same hashing as the table lookup: x picks a permutation entry, y is added and wrapped to
		// 0..255 before a second lookup.
		const int hash = perm[(perm[cx & 255] + cy) & 255];
		return g[hash * 2] * rx + g[hash * 2 + 1] * ry;
	};
	const float centre[2] = {bx + 0.5f, by + 0.5f};
	const float expected = (corner(bx, by, 0.5f, 0.5f) + corner(bx + 1, by, -0.5f, 0.5f) +
	                        corner(bx, by + 1, 0.5f, -0.5f) + corner(bx + 1, by + 1, -0.5f, -0.5f)) /
	                       4;
	EXPECT_NEAR(perlin.evaluate(centre, 2), expected, 1e-6f);

	// The noise repeats every 256 units and stays within the gradients' reach
	for(float x = -3.1f; x < 3; x += 0.37f) {
		const float a[2] = {x, 1.7f}, b[2] = {x + 256, 1.7f};
		// A shift of 256 along x gives the same value within 1e-4, and every value stays within
		// [-1, 1].
		EXPECT_NEAR(perlin.evaluate(a, 2), perlin.evaluate(b, 2), 1e-4f);
		EXPECT_LE(std::fabs(perlin.evaluate(a, 2)), 1.0f);
	}
}

TEST(Noise, FractalSum) {
	float* weights = nullptr;
	fbmWeights(&weights, 6, 0.76f, 0.6f);
	// Each weight is the previous one times 1.4744, which is 0.6 raised to -0.76.
	const float expected[6] = {1.0f, 1.4744f, 2.1738f, 3.2049f, 4.7252f, 6.9667f};
	for(int i = 0; i < 6; ++i) EXPECT_NEAR(weights[i], expected[i], 1e-4f);
	delete[] weights;

	Linear source;
	struct Case {
		float octaves;
		// Octave k scales the point by 0.6^k, so Linear yields 3, 1.8, 1.08, 0.648, 0.3888.
		float expected; // at the point (1, 1): octave k samples 3 * 0.6^k
	} cases[] = {
	    {5.0f, (3 * 1 + 1.8f * 1.4744f + 1.08f * 2.1738f + 0.648f * 3.2049f + 0.3888f * 4.7252f) / 5},
	    {2.5f, (3 * 1 + 1.8f * 1.4744f + 0.5f * 1.08f * 2.1738f) / 2.5f},
	    {1.0f, 3.0f},
	    {0.0f, 0.0f},
	};
	for(const Case& c : cases) {
		FBM<float> fbm(&source, 0.76f, 0.6f, c.octaves);
		const float p[2] = {1, 1};
		EXPECT_NEAR(fbm.evaluate(p, 2), c.expected, 1e-3f) << c.octaves << " octaves";
	}

	base::srand(3);
	Perlin<float> perlin;
	FBM<float> fbm(&perlin, 0.76f, 0.6f, 5.0f);
	const float origin[2] = {0, 0}, p[2] = {12.3f, 45.6f};
	// The origin scaled by any octave stays a lattice point, so every octave adds 0.
	EXPECT_EQ(fbm.evaluate(origin, 2), 0.0f);
	EXPECT_EQ(fbm.evaluate(p, 2), fbm.evaluate(p, 2));
	EXPECT_NE(fbm.evaluate(p, 2), 0.0f);
}

TEST(Noise, RandomHelpers) {
	base::srand(5);
	float lo = 1, hi = -1;
	for(int i = 0; i < 2000; ++i) {
		// Over 2000 draws the values must stay in [-1, 1] yet come within 0.01 of both ends.
		const float v = randomRange(-1, 1);
		lo = std::min(lo, v), hi = std::max(hi, v);
	}
	EXPECT_GE(lo, -1.0f);
	EXPECT_LE(hi, 1.0f);
	EXPECT_LT(lo, -0.99f);
	EXPECT_GT(hi, 0.99f);

	float one[64], three[64 * 3];
	randomGradients(one, 64, 1, -1, 1);
	randomGradients(three, 64, 3, -1, 1);
	bool shortOne = false;
	for(int i = 0; i < 64; ++i) {
		shortOne |= std::fabs(one[i]) < 0.9f; // one-dimensional gradients are not normalised
		const float* g = three + i * 3;
		// Three-dimensional gradients are normalised to unit length.
		EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-5f);
	}
	// At least one 1D gradient below 0.9 in size shows no normalisation took place.
	EXPECT_TRUE(shortOne);
}
