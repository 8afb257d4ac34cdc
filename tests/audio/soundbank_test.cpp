/*
 * Tests of sound bank loading through the AudioTest fixture: loadText loads XML and returns its
 * log, and writeBank plus system->loadBank go through a real file. They cover names qualified by
 * group level, settings inherited from the root and groups, mixer chains and refused targets,
 * enums, variables, attenuations and events, messages for malformed input, groups that reach
 * themselves, and reloading and unloading with stable ids. The results are read through the
 * fixture's entry, sound, group and soundId helpers and through audio::findIndex over the system's
 * name tables. Two tests without the fixture check qualifyName, the sound id packing and the Array
 * records.
 */
#include "audio/source.h"
#include "tests/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <string>

using testing_log::contains;

namespace {

class SoundBankTest : public testing_audio::AudioTest {};

// The readable mono file named as the root source where a test needs decoded sounds.
const char* WAV = "tests/data/audio/mono16.wav";

} // namespace

TEST_F(SoundBankTest, QualifiesNamesPerGroupLevel) {
	const std::string log = loadText(R"(<bank>
		<sound name="top"/>
		<group name="amb">
			<sound name="wind"/>
			<sound name="rain"/>
			<group>
				<sound name="drip"/>
			</group>
			<group name="deep" type="sequence">
				<sound name="echo"/>
			</group>
			<sound name="after"/>
		</group>
	</bank>)");

	// Kinds by name: a named group prefixes its members, "deep" adds a second level, and the
	// unnamed group adds none, so its "drip" is "amb.drip".
	struct Case {
		const char* name;
		int kind;
	} cases[] = {
	    {"top", audio::SINGLE},           {"amb", audio::GROUP_BASIC},  {"amb.wind", audio::SINGLE},
	    {"amb.rain", audio::SINGLE},      {"amb.drip", audio::SINGLE},  {"amb.deep", audio::GROUP_SEQUENCE},
	    {"amb.deep.echo", audio::SINGLE}, {"amb.after", audio::SINGLE},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_NE(entry(c.name), nullptr);
		EXPECT_EQ(entry(c.name)->kind, c.kind);
	}
	// Names never gain a sibling's prefix, and "after" follows a nested group yet is not inside
	// it.
	EXPECT_EQ(soundId("amb.wind.rain"), -1);
	EXPECT_EQ(soundId("amb.deep.after"), -1);
	// Eight names: top, amb, wind, rain, drip, deep, echo and after; the unnamed group has an
	// entry but no name.
	EXPECT_EQ(system->soundNames.size(), 8u);
	// The unnamed group is an entry of its own, logged with an empty name
	EXPECT_TRUE(contains(log, "Creating basic group '' as "));
	// Entry indices in document order: top 0, amb 1, wind 2, rain 3.
	EXPECT_TRUE(contains(log, "Creating sound 'amb.rain' as 3\n"));

	// Members in document order, by entry index
	const audio::SoundGroup* amb = group("amb");
	// Index 2 is the unnamed group, which has no name to look up.
	ASSERT_EQ(amb->children.size(), 5u);
	EXPECT_EQ(amb->children[0], soundId("amb.wind"));
	EXPECT_EQ(amb->children[1], soundId("amb.rain"));
	EXPECT_EQ(amb->children[3], soundId("amb.deep"));
	EXPECT_EQ(amb->children[4], soundId("amb.after"));
}

TEST_F(SoundBankTest, SettingsCascadeFromRootThroughGroups) {
	loadText(std::string(R"(<bank>
		<target mixer="sfx"/>
		<source file=")") +
	         WAV + R"("/>
		<sound name="plain"/>
		<sound name="text">loop</sound>
		<group name="g">
			<loop count="2"/>
			<gain value="0.5" variance="0.1" variable="loudness"/>
			<sound name="inherits"/>
			<sound name="own">
				<target mixer="music"/>
				<loop/>
				<pitch value="2"/>
				<transition fadein="0.25" fadeout="1.5"/>
				<source file="other.ogg" stream="1"/>
			</sound>
		</group>
		<sound name="after"/>
	</bank>)");

	// Mixers and the gain variable are registered just by being named in target and gain elements.
	const int sfx = audio::findIndex("sfx", system->mixerNames);
	const int music = audio::findIndex("music", system->mixerNames);
	const int loudness = audio::findIndex("loudness", system->variableNames);
	// Each must be found at an index above 0, since mixers[0] is the root mixer.
	ASSERT_GT(sfx, 0);
	ASSERT_GT(music, 0);
	ASSERT_GT(loudness, 0);

	// Expected settings per sound. An unset pitch, fade or gain reads 0, and a bare <loop/> gives
	// SOUND_LOOP with a count of 0.
	struct Case {
		const char* name;
		const char* file;
		int target, loopCount, flags;
		float gain, gainVariance;
		int gainVariable;
		float pitch, fadeIn, fadeOut;
	} cases[] = {
	    {"plain", WAV, sfx, 0, 0, 0, 0, 0, 0, 0, 0},
	    // Text is not a settings element, whatever it says
	    {"text", WAV, sfx, 0, 0, 0, 0, 0, 0, 0, 0},
	    {"g.inherits", WAV, sfx, 2, audio::SOUND_LOOP, 0.5f, 0.1f, loudness, 0, 0, 0},
	    {"g.own", "other.ogg", music, 0, audio::SOUND_LOOP | audio::SOUND_STREAM, 0.5f, 0.1f, loudness, 2, 0.25f, 1.5f},
	    // The group's settings stay inside the group
	    {"after", WAV, sfx, 0, 0, 0, 0, 0, 0, 0, 0},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const audio::Sound* s = sound(c.name);
		ASSERT_NE(s, nullptr);
		EXPECT_STREQ(s->file, c.file);
		EXPECT_EQ(s->target, c.target);
		EXPECT_EQ(s->loopCount, c.loopCount);
		EXPECT_EQ(s->flags, c.flags);
		EXPECT_FLOAT_EQ(s->gain.value, c.gain);
		EXPECT_FLOAT_EQ(s->gain.variance, c.gainVariance);
		EXPECT_EQ(s->gain.variable, c.gainVariable);
		EXPECT_FLOAT_EQ(s->pitch.value, c.pitch);
		EXPECT_FLOAT_EQ(s->fadeIn, c.fadeIn);
		EXPECT_FLOAT_EQ(s->fadeOut, c.fadeOut);
	}
	// Sounds with a readable file were decoded as the bank loaded; the missing one was not
	EXPECT_NE(sound("plain")->source, nullptr);
	// other.ogg does not exist, so "g.own" keeps no decoded source.
	EXPECT_EQ(sound("g.own")->source, nullptr);
}

TEST_F(SoundBankTest, MixersFormLoopFreeChains) {
	const std::string log = loadText(R"(<bank>
		<mixer name="master"><volume value="0.1"/></mixer>
		<mixer name="sfx"><volume value="0.8" variable="sfx_volume"/></mixer>
		<mixer name="dig"><volume value="0.5"/><target mixer="sfx"/></mixer>
		<mixer name="silent"/>
		<mixer name="self"><volume value="1"/><target mixer="self"/></mixer>
		<mixer name="sfx"><target mixer="dig"/></mixer>
		<mixer/>
	</bank>)");

	// The unnamed mixer is logged and skipped.
	EXPECT_TRUE(contains(log, "Error: Mixer must be named\n"));
	// mixers[0] keeps volume 1 and no parent; "master" is a separate mixer of its own.
	EXPECT_FLOAT_EQ(system->mixers[0].volume, 1.0f);
	EXPECT_EQ(system->mixers[0].parent, 0);

	// gain is the product along the parent chain: dig 0.5 × sfx 0.8 = 0.4. "silent" has no volume
	// element, so it has 0.
	struct Case {
		const char* name;
		float volume, gain;
		const char* parent;
	} cases[] = {
	    {"sfx", 0.8f, 0.8f, nullptr},
	    {"dig", 0.5f, 0.4f, "sfx"},
	    {"silent", 0.0f, 0.0f, nullptr},
	    {"self", 1.0f, 1.0f, nullptr},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const int index = audio::findIndex(c.name, system->mixerNames);
		ASSERT_GT(index, 0);
		const audio::Mixer& mixer = system->mixers[index];
		EXPECT_EQ(mixer.id, index);
		EXPECT_FLOAT_EQ(mixer.volume, c.volume);
		EXPECT_FLOAT_EQ(mixer.getGain(), c.gain);
		EXPECT_EQ(mixer.parent, c.parent ? audio::findIndex(c.parent, system->mixerNames) : 0);
	}
	EXPECT_EQ(system->mixers[audio::findIndex("sfx", system->mixerNames)].variable,
	          audio::findIndex("sfx_volume", system->variableNames));
	// A mixer naming itself, or a parent below it, would make the gain chain endless
	EXPECT_TRUE(contains(log, "Error: Mixer 'self' cannot target 'self'"));
	// dig already targets sfx, so sfx targeting dig would close a cycle.
	EXPECT_TRUE(contains(log, "Error: Mixer 'sfx' cannot target 'dig'"));
}

TEST_F(SoundBankTest, ReadsEnumsVariablesAttenuationsAndEvents) {
	const std::string log = loadText(R"(<bank>
		<enum name="surface" default="2"><m>low</m><m>mid</m><!-- skipped --><m name="high"/><m/></enum>
		<enum name="speed"><m>slow</m><m>fast</m></enum>
		<variable name="music_volume" value="0.7" min="0" max="1"/>
		<attenuation name="near" fallloff="2.5" distance="10"/>
		<group name="g">
			<attenuation name="far" distance="100"/>
			<enum name="inner"><v>x</v></enum>
		</group>
		<event name="boom"><play sound="bang"/><set/><stop sound="bang"/></event>
		<sound name="bang"/>
		<enum/>
		<variable/>
		<event/>
	</bank>)");

	const audio::AudioEnum& surface = system->enums[audio::findIndex("surface", system->enumNames)];
	EXPECT_EQ(surface.defaultValue, 2);
	// Members come from element text or the name attribute; the comment and the empty <m/> add
	// none, so "high" is index 2.
	EXPECT_EQ(surface.members.size(), 3u);
	EXPECT_EQ(audio::findIndex("low", surface.members), 0);
	EXPECT_EQ(audio::findIndex("mid", surface.members), 1);
	EXPECT_EQ(audio::findIndex("high", surface.members), 2);
	const audio::AudioEnum& speed = system->enums[audio::findIndex("speed", system->enumNames)];
	EXPECT_EQ(audio::findIndex("slow", speed.members), 0);
	EXPECT_EQ(audio::findIndex("fast", speed.members), 1);
	// An enum inside a group takes the group prefix.
	EXPECT_GT(audio::findIndex("g.inner", system->enumNames), 0);

	const audio::AudioVariable& volume = system->variables[audio::findIndex("music_volume", system->variableNames)];
	EXPECT_FLOAT_EQ(volume.value, 0.7f);
	EXPECT_FLOAT_EQ(volume.max, 1.0f);

	// The bank's attribute is spelled fallloff, as it stands, and reads into falloff.
	const audio::Attenuation& near = system->attenuations[audio::findIndex("near", system->attenuationNames)];
	EXPECT_FLOAT_EQ(near.falloff, 2.5f);
	EXPECT_FLOAT_EQ(near.distance, 10.0f);
	EXPECT_GT(audio::findIndex("g.far", system->attenuationNames), 0);

	// The event reserved "bang" before the sound was defined; both name one entry
	const audio::AudioEvent& boom = system->events[audio::findIndex("boom", system->eventNames)];
	// <set/> yields no action, so only play (1) and stop (2) remain.
	ASSERT_EQ(boom.actions.size(), 2u);
	EXPECT_EQ(boom.actions[0].action, 1);
	EXPECT_EQ(boom.actions[1].action, 2);
	EXPECT_EQ(boom.actions[0].sound, soundId("bang"));
	ASSERT_NE(sound("bang"), nullptr);

	// The unnamed enum, variable and event each log their own message.
	for(const char* message : {"Invalid enum name\n", "Invalid variable name\n", "Invalid event name\n"}) {
		EXPECT_TRUE(contains(log, message));
	}
}

TEST_F(SoundBankTest, ReportsMalformedDefinitions) {
	// Each snippet loads alone; its log must contain the message.
	struct Case {
		const char* xml;
		const char* message;
	} cases[] = {
	    {"<b><sound/></b>", "Error: Sound must have a name\n"},
	    {"<b><sound ref='x'/></b>", "Error: Referenced sound outside group\n"},
	    {"<b><group name='g' type='shuffle'/></b>", "Warning: Undefined group type 'shuffle'\n"},
	    {"<b><sound name='s'/><sound name='s'/></b>", "Warning: sound s already exists\n"},
	    {"<b><group name='g'/><group name='g'/></b>", "Warning: group g already exists\n"},
	    {"<b><attenuation ref='a'/></b>", "Invalid attenuation name\n"},
	    {"<b><group><sound ref='x'/></group></b>", "Sound 'x' referenced from ''\n"},
	    {"<b><group name='g'><sound ref='x'/></group></b>", "Sound 'x' referenced from 'g'\n"},
	    {"<b><sound name='%s%n'><source file='%n%s.wav'/></sound></b>", "Failed to load sound '%n%s.wav'\n"},
	    {"<b><sound name='s'><source file='a.mp3'/></sound></b>", "No plugin for source 'a.mp3'\n"},
	    {"<b><sound name='s'><source file='.wa'/></sound></b>", "No plugin for source '.wa'\n"},
	    {"<b><sound name='s'><source file='x.WAV'/></sound></b>", "No plugin for source 'x.WAV'\n"},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.xml);
		EXPECT_TRUE(contains(loadText(c.xml), c.message));
	}
}

TEST_F(SoundBankTest, RefusesGroupsThatReachThemselves) {
	const std::string log = loadText(std::string(R"(<bank>
		<source file=")") + WAV + R"("/>
		<group name="self" type="sequence"><sound ref="self"/></group>
		<group name="a" type="sequence"><sound ref="b"/></group>
		<group name="b" type="random"><sound name="ok"/><sound ref="a"/></group>
		<group name="c" type="sequence"><sound ref="a"/></group>
		<group name="fine" type="sequence"><sound ref="later"/></group>
		<sound name="later"/>
	</bank>)");

	// "self" names itself, while a and b reach each other; all three entries are removed.
	for(const char* name : {"self", "a", "b"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(entry(name), nullptr);
		EXPECT_TRUE(contains(log, std::string("Error: Group ") + name + " refers to itself"));
	}
	// A group that only leads into a loop stays; its member is now undefined
	EXPECT_NE(group("c"), nullptr);
	EXPECT_FALSE(contains(log, "Error: Group c "));
	// A reference to a sound defined further down is not a loop
	ASSERT_NE(group("fine"), nullptr);
	EXPECT_EQ(group("fine")->children[0], soundId("later"));
	// The member named inside the refused group b stays defined.
	EXPECT_NE(sound("b.ok"), nullptr);
}

TEST_F(SoundBankTest, LoadsUnloadsAndReloads) {
	bool loaded = true;
	{
		testing_log::LogCapture capture;
		// A missing file fails without logging anything.
		EXPECT_FALSE(system->loadBank("tests/data/audio/no_such_bank.xml"));
		EXPECT_EQ(capture.text(), "");
	}
	EXPECT_EQ(loadText("<bank/>", &loaded), "");
	// An empty bank counts as not loaded and is not kept.
	EXPECT_FALSE(loaded);
	EXPECT_TRUE(system->banks.empty());

	const std::string xml =
	    std::string("<bank><source file='") + WAV + "'/><sound name='one'/><sound name='two'/></bank>";
	const std::string path = writeBank("reload.xml", xml);
	{
		testing_log::LogCapture capture;
		EXPECT_TRUE(system->loadBank(path.c_str()));
		// Sounds are numbered within the bank in order, so "one" is 0 and "two" is 1.
		EXPECT_TRUE(contains(capture.text(), "Loading '" + path + "' as soundbank 0\nCreating sound 'one' as 0\n"));
	}
	const int twoId = soundId("two");
	EXPECT_EQ(twoId, 1);
	ASSERT_NE(sound("two")->source, nullptr);

	// Loading the same file again replaces the bank at the same index with the same ids
	EXPECT_TRUE(system->loadBank(path.c_str()));
	EXPECT_EQ(system->banks.size(), 1u);
	EXPECT_EQ(soundId("two"), twoId);
	ASSERT_NE(sound("two"), nullptr);
	EXPECT_NE(sound("two")->source, nullptr);

	// A second bank reusing registered names grows its entries to the registered indices;
	// the names keep pointing at the first bank
	bool second = false;
	// "new" is the first new name, index 0 in bank 1, while "two" keeps its bank 0 id.
	loadText(std::string("<bank><source file='") + WAV + "'/><sound name='new'/><sound name='two'/></bank>", &second);
	EXPECT_TRUE(second);
	ASSERT_EQ(system->banks.size(), 2u);
	EXPECT_EQ(soundId("new"), audio::makeSoundId(0, 1));
	EXPECT_EQ(soundId("two"), twoId);
	// The second bank sizes its entries to the registered index of "two" (1), so there are at
	// least 2.
	EXPECT_GE(system->banks[1]->entries.size(), 2u);

	const unsigned buffer = sound("two")->source->getBuffer();
	EXPECT_TRUE(system->unloadBank(path.c_str()));
	EXPECT_FALSE(system->unloadBank("never_loaded.xml"));
	// The unloaded bank stays in its slot with no entries, so its ids resolve to nothing and its
	// buffers are deleted.
	EXPECT_TRUE(system->banks[0]->entries.empty());
	EXPECT_EQ(system->getSound(twoId), nullptr);
	EXPECT_FALSE(alIsBuffer(buffer));
	// Names stay registered after an unload
	EXPECT_EQ(soundId("two"), twoId);
}

TEST(SoundBankNames, QualifyAndSoundIds) {
	// A null or empty prefix leaves the name alone; an empty or null name gives nullptr.
	struct Case {
		const char* prefix;
		const char* name;
		const char* expected;
	} cases[] = {
	    {nullptr, "a", "a"},   {"", "a", "a"},     {"g", "a", "g.a"},
	    {"g.h", "a", "g.h.a"}, {"g", "", nullptr}, {"g", nullptr, nullptr},
	};
	for(const Case& c : cases) {
		const char* q = audio::qualifyName(c.prefix, c.name);
		if(c.expected)
			EXPECT_STREQ(q, c.expected);
		else
			EXPECT_EQ(q, nullptr);
	}
	// Over-long names are cut to the buffer rather than written past it
	const std::string longName(300, 'x');
	// 127 characters are kept out of 300.
	EXPECT_EQ(strlen(audio::qualifyName("g", longName.c_str())), 127u);

	// The bank sits above bit 20 and the index takes the low 20 bits, so 0xfffff is the largest
	// index.
	EXPECT_EQ(audio::makeSoundId(5, 2), (2 << 20) | 5);
	EXPECT_EQ(audio::soundIndex(audio::makeSoundId(0xfffff, 3)), 0xfffff);
	EXPECT_EQ(audio::soundBank(audio::makeSoundId(7, 3)), 3);
}

TEST(SoundBankRecords, CopyIntoZeroedArraySlotsAndSurviveGrowth) {
	Array<audio::Mixer> mixers;
	Array<audio::AudioEnum> enums;
	// 30 records, each with its own vector and map, pushed one by one so the array grows several
	// times.
	for(int i = 0; i < 30; ++i) {
		audio::Mixer mixer{};
		mixer.id = i;
		mixer.volume = i * 0.5f;
		for(int r = 0; r <= i; ++r) mixer.voices.push_back(r);
		mixers.push_back(mixer);

		audio::AudioEnum e{};
		e.defaultValue = i;
		e.members[("m" + std::to_string(i)).c_str()] = i;
		enums.push_back(e);
	}
	// The sources are gone; the stored records own copies that moved with every growth
	for(int i = 0; i < 30; ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(mixers[i].id, i);
		EXPECT_FLOAT_EQ(mixers[i].volume, i * 0.5f);
		ASSERT_EQ(mixers[i].voices.size(), (unsigned)i + 1);
		// Record i holds voices 0..i, so its last voice is i.
		EXPECT_EQ(mixers[i].voices[i], i);
		EXPECT_EQ(enums[i].defaultValue, i);
		EXPECT_EQ(audio::findIndex(("m" + std::to_string(i)).c_str(), enums[i].members), i);
		EXPECT_EQ(enums[i].members.size(), 1u);
	}
	// The test destroys the stored records itself before the arrays go out of scope.
	for(audio::Mixer& m : mixers) m.~Mixer();
	for(audio::AudioEnum& e : enums) e.~AudioEnum();
}
