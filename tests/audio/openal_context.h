// An OpenAL device and context made current for one test: on the driver the test environment
// chose (the null driver under CTest), or a loopback device that mixes only when the test
// renders, so that the sources' positions keep step with a clock the test moves itself.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <vector>

namespace testing_audio {

class ScopedContext {
public:
	// The mixing rate of a loopback device: the rate of the test sounds, so that a source's
	// position moves by exactly one sample per sample rendered
	static const int LOOPBACK_RATE = 8000;

	explicit ScopedContext(bool loopback = false) {
		if(loopback) {
			const auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
			m_render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
			if(!open || !m_render) return;
			m_device = open(nullptr);
			const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
			                             ALC_STEREO_SOFT,
			                             ALC_FORMAT_TYPE_SOFT,
			                             ALC_FLOAT_SOFT,
			                             ALC_FREQUENCY,
			                             LOOPBACK_RATE,
			                             0};
			if(m_device) m_context = alcCreateContext(m_device, attributes);
		} else {
			m_device = alcOpenDevice(nullptr);
			if(m_device) m_context = alcCreateContext(m_device, nullptr);
		}
		if(m_context) alcMakeContextCurrent(m_context);
	}
	~ScopedContext() {
		alcMakeContextCurrent(nullptr);
		if(m_context) alcDestroyContext(m_context);
		if(m_device) alcCloseDevice(m_device);
	}
	ScopedContext(const ScopedContext&) = delete;
	ScopedContext& operator=(const ScopedContext&) = delete;
	bool valid() const { return m_context != nullptr; }

	// A loopback device mixes until it has rendered the given time since it was made
	void renderUntil(int64_t microseconds) {
		if(!m_render || !m_context) return;
		const int64_t target = microseconds * LOOPBACK_RATE / 1000000;
		if(target <= m_rendered) return;
		std::vector<float> samples((size_t)(target - m_rendered) * 2);
		m_render(m_device, samples.data(), (ALCsizei)(target - m_rendered));
		m_rendered = target;
	}

private:
	ALCdevice* m_device = nullptr;
	ALCcontext* m_context = nullptr;
	LPALCRENDERSAMPLESSOFT m_render = nullptr;
	int64_t m_rendered = 0;
};

} // namespace testing_audio
