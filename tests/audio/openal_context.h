// An OpenAL device and context made current for one test, on the driver the test
// environment chose (the null driver under CTest).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

namespace testing_audio {

class ScopedContext {
public:
	ScopedContext() {
		m_device = alcOpenDevice(nullptr);
		if(m_device) m_context = alcCreateContext(m_device, nullptr);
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

private:
	ALCdevice* m_device = nullptr;
	ALCcontext* m_context = nullptr;
};

} // namespace testing_audio
