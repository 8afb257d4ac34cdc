// Fractal noise for world generation: gradient noise in one to three dimensions and a
// fractional Brownian motion sum over another noise source.
// Every random number is drawn from the constructing thread's base::rand while the objects are
// built, in a fixed order, so a seeded generator always gives the same noise. Evaluation only
// reads, so any number of threads may evaluate one object at once.
#pragma once

#include <atomic>
#include <mutex>

template <typename T> class Fractal {
public:
	Fractal() {}
	virtual ~Fractal() {}
	virtual T evaluate(const T* point, unsigned dims) const = 0;
};

template <typename T> class Perlin : public Fractal<T> {
public:
	// Draws the permutation, then the 2-D gradient table
	Perlin();
	~Perlin() override;
	Perlin(const Perlin&) = delete;
	Perlin& operator=(const Perlin&) = delete;

	// Noise of 1, 2 or 3 dimensions at point; 0 for any other dims
	T evaluate(const T* point, unsigned dims) const override;
	// Builds the gradient table of dims (1 to 3) unless it exists; draws random numbers
	void initGradients(int dims);

	const int* getPermutation() const { return m_permutation; }
	// Table of 256 gradients of dims components each, null until built
	const T* getGradients(int dims) const { return dims >= 1 && dims <= 3 ? m_gradients[dims - 1].load() : nullptr; }

	static T lerp(T a, T b, T t) { return (b - a) * t + a; }
	static T fade(T t) { return (T(3) - T(2) * t) * t * t; }

private:
	T noise1(const T* p) const;
	T noise2(const T* p) const;
	T noise3(const T* p) const;
	// The 1-D and 3-D tables are built on first use; this makes that first use safe for an
	// object that is already shared between threads
	const T* lazyGradients(int dims) const;

	mutable std::atomic<T*> m_gradients[3];
	int m_permutation[256];
	mutable std::mutex m_gradientLock;
};

template <typename T> class FBM : public Fractal<T> {
public:
	// source is not owned; octaves may have a fraction, which weights one extra octave
	FBM(Fractal<T>* source, T H, T lacunarity, T octaves);
	~FBM() override;
	FBM(const FBM&) = delete;
	FBM& operator=(const FBM&) = delete;

	T evaluate(const T* point, unsigned dims) const override;
	const T* getWeights() const { return m_weights; }

private:
	Fractal<T>* m_source;
	T m_H;
	T m_lacunarity;
	T m_octaves;
	T* m_weights;
};

// values becomes a random permutation of 0..n-1 (one base::rand call per entry)
void shufflePermutation(int* values, int n);
// count gradients of dims components in [lo, hi]; normalised to unit length when dims > 1
void randomGradients(float* out, int count, int dims, float lo, float hi);
float randomRange(float lo, float hi);
// Replaces *out with count weights: weight k = lacunarity^(-H k)
void fbmWeights(float** out, int count, float H, float lacunarity);
