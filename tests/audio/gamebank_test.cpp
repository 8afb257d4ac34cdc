// The game's sound bank, data/audio.xml, with the sound files it names
#include "audio/source.h"
#include "tests/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class GameBankTest : public testing_audio::AudioTest {};
} // namespace

TEST_F(GameBankTest, LoadsCleanlyWithEverySoundTheGamePlays) {
	bool loaded = false;
	testing_log::LogCapture log;
	loaded = system->loadBank("data/audio.xml");
	const std::string text = log.text();
	ASSERT_TRUE(loaded);
	EXPECT_EQ(text.find("Error"), std::string::npos) << text;
	EXPECT_EQ(text.find("Warning"), std::string::npos) << text;

	const struct {
		const char* name;
		bool loops;
		const char* variable;
	} sounds[] = {
	    {"music", true, "music_volume"}, {"dig", false, "sfx_volume"},    {"buy", false, "gui_volume"},
	    {"click", false, "gui_volume"},  {"toggle", false, "gui_volume"},
	};
	for(const auto& s : sounds) {
		SCOPED_TRACE(s.name);
		const audio::Sound* sound = this->sound(s.name);
		ASSERT_NE(sound, nullptr);
		ASSERT_NE(sound->source, nullptr) << sound->file;
		EXPECT_EQ((sound->flags & 1) != 0, s.loops);
		// Routed through a mixer that follows its options variable; without the variable the
		// mixer's volume would never move, and a mixer without a volume is silent
		ASSERT_GT(sound->target, 0);
		const audio::Mixer& mixer = system->mixers[sound->target];
		EXPECT_EQ(mixer.volume, 1.f);
		EXPECT_EQ(mixer.variable, audio::findIndex(s.variable, system->variableNames));
	}
	for(const char* name : {"music_volume", "sfx_volume", "gui_volume"}) {
		SCOPED_TRACE(name);
		const int index = audio::findIndex(name, system->variableNames);
		ASSERT_GT(index, 0);
		const audio::AudioVariable& v = system->variables[index];
		EXPECT_EQ(v.min, 0.f);
		EXPECT_EQ(v.max, 1.f);
		EXPECT_EQ(v.value, 1.f);
	}
}
