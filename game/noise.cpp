/*
 * Builds gradient noise from a shuffled 256-entry permutation and per-dimension gradient tables,
 * and sums octaves of any Fractal source into fractional Brownian motion. A Perlin object draws
 * its permutation and 2-D table when constructed; the 1-D and 3-D tables are built on first use
 * under a lock and published with release/acquire ordering. Each coordinate splits into a cell
 * wrapped to 0..255 and a fraction. Hashed corners then pick gradients whose dot products with the
 * offsets are blended by the fade curve. FBM precomputes one weight per whole octave plus one for
 * a fractional octave, and scales the point by the lacunarity between octaves.
 */
#include "game/noise.h"

#include "base/src/random.h"

#include <cmath>
#include <cstring>

void shufflePermutation(int* values, int n) {
	for(int i = 0; i < n; ++i) values[i] = i;
	// Each entry i is swapped with an entry from anywhere in the table, so exactly n base::rand
	// calls happen.
	for(int i = 0; i < n; ++i) {
		const int j = base::rand() % n;
		const int t = values[i];
		values[i] = values[j];
		values[j] = t;
	}
}

// Scales base::rand() by 1/32767: with lo -1 and hi 1, a draw of 0 maps to -1 and 32767 maps to 1.
float randomRange(float lo, float hi) { return (hi - lo) * (base::rand() / 32767.0f) + lo; }

// out holds count·dims floats, with gradient i at out[i·dims]. 1-D gradients stay plain slopes in
// [lo, hi].
void randomGradients(float* out, int count, int dims, float lo, float hi) {
	for(int i = 0; i < count; ++i) {
		float* g = out + i * dims;
		for(int k = 0; k < dims; ++k) g[k] = randomRange(lo, hi);
		if(dims > 1) {
			float sum = 0;
			for(int k = 0; k < dims; ++k) sum += g[k] * g[k];
			const float length = std::sqrt(sum);
			// A zero vector cannot come out of randomRange(-1, 1), whose values skip 0
			if(length > 0)
				for(int k = 0; k < dims; ++k) g[k] /= length;
		}
	}
}

void fbmWeights(float** out, int count, float H, float lacunarity) {
	// The previous table is freed first. At least one entry is allocated, so a zero count still
	// gives a usable pointer.
	delete[] * out;
	*out = new float[count > 0 ? count : 1];
	// f is lacunarity^k, so with H = 1 and lacunarity 2 the weights are 1, 0.5, 0.25.
	float f = 1;
	for(int k = 0; k < count; ++k) {
		(*out)[k] = std::pow(f, -H);
		f *= lacunarity;
	}
}

// ------------------------------------------------------------------------------------------

namespace {
// Cell and fraction of one coordinate
struct Axis {
	int b0, b1;
	float r0, r1;
};

inline Axis axis(float c) {
	const float f = std::floor(c);
	// Coordinates far outside the int range would make the cast undefined; the noise wraps
	// every 256 units anyway, so such points just land somewhere in the table
	const int i = (f > -2e9f && f < 2e9f) ? (int)f : 0;
	Axis a;
	// & 255 wraps negative cells as well: c = -0.25 gives i = -1, b0 = 255, b1 = 0, r0 = 0.75, r1
	// = -0.25.
	a.b0 = i & 255;
	a.b1 = (a.b0 + 1) & 255;
	a.r0 = c - (float)i;
	a.r1 = a.r0 - 1;
	return a;
}
} // namespace

template <typename T> Perlin<T>::Perlin() {
	for(int i = 0; i < 3; ++i) m_gradients[i] = nullptr;
	// The permutation's 256 draws come before the 2-D table's 512. This fixed order is what lets a
	// seeded generator repeat the same noise.
	shufflePermutation(m_permutation, 256);
	initGradients(2);
}

template <typename T> Perlin<T>::~Perlin() {
	for(int i = 0; i < 3; ++i) delete[] m_gradients[i].load();
}

template <typename T> void Perlin<T>::initGradients(int dims) {
	if(dims < 1 || dims > 3) return;
	std::lock_guard<std::mutex> lock(m_gradientLock);
	// Checked again under the lock, so two threads racing in through lazyGradients build the table
	// only once. The release store makes the filled contents visible to any reader that loads with
	// acquire.
	if(m_gradients[dims - 1].load()) return;
	float* table = new float[256 * dims];
	randomGradients(table, 256, dims, -1, 1);
	m_gradients[dims - 1].store(table, std::memory_order_release);
}

template <typename T> const T* Perlin<T>::lazyGradients(int dims) const {
	const float* table = m_gradients[dims - 1].load(std::memory_order_acquire);
	if(!table) {
		// Building the table is a one-time cache fill, which is why a const evaluation may cast
		// away const here.
		const_cast<Perlin<T>*>(this)->initGradients(dims);
		table = m_gradients[dims - 1].load(std::memory_order_acquire);
	}
	return table;
}

template <typename T> T Perlin<T>::noise1(const T* p) const {
	const float* g = lazyGradients(1);
	const Axis x = axis(p[0]);
	// fade is 3t² − 2t³, whose slope is zero at both cell edges, so neighbouring cells join
	// smoothly.
	const float s = fade(x.r0);
	return lerp(x.r0 * g[m_permutation[x.b0]], x.r1 * g[m_permutation[x.b1]], s);
}

template <typename T> T Perlin<T>::noise2(const T* p) const {
	const float* g = lazyGradients(2);
	const Axis x = axis(p[0]);
	const Axis y = axis(p[1]);
	const int i = m_permutation[x.b0];
	const int j = m_permutation[x.b1];
	// The corner hash chains through the permutation: the x cell is looked up first, then the y
	// cell is added and wrapped.
	const int b00 = m_permutation[(y.b0 + i) & 255];
	const int b10 = m_permutation[(y.b0 + j) & 255];
	const int b01 = m_permutation[(y.b1 + i) & 255];
	const int b11 = m_permutation[(y.b1 + j) & 255];
	const float sx = fade(x.r0);
	const float sy = fade(y.r0);
	const float* q;
	q = g + b00 * 2;
	const float u0 = q[0] * x.r0 + q[1] * y.r0;
	q = g + b10 * 2;
	const float v0 = q[0] * x.r1 + q[1] * y.r0;
	const float a = lerp(u0, v0, sx);
	q = g + b01 * 2;
	const float u1 = q[0] * x.r0 + q[1] * y.r1;
	q = g + b11 * 2;
	const float v1 = q[0] * x.r1 + q[1] * y.r1;
	const float b = lerp(u1, v1, sx);
	return lerp(a, b, sy);
}

template <typename T> T Perlin<T>::noise3(const T* p) const {
	const float* g = lazyGradients(3);
	const Axis x = axis(p[0]);
	const Axis y = axis(p[1]);
	const Axis z = axis(p[2]);
	const int i = m_permutation[x.b0];
	const int j = m_permutation[x.b1];
	const int b00 = m_permutation[(y.b0 + i) & 255];
	const int b10 = m_permutation[(y.b0 + j) & 255];
	const int b01 = m_permutation[(y.b1 + i) & 255];
	const int b11 = m_permutation[(y.b1 + j) & 255];
	const float sx = fade(x.r0);
	const float sy = fade(y.r0);
	const float sz = fade(z.r0);
	auto dot = [g](int hash, int bz, float rx, float ry, float rz) {
		// The z cell is added to the 2-D corner hash and indexes the gradient table directly,
		// without another permutation step.
		const float* q = g + ((hash + bz) & 255) * 3;
		return q[0] * rx + q[1] * ry + q[2] * rz;
	};
	auto layer = [&](int bz, float rz) {
		const float a = lerp(dot(b00, bz, x.r0, y.r0, rz), dot(b10, bz, x.r1, y.r0, rz), sx);
		const float b = lerp(dot(b01, bz, x.r0, y.r1, rz), dot(b11, bz, x.r1, y.r1, rz), sx);
		return lerp(a, b, sy);
	};
	const float c0 = layer(z.b0, z.r0);
	const float c1 = layer(z.b1, z.r1);
	return lerp(c0, c1, sz);
}

template <typename T> T Perlin<T>::evaluate(const T* p, unsigned dims) const {
	switch(dims) {
		case 1:
			return noise1(p);
		case 2:
			return noise2(p);
		case 3:
			return noise3(p);
		default:
			return 0;
	}
}

// ------------------------------------------------------------------------------------------

template <typename T>
FBM<T>::FBM(Fractal<T>* source, T H, T lacunarity, T octaves)
    : m_source(source), m_H(H), m_lacunarity(lacunarity), m_octaves(octaves), m_weights(nullptr) {
	// Octaves are clamped to 0..64. The weight table gets one entry past the whole octaves, so 3.5
	// octaves give 4 weights.
	if(!(m_octaves >= 0)) m_octaves = 0; // also refuses NaN
	if(m_octaves > 64) m_octaves = 64;
	fbmWeights(&m_weights, (int)m_octaves + 1, H, lacunarity);
}

template <typename T> FBM<T>::~FBM() { delete[] m_weights; }

template <typename T> T FBM<T>::evaluate(const T* p, unsigned dims) const {
	// Zero octaves return 0 here, before any division by m_octaves.
	if(!m_source || m_octaves <= 0) return 0;
	float point[3] = {0, 0, 0};
	// The coordinates are copied so the lacunarity scaling never changes the caller's point.
	for(unsigned k = 0; k < dims && k < 3; ++k) point[k] = p[k];
	// Only the full octaves run in the loop: the weight table has one entry beyond them, for
	// the fractional octave
	const int full = (int)m_octaves;
	float sum = 0;
	int i = 0;
	for(; i < full; ++i) {
		sum += m_source->evaluate(point, dims) * m_weights[i];
		for(int k = 0; k < 3; ++k) point[k] *= m_lacunarity;
	}
	const float frac = m_octaves - (float)full;
	// With 3.5 octaves, octaves 0 to 2 run in full, and the fourth adds weight 3 times half its
	// value. The sum is then divided by 3.5.
	if(frac != 0) sum += m_weights[i] * (m_source->evaluate(point, dims) * frac);
	return sum / m_octaves;
}

// Explicit instantiation: only the float versions are compiled from this file.
template class Perlin<float>;
template class FBM<float>;
