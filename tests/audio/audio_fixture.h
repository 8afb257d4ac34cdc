// A running audio System without its thread, over an OpenAL loopback context of the test's
// own, with a clock the test moves by hand: moving it mixes that much sound, so the sources
// are where a device would have them. Commands queued through the audio functions run when
// the test calls pass().
#pragma once

#include "audio/system.h"
#include "tests/support/log_capture.h"
#include "tests/audio/openal_context.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace testing_audio {

inline int64_t& fakeTime() {
	static int64_t time = 0;
	return time;
}
inline int64_t readFakeTime() { return fakeTime(); }

class AudioTest : public testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(m_context.valid());
		fakeTime() = START_TIME;
		audio::setClock(readFakeTime);
		ASSERT_TRUE(audio::createSystem());
		system = audio::getSystem();
		m_dir = testing_paths::scratch(testing::UnitTest::GetInstance()->current_test_info()->name());
	}
	void TearDown() override {
		audio::destroySystem();
		audio::setClock(nullptr);
	}

	// Writes a bank file and returns its path
	std::string writeBank(const std::string& name, const std::string& xml) {
		const std::string path = m_dir + "/" + name;
		FILE* file = fopen(path.c_str(), "w");
		fputs(xml.c_str(), file);
		fclose(file);
		return path;
	}
	// Loads a bank from text and returns what the load logged
	std::string loadText(const std::string& xml, bool* result = nullptr) {
		const std::string path = writeBank("bank" + std::to_string(m_banks++) + ".xml", xml);
		testing_log::LogCapture log;
		const bool loaded = system->loadBank(path.c_str());
		if(result) *result = loaded;
		return log.text();
	}
	// Runs one pass of the audio thread's loop and returns what it logged
	std::string pass() {
		testing_log::LogCapture log;
		audio::runPass(*system);
		return log.text();
	}
	void advance(int64_t microseconds) {
		fakeTime() += microseconds;
		m_context.renderUntil(fakeTime() - START_TIME);
	}
	int soundId(const char* name) { return audio::findIndex(name, system->soundNames); }
	audio::SoundEntry* entry(const char* name) {
		const int id = soundId(name);
		return id < 0 ? nullptr : system->getSound(id);
	}
	audio::Sound* sound(const char* name) {
		audio::SoundEntry* e = entry(name);
		return e && e->kind == audio::SINGLE ? static_cast<audio::Sound*>(e) : nullptr;
	}
	audio::SoundGroup* group(const char* name) {
		audio::SoundEntry* e = entry(name);
		return e && e->kind != audio::SINGLE ? static_cast<audio::SoundGroup*>(e) : nullptr;
	}

	audio::System* system = nullptr;

private:
	static const int64_t START_TIME = 1000000;
	ScopedContext m_context{true};
	std::string m_dir;
	int m_banks = 0;
};

} // namespace testing_audio
