/*
 * Tests of AudioObject playback on the fixture's audio system. SetUp loads one XML bank and makes
 * an object. Each test then plays sounds by id, moves the fake clock with advance() and runs
 * pass(), which fires due end events and returns what was logged. The tests check the voice slots
 * from getVoices(), the state and gain of each OpenAL source, the mixer routes and the pending
 * timed events. The play() wrapper keeps the log of each single play call in lastLog, so that the
 * group cases can compare error lines.
 */
#include "audio/source.h"
#include "tests/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <string>

using testing_log::contains;

namespace {

// The bank all playback tests share. The root source mono16.wav serves every sound without its own
// source; by the end times the tests expect, that is 100000 on the fake clock, against 200000 for
// "long". The surface default of 1 makes an object with no value pick "dirt". "few" has one
// member, so only the value 0 names something. "broken" points at a file that does not exist, and
// "unloaded" and "undefined" reach it or no sound at all.
const char* BANK = R"(<bank>
		<source file="tests/data/audio/mono16.wav"/>
		<variable name="sfx_volume" value="1"/>
		<mixer name="sfx"><volume value="1" variable="sfx_volume"/></mixer>
		<mixer name="dig"><volume value="0.5"/><target mixer="sfx"/></mixer>
		<enum name="surface" default="1"><m>stone</m><m>dirt</m><m>sand</m></enum>
		<sound name="beep"/>
		<sound name="long"><source file="tests/data/audio/mono.ogg"/></sound>
		<sound name="sfx"><target mixer="sfx"/></sound>
		<sound name="digging"><target mixer="dig"/></sound>
		<sound name="thrice"><loop count="2"/></sound>
		<sound name="forever"><loop/></sound>
		<sound name="broken"><source file="tests/data/audio/missing.wav"/></sound>
		<group name="any" type="random"><sound name="a"/><sound name="b"/><sound name="c"/></group>
		<group name="seq" type="sequence"><sound ref="long"/><sound ref="beep"/></group>
		<group name="steps" type="switch" enum="surface"><sound name="stone"/><sound name="dirt"/><sound name="sand"/></group>
		<group name="nested" type="sequence"><sound ref="seq"/></group>
		<group name="basic"><sound ref="beep"/></group>
		<group name="empty" type="random"/>
		<group name="emptyseq" type="sequence"/>
		<group name="undefined" type="sequence"><sound ref="nowhere"/></group>
		<group name="few" type="switch" enum="surface"><sound ref="beep"/></group>
		<group name="unloaded" type="sequence"><sound ref="broken"/></group>
	</bank>)";

// The value starts at 0, so a query that writes nothing reads as 0.
ALint sourceInt(unsigned source, ALenum what) {
	ALint value = 0;
	alGetSourcei(source, what, &value);
	return value;
}
// Starts at -1, a gain no source holds, so a query that writes nothing cannot pass for a real
// gain.
float sourceGain(unsigned source) {
	float gain = -1;
	alGetSourcef(source, AL_GAIN, &gain);
	return gain;
}

class PlaybackTest : public testing_audio::AudioTest {
protected:
	// AudioTest::SetUp runs first because loadText and system are used right after it; a failed
	// ASSERT here ends the test before its body.
	void SetUp() override {
		AudioTest::SetUp();
		bool loaded = false;
		loadText(BANK, &loaded);
		ASSERT_TRUE(loaded);
		object = system->getObject(audio::createObject());
		ASSERT_NE(object, nullptr);
	}
	// The capture lives only for this call, so lastLog holds just what this play logged. Results
	// the tests rely on: 0 played, 254 nothing chosen, 255 error logged, -1 no such entry.
	int play(const char* name, audio::AudioObject* on = nullptr) {
		testing_log::LogCapture log;
		const int result = (on ? on : object)->play(soundId(name));
		lastLog = log.text();
		return result;
	}
	// Returns a reference into the object's voice list; a test copies it by value when it needs
	// the old contents after a pass.
	const audio::PlayingSound& voice(unsigned slot, audio::AudioObject* on = nullptr) {
		return (on ? on : object)->getVoices()[slot];
	}

	audio::AudioObject* object = nullptr;
	std::string lastLog;
};

} // namespace

TEST_F(PlaybackTest, VoiceEndsWhenItsSoundRunsOutAndIsReused) {
	ASSERT_EQ(play("beep"), 0);
	ASSERT_EQ(object->getVoices().size(), 1u);
	// Copied because the end event later clears slot 0 in place.
	const audio::PlayingSound first = voice(0);
	EXPECT_EQ(first.sound, sound("beep"));
	EXPECT_EQ(first.soundId, soundId("beep"));
	EXPECT_EQ(first.endTime, testing_audio::fakeTime() + 100000);
	EXPECT_EQ(sourceInt(first.source, AL_SOURCE_STATE), AL_PLAYING);
	EXPECT_EQ(sourceInt(first.source, AL_BUFFER), (ALint)sound("beep")->source->getBuffer());
	EXPECT_FLOAT_EQ(sourceGain(first.source), 1.0f);
	ASSERT_EQ(system->timedEvents.size(), 1u);

	// One tick short of endTime keeps the voice; the end event fires only once the clock reaches
	// it.
	advance(99999);
	pass();
	EXPECT_NE(voice(0).sound, nullptr);
	advance(1);
	pass();
	// A voice that runs out keeps its source, stopped, for reuse, but it drops its sound and its
	// id (-1).
	EXPECT_EQ(voice(0).sound, nullptr);
	EXPECT_EQ(voice(0).soundId, -1);
	EXPECT_EQ(voice(0).source, first.source);
	EXPECT_EQ(sourceInt(first.source, AL_SOURCE_STATE), AL_STOPPED);
	EXPECT_TRUE(system->timedEvents.empty());

	// The free slot and its source take the next sound
	ASSERT_EQ(play("long"), 0);
	EXPECT_EQ(object->getVoices().size(), 1u);
	EXPECT_EQ(voice(0).source, first.source);
	EXPECT_EQ(voice(0).endTime, testing_audio::fakeTime() + 200000);
	// The reused source has looping off again for a sound without a loop.
	EXPECT_EQ(sourceInt(first.source, AL_LOOPING), 0);
}

TEST_F(PlaybackTest, StopTakesTheFirstVoiceOfAnIdAndStopAllTakesEvery) {
	ASSERT_EQ(play("beep"), 0);
	ASSERT_EQ(play("beep"), 0);
	ASSERT_EQ(play("forever"), 0);
	ASSERT_EQ(object->getVoices().size(), 3u);
	const unsigned second = voice(1).source;
	const unsigned third = voice(2).source;

	// Only slot 0 is stopped; unlike a voice that ran out, a stopped voice also gives up its
	// source (0).
	object->stop(soundId("beep"));
	EXPECT_EQ(voice(0).sound, nullptr);
	EXPECT_EQ(voice(0).source, 0u);
	EXPECT_EQ(voice(1).sound, sound("beep"));
	EXPECT_EQ(sourceInt(second, AL_SOURCE_STATE), AL_PLAYING);
	// Stopping a sound that is not playing, or a freed voice's id, changes nothing
	object->stop(soundId("long"));
	object->stop(-1);
	EXPECT_EQ(voice(1).sound, sound("beep"));

	// stopAll removes the slots themselves and deletes their sources, as alIsSource shows.
	object->stopAll();
	EXPECT_TRUE(object->getVoices().empty());
	EXPECT_FALSE(alIsSource(second));
	EXPECT_FALSE(alIsSource(third));
	// The end events left behind find no voice
	advance(200000);
	EXPECT_EQ(pass(), "");
}

TEST_F(PlaybackTest, LoopCountsAndEndlessLoops) {
	ASSERT_EQ(play("thrice"), 0);
	ASSERT_EQ(play("forever"), 0);
	const unsigned looped = voice(0).source;
	const unsigned endless = voice(1).source;
	EXPECT_EQ(sourceInt(looped, AL_LOOPING), 1);
	EXPECT_EQ(sourceInt(endless, AL_LOOPING), 1);
	// Only the counted loop has an end event
	EXPECT_EQ(system->timedEvents.size(), 1u);

	// Each step moves the clock by one length of mono16.wav or part of it, then checks the log of
	// that pass, whether slot 0 still plays and the looping flag.
	struct Step {
		int64_t advance;
		const char* log;
		bool playing;
		ALint looping;
	} steps[] = {
	    {100000, "Finished loop tests/data/audio/mono16.wav\n", true, 1},
	    {100000, "Finished loop tests/data/audio/mono16.wav\n", true, 0},
	    {99999, "", true, 0},
	    {1, "", false, 0},
	};
	// Loop count 2: two loop ends are logged, and the second turns looping off so the source plays
	// out. The voice ends at 300000, three lengths after the start.
	for(const Step& s : steps) {
		advance(s.advance);
		EXPECT_EQ(pass(), s.log);
		EXPECT_EQ(voice(0).sound != nullptr, s.playing);
		EXPECT_EQ(sourceInt(looped, AL_LOOPING), s.looping);
	}
	// The sound was heard three times; the endless loop plays on until stopped
	EXPECT_EQ(voice(1).sound, sound("forever"));
	// Far past any end time: the endless loop has no end event, so only stop() ends it.
	advance(100000000);
	pass();
	EXPECT_EQ(voice(1).sound, sound("forever"));
	object->stop(soundId("forever"));
	EXPECT_EQ(voice(1).sound, nullptr);
}

TEST_F(PlaybackTest, StoppedVoiceLeavesNoEndEventForTheNextSound) {
	ASSERT_EQ(play("beep"), 0);
	object->stop(soundId("beep"));
	// The endless loop takes the freed slot before the stopped sound's end time
	ASSERT_EQ(play("forever"), 0);
	ASSERT_EQ(object->getVoices().size(), 1u);
	// This reaches the stopped beep's old end time; the event left behind must not end the loop
	// that now holds the slot.
	advance(100000);
	pass();
	EXPECT_EQ(voice(0).sound, sound("forever"));
	EXPECT_EQ(sourceInt(voice(0).source, AL_SOURCE_STATE), AL_PLAYING);

	// The same after stopAll, which empties the voice list
	object->stopAll();
	ASSERT_EQ(play("thrice"), 0);
	object->stopAll();
	ASSERT_EQ(play("forever"), 0);
	// Covers the end time of "thrice", whose voice was removed by stopAll before it could end.
	advance(300000);
	pass();
	EXPECT_EQ(voice(0).sound, sound("forever"));
}

TEST_F(PlaybackTest, GroupsResolveToOneSound) {
	// The random state is shared; read it to predict the next choice
	const unsigned z = audio::randomIndex(0xffffffffu);
	const unsigned next = 36969u * (z & 0xffffu) + (z >> 16);
	const char* randomMember[3] = {"any.a", "any.b", "any.c"};
	ASSERT_EQ(play("any"), 0);
	EXPECT_EQ(voice(0).sound, sound(randomMember[next % 3]));
	EXPECT_EQ(voice(0).soundId, soundId("any"));

	struct Case {
		const char* name;
		int surface; // -1: the object has no value
		int result;
		const char* played;
		const char* log;
	} cases[] = {
	    {"seq", -1, 0, "long", ""},
	    {"nested", -1, 0, "long", ""},
	    {"steps", -1, 0, "steps.dirt", ""},
	    {"steps", 2, 0, "steps.sand", ""},
	    {"steps", 0, 0, "steps.stone", ""},
	    {"basic", 0, 254, nullptr, ""},
	    {"empty", 0, 254, nullptr, ""},
	    {"emptyseq", 0, 254, nullptr, ""},
	    // The switch value numbers no member
	    {"few", 1, 254, nullptr, ""},
	    {"few", -5, 254, nullptr, ""},
	    {"few", 0, 0, "beep", ""},
	    {"undefined", 0, 255, nullptr, "Error: Sound nowhere not defined\n"},
	    {"unloaded", 0, 255, nullptr, "Error: Sound tests/data/audio/missing.wav not loaded\n"},
	    {"broken", 0, 255, nullptr, "Error: Sound tests/data/audio/missing.wav not loaded\n"},
	};
	// The enum's index, needed by setInt to set an object's surface value.
	const int surface = audio::findIndex("surface", system->enumNames);
	for(const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.surface));
		// Each case has a fresh object, so slot 0 belongs to that case alone.
		audio::AudioObject* target = system->getObject(audio::createObject());
		if(c.surface != -1) target->setInt(surface, c.surface);
		EXPECT_EQ(play(c.name, target), c.result);
		EXPECT_EQ(lastLog, c.log);
		if(c.played) {
			ASSERT_EQ(target->getVoices().size(), 1u);
			EXPECT_EQ(voice(0, target).sound, sound(c.played));
		} else {
			EXPECT_TRUE(target->getVoices().empty());
		}
	}
	// An id with no entry
	EXPECT_EQ(object->play(audio::makeSoundId(5000, 0)), -1);
	EXPECT_EQ(object->play(audio::makeSoundId(0, 9)), -1);
}

TEST_F(PlaybackTest, MixerVariablesRegainPlayingVoices) {
	ASSERT_EQ(play("beep"), 0);
	ASSERT_EQ(play("sfx"), 0);
	ASSERT_EQ(play("digging"), 0);
	const unsigned plain = voice(0).source, sfx = voice(1).source, dig = voice(2).source;
	EXPECT_FLOAT_EQ(sourceGain(plain), 1.0f);
	EXPECT_FLOAT_EQ(sourceGain(sfx), 1.0f);
	// dig has volume 0.5 and targets sfx at 1, so its voice gets 0.5 × 1.
	EXPECT_FLOAT_EQ(sourceGain(dig), 0.5f);

	// Setting a variable causes no log output; the pass applies it to voices routed through sfx,
	// and the unrouted beep stays at 1.
	audio::setVariable("sfx_volume", 0.5f);
	EXPECT_EQ(pass(), "");
	EXPECT_FLOAT_EQ(sourceGain(plain), 1.0f);
	EXPECT_FLOAT_EQ(sourceGain(sfx), 0.5f);

	// New voices take the chain's gain; mixer 0 never scales
	system->mixers[0].volume = 0.25f;
	ASSERT_EQ(play("sfx"), 0);
	ASSERT_EQ(play("digging"), 0);
	ASSERT_EQ(play("beep"), 0);
	EXPECT_FLOAT_EQ(sourceGain(voice(3).source), 0.5f);
	// digging now gets dig 0.5 × sfx 0.5 = 0.25, while beep ignores mixer 0's 0.25.
	EXPECT_FLOAT_EQ(sourceGain(voice(4).source), 0.25f);
	EXPECT_FLOAT_EQ(sourceGain(voice(5).source), 1.0f);

	// Voices that end leave their mixer's routes
	const int sfxMixer = audio::findIndex("sfx", system->mixerNames);
	// The two "sfx" voices (slots 1 and 3) are routed on sfx; the digging voices sit on dig.
	EXPECT_EQ(system->mixers[sfxMixer].voices.size(), 2u);
	advance(100000);
	pass();
	EXPECT_TRUE(system->mixers[sfxMixer].voices.empty());
}

TEST_F(PlaybackTest, GainUpdatesSkipDestroyedAndReplacedObjects) {
	const unsigned first = audio::createObject();
	const unsigned gone = audio::createObject();
	ASSERT_EQ(play("sfx", system->getObject(first)), 0);
	ASSERT_EQ(play("sfx", system->getObject(gone)), 0);
	// Read before destroyObject; afterwards the first object is not looked up again.
	const unsigned firstSource = voice(0, system->getObject(first)).source;
	audio::destroyObject(gone);
	audio::destroyObject(first);

	// The slot of `gone` is taken again before the audio thread has deleted the old object
	const unsigned reused = audio::createObject();
	// The new object takes the lower freed slot.
	ASSERT_EQ(reused, std::min(first, gone));
	audio::AudioObject* replacement = system->getObject(reused);
	ASSERT_EQ(play("beep", replacement), 0);

	audio::setVariable("sfx_volume", 0.3f);
	pass();
	// The replacement plays beep, which no mixer scales; keeping 1.0 shows the update did not land
	// on the new object at the reused slot.
	EXPECT_FLOAT_EQ(sourceGain(voice(0, replacement).source), 1.0f);
	// The old objects are deleted by that pass, their voices stopped and routes removed
	EXPECT_FALSE(alIsSource(firstSource));
	EXPECT_TRUE(system->mixers[audio::findIndex("sfx", system->mixerNames)].voices.empty());
	// Their end events are dropped
	advance(100000);
	// Nothing is checked here; the dropped events must simply not reach the deleted objects.
	pass();
}

TEST_F(PlaybackTest, FreeingABankStopsItsVoicesAndDeletesItsBuffers) {
	audio::AudioObject* other = system->getObject(audio::createObject());
	ASSERT_EQ(play("beep"), 0);
	ASSERT_EQ(play("forever"), 0);
	ASSERT_EQ(play("long", other), 0);
	const unsigned beepBuffer = sound("beep")->source->getBuffer();
	const unsigned longBuffer = sound("long")->source->getBuffer();
	// One voice ends before the unload and keeps its source with the buffer attached
	advance(100000);
	pass();
	ASSERT_EQ(voice(0).sound, nullptr);
	const unsigned endless = voice(1).source;

	// A destroyed object awaiting deletion still holds a voice of the bank
	audio::destroyObject(other->getId());
	// The bank is unloaded by the name it was stored under.
	audio::unloadBank(system->banks[0]->name);
	pass();
	EXPECT_EQ(voice(1).sound, nullptr);
	EXPECT_EQ(sourceInt(endless, AL_SOURCE_STATE), AL_STOPPED);
	// The endless voice's source is stopped and its buffer detached, so the buffers can be
	// deleted.
	EXPECT_EQ(sourceInt(endless, AL_BUFFER), 0);
	EXPECT_FALSE(alIsBuffer(beepBuffer));
	EXPECT_FALSE(alIsBuffer(longBuffer));
	EXPECT_TRUE(system->mixers[audio::findIndex("sfx", system->mixerNames)].voices.empty());
	advance(1000000);
	// No end event is left behind, even the one of "long" on the destroyed object.
	EXPECT_EQ(pass(), "");

	// Playing a sound of the freed bank finds nothing
	EXPECT_EQ(object->play(soundId("beep")), -1);
}

TEST_F(PlaybackTest, PositionReachesPlayingVoices) {
	ASSERT_EQ(play("beep"), 0);
	// Moves the voice that is already playing.
	object->setPosition(vec3(1, 2, 3));
	float p[3] = {0, 0, 0};
	alGetSourcefv(voice(0).source, AL_POSITION, p);
	EXPECT_EQ(vec3(p), vec3(1, 2, 3));
	// A voice started after setPosition also takes the object's position.
	ASSERT_EQ(play("long"), 0);
	alGetSourcefv(voice(1).source, AL_POSITION, p);
	EXPECT_EQ(vec3(p), vec3(1, 2, 3));
}
