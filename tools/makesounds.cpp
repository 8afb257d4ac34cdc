// Writes the game's sounds as 16-bit PCM WAV files with the canonical 44-byte header.
// Usage: makesounds [sound directory] (default "data/sound"): music.wav (a calm loop that
// joins seamlessly), dig.wav (a pick striking rock), buy.wav (a purchase chime), click.wav and
// toggle.wav (GUI clicks).
// Peak levels are set here, not by the bank, because mixer volumes follow the options: the
// music stays under the effects, and the dig, heard from workers several units from the
// listener, starts loudest.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const double PI = 3.14159265358979323846;

struct Sound {
	int rate;
	std::vector<double> samples;

	Sound(int rate, double seconds) : rate(rate), samples((size_t)(rate * seconds + 0.5), 0.0) {}
	double seconds() const { return samples.size() / (double)rate; }

	// Adds a sample at time t; wrap folds anything past the end back to the start (loops)
	void add(double t, double value, bool wrap = false) {
		long i = lround(t * rate);
		const long n = (long)samples.size();
		if(wrap) i = ((i % n) + n) % n;
		if(i >= 0 && i < n) samples[(size_t)i] += value;
	}

	void normalise(double peak) {
		double top = 0;
		for(double s : samples) top = std::max(top, std::fabs(s));
		if(top > 0)
			for(double& s : samples) s *= peak / top;
	}

	bool write(const std::string& path) const {
		FILE* f = fopen(path.c_str(), "wb");
		if(!f) return false;
		const uint32_t dataBytes = (uint32_t)samples.size() * 2;
		auto u32 = [&](uint32_t v) {
			const unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
			                            (unsigned char)(v >> 24)};
			fwrite(b, 1, 4, f);
		};
		auto u16 = [&](uint16_t v) {
			const unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
			fwrite(b, 1, 2, f);
		};
		fwrite("RIFF", 1, 4, f);
		u32(36 + dataBytes);
		fwrite("WAVEfmt ", 1, 8, f);
		u32(16);
		u16(1); // PCM
		u16(1); // mono, so that sounds on workers are placed in the world
		u32((uint32_t)rate);
		u32((uint32_t)rate * 2);
		u16(2);
		u16(16);
		fwrite("data", 1, 4, f);
		u32(dataBytes);
		for(double s : samples) {
			const double clamped = std::max(-1.0, std::min(1.0, s));
			u16((uint16_t)(int16_t)lround(clamped * 32767));
		}
		return fclose(f) == 0;
	}
};

// A small deterministic noise source
struct Noise {
	uint32_t state;
	explicit Noise(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
	double next() {
		state = state * 1664525u + 1013904223u;
		return (state >> 8) / (double)(1u << 24) * 2 - 1;
	}
};

double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A soft plucked tone: a few harmonics, fast attack, exponential decay
void pluck(Sound& s, double start, int note, double length, double level, bool wrap) {
	const double f = midiFrequency(note);
	const int count = (int)(length * s.rate);
	for(int i = 0; i < count; ++i) {
		const double t = i / (double)s.rate;
		const double attack = std::min(1.0, t / 0.01);
		const double env = attack * std::exp(-t * 3.2 / length * 2.5);
		const double tone = std::sin(2 * PI * f * t) + 0.35 * std::sin(4 * PI * f * t) * std::exp(-t * 4) +
		                    0.12 * std::sin(6 * PI * f * t) * std::exp(-t * 7);
		s.add(start + t, level * env * tone, wrap);
	}
}

// A slow pad: detuned sines that swell in and out over the chord
void pad(Sound& s, double start, const std::vector<int>& notes, double length, double level, bool wrap) {
	const int count = (int)(length * s.rate);
	for(int i = 0; i < count; ++i) {
		const double t = i / (double)s.rate;
		const double env = std::sin(PI * t / length);
		double v = 0;
		for(int n : notes) {
			const double f = midiFrequency(n);
			v += std::sin(2 * PI * f * t) + std::sin(2 * PI * f * 1.003 * t + 1.0);
		}
		s.add(start + t, level * env * env * v / notes.size(), wrap);
	}
}

// Eight bars of four beats at 60 beats a minute over A minor, F, C and G; every note that rings
// past the end folds back over the start, so the loop has no seam
Sound music() {
	const int rate = 22050;
	const double beat = 1.0;
	const int bars = 8;
	Sound s(rate, bars * 4 * beat);
	const std::vector<std::vector<int>> chords = {{57, 60, 64}, {53, 57, 60}, {48, 55, 64}, {55, 59, 62},
	                                              {57, 60, 64}, {53, 57, 65}, {48, 55, 60}, {55, 59, 62}};
	// Arpeggio patterns over the chord tones, an octave up, in eighth notes
	const int pattern[8] = {0, 1, 2, 1, 3, 2, 1, 2};
	for(int bar = 0; bar < bars; ++bar) {
		const std::vector<int>& c = chords[bar];
		const double t0 = bar * 4 * beat;
		pad(s, t0, {c[0] - 12, c[0], c[1], c[2]}, 4 * beat + 1.5, 0.3, true);
		pluck(s, t0, c[0] - 24, 3.5, 0.35, true);
		for(int k = 0; k < 8; ++k) {
			const int step = pattern[k];
			const int note = step == 3 ? c[0] + 24 : c[step] + 12;
			pluck(s, t0 + k * beat / 2, note, 1.6, (k % 2 ? 0.14 : 0.2), true);
		}
		// A quiet high bell at the start of every other bar
		if(bar % 2 == 1) pluck(s, t0 + 2 * beat, c[2] + 24, 2.5, 0.08, true);
	}
	s.normalise(0.22);
	return s;
}

// Pick on rock: a bright metallic ring with inharmonic partials over a burst of grit and a dull thud
Sound dig() {
	Sound s(44100, 0.45);
	Noise noise(7);
	const double partials[][3] = {{1180, 1.0, 14}, {2950, 0.6, 20}, {4470, 0.35, 28}, {6130, 0.2, 36}};
	double low = 0;
	for(size_t i = 0; i < s.samples.size(); ++i) {
		const double t = i / (double)s.rate;
		double v = 0;
		for(const auto& p : partials) v += p[1] * std::sin(2 * PI * p[0] * t) * std::exp(-t * p[2]);
		const double grit = noise.next();
		low += (grit - low) * 0.08; // low-passed grit for the crumbling rock
		v = 0.45 * v + 0.9 * low * std::exp(-t * 18) + 0.25 * grit * std::exp(-t * 60);
		v += 0.6 * std::sin(2 * PI * 95 * t) * std::exp(-t * 25);
		s.samples[i] = v * std::min(1.0, t / 0.0015);
	}
	s.normalise(0.95);
	return s;
}

// Two bell notes a fifth apart with a sparkle of coins
Sound buy() {
	Sound s(44100, 0.9);
	Noise noise(11);
	const struct {
		double start;
		int note;
	} notes[] = {{0.0, 88}, {0.11, 95}};
	for(const auto& n : notes) {
		const double f = midiFrequency(n.note);
		for(size_t i = 0; i < s.samples.size(); ++i) {
			const double t = i / (double)s.rate - n.start;
			if(t < 0) continue;
			const double env = std::min(1.0, t / 0.004) * std::exp(-t * 5);
			s.samples[i] +=
			    env * (std::sin(2 * PI * f * t) + 0.3 * std::sin(2 * PI * f * 2.76 * t) * std::exp(-t * 10));
		}
	}
	for(int k = 0; k < 6; ++k) {
		const double start = 0.05 + 0.06 * k;
		const double f = 3000 + 900 * ((k * 7) % 5);
		for(int i = 0; i < 1800; ++i) {
			const double t = i / (double)s.rate;
			s.add(start + t,
			      0.15 * std::sin(2 * PI * f * t) * std::exp(-t * 60) + 0.03 * noise.next() * std::exp(-t * 200));
		}
	}
	s.normalise(0.5);
	return s;
}

// A short wooden tick; pitch sets its colour
Sound click(double frequency, double peak) {
	Sound s(44100, 0.06);
	Noise noise(3);
	for(size_t i = 0; i < s.samples.size(); ++i) {
		const double t = i / (double)s.rate;
		s.samples[i] =
		    (std::sin(2 * PI * frequency * t) + 0.3 * noise.next()) * std::exp(-t * 90) * std::min(1.0, t / 0.0005);
	}
	s.normalise(peak);
	return s;
}
} // namespace

int main(int argc, char** argv) {
	const std::string dir = std::string(argc > 1 ? argv[1] : "data/sound") + "/";
	const struct {
		const char* name;
		Sound sound;
	} sounds[] = {
	    {"music.wav", music()},           {"dig.wav", dig()}, {"buy.wav", buy()}, {"click.wav", click(1800, 0.35)},
	    {"toggle.wav", click(1100, 0.3)},
	};
	int failures = 0;
	for(const auto& s : sounds) {
		const std::string path = dir + s.name;
		if(s.sound.write(path)) {
			printf("Wrote %s (%.2f s)\n", path.c_str(), s.sound.seconds());
		} else {
			printf("Error: Cannot write '%s'\n", path.c_str());
			++failures;
		}
	}
	return failures ? 1 : 0;
}
