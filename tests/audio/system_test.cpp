/*
 * Tests the audio command queue. Calls such as play, setObjectVariable and loadBank only queue a
 * command, and a pass over the system runs the queue in order, logging an error for each failed
 * lookup without touching the target object. Object ids come from a table whose free slots are
 * reused except slot zero. Destroyed objects stay on the system's deleted list until the next
 * pass. The last tests cover a system that is down, where calls are dropped, and the background
 * thread started by initialise and stopped by shutdown, which still runs every command queued
 * before its QUIT.
 */
#include "audio/audio.h"
#include "audio/source.h"
#include "tests/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testing_log::contains;

namespace {

// One source, a variable, an enum whose members take indices in order (stone 0, dirt 1), one sound
// and an event that plays it.
const char* BANK = R"(<bank>
		<source file="tests/data/audio/mono16.wav"/>
		<variable name="pitch"/>
		<enum name="surface" default="1"><m>stone</m><m>dirt</m></enum>
		<sound name="beep"/>
		<event name="boom"><play sound="beep"/></event>
	</bank>)";

class CommandTest : public testing_audio::AudioTest {};

} // namespace

TEST_F(CommandTest, ObjectIdsReuseFreeSlotsExceptZero) {
	testing_log::LogCapture log;
	// Ids are handed out from 0 upwards while no slot is free.
	for(unsigned i = 0; i < 6; ++i) EXPECT_EQ(audio::createObject(), i);
	audio::destroyObject(3);
	EXPECT_EQ(system->getObject(3), nullptr);
	EXPECT_EQ(audio::createObject(), 3u);
	audio::destroyObject(0);
	// Slot 0, once freed, is not handed out again; the next id comes from the end of the table.
	EXPECT_EQ(audio::createObject(), 6u);
	// Ids outside the table or already destroyed are ignored
	audio::destroyObject(0);
	audio::destroyObject(100);
	audio::destroyObject(audio::INVALID_OBJECT);
	const std::string text = log.text();
	EXPECT_TRUE(contains(text, "Created object 0\n"));
	EXPECT_TRUE(contains(text, "Destroyed object 3\nCreated object 3\nDestroyed object 0\nCreated object 6\n"));
	// Destroyed objects wait on the deleted list until a pass runs.
	EXPECT_EQ(system->deleted.size(), 2u);
	pass();
	EXPECT_TRUE(system->deleted.empty());
}

TEST_F(CommandTest, CommandsRunInOrderAndReportFailedLookups) {
	const std::string path = writeBank("bank.xml", BANK);
	const unsigned object = audio::createObject();
	// Queued before the bank is loaded, run after it in the same pass
	audio::loadBank(path.c_str());
	audio::play(object, "beep");
	EXPECT_TRUE(contains(pass(), "Loading '" + path + "' as soundbank 0\n"));
	audio::AudioObject* o = system->getObject(object);
	ASSERT_EQ(o->getVoices().size(), 1u);
	audio::play(object, soundId("beep"));
	pass();
	ASSERT_EQ(o->getVoices().size(), 2u);

	// Index of the enum in the system's table, used to read the object's stored value.
	const int surface = audio::findIndex("surface", system->enumNames);
	struct Case {
		// Captureless lambdas, so they convert to plain function pointers; the object id is passed
		// in.
		void (*queue)(int object);
		const char* log;
	} cases[] = {
	    {[](int o) { audio::play(o, "nope"); }, "Error: Sound nope not found\n"},
	    {[](int) { audio::play(77, "beep"); }, "Error: Object 77 does not exist\n"},
	    {[](int) { audio::play(-1, 0); }, "Error: Object -1 does not exist\n"},
	    {[](int o) { audio::setObjectVariable(o, "speed", 1.0f); }, "Error: variable speed not found\n"},
	    {[](int o) { audio::setObjectVariable(o, "speed", 1); }, "Error: variable speed not found\n"},
	    {[](int o) { audio::setObjectVariable(o, "surface", "lava"); }, "Error: Enum surface has no member lava\n"},
	    {[](int) { audio::setVariable("volume", 0.5f); }, "Error: variable volume not found\n"},
	    {[](int) { audio::setObjectPosition(77, vec3(1)); }, "Error: Object 77 does not exist\n"},
	    {[](int) { audio::stopAll(77); }, "Error: Object 77 does not exist\n"},
	    {[](int) { audio::triggerEvent(77, "boom"); }, "Error: Object 77 does not exist\n"},
	    {[](int o) { audio::triggerEvent(o, "boom"); }, ""},
	    {[](int o) { audio::stop(o, "nope"); }, ""},
	    {[](int) { audio::unloadBank("not_loaded.xml"); }, ""},
	    {[](int) {
		     // Zero-initialised so that only the code is set; this command has no queuing function
		     // of its own.
		     audio::Command c{};
		     c.code = audio::LOAD_SOUND;
		     audio::pushCommand(c);
	     },
	     "LOAD_SOUND not implemented\n"},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.log);
		c.queue((int)object);
		// Each case gets its own pass, so the log holds exactly that case's message or nothing.
		EXPECT_EQ(pass(), c.log);
	}
	// None of them touched the object
	EXPECT_EQ(o->getVoices().size(), 2u);
	// -1 is the fallback passed in, so it shows the enum was never set on the object, whatever its
	// bank default.
	EXPECT_EQ(o->getInt(surface, -1), -1);

	// The values that are found reach the object
	audio::setObjectVariable((int)object, "surface", "dirt");
	pass();
	// "dirt" resolves to its index in the enum, 1.
	EXPECT_EQ(o->getInt(surface, -1), 1);
	// Setting an enum by index bypasses the name lookup; 0 is stone.
	audio::setObjectVariable((int)object, "surface", 0);
	audio::setObjectVariable((int)object, "pitch", 2.5f);
	audio::setObjectPosition((int)object, vec3(4, 5, 6));
	audio::setListenerPosition(vec3(7, 8, 9));
	EXPECT_EQ(pass(), "");
	EXPECT_EQ(o->getInt(surface, -1), 0);
	EXPECT_FLOAT_EQ(o->getFloat(audio::findIndex("pitch", system->variableNames), 0.0f), 2.5f);
	EXPECT_EQ(o->getPosition(), vec3(4, 5, 6));
	float listener[3] = {0, 0, 0};
	// The listener position lives in OpenAL, so it is read back from there rather than from the
	// system.
	alGetListenerfv(AL_POSITION, listener);
	EXPECT_EQ(vec3(listener), vec3(7, 8, 9));

	audio::stop((int)object, "beep");
	audio::stop((int)object, soundId("beep"));
	pass();
	// Stopping clears each voice's sound rather than removing the voice.
	EXPECT_EQ(o->getVoices()[0].sound, nullptr);
	EXPECT_EQ(o->getVoices()[1].sound, nullptr);

	// Texts are copied when queued: the caller may reuse its buffer at once
	char name[8] = "beep";
	audio::play((int)object, name);
	strcpy(name, "nope");
	EXPECT_EQ(pass(), "");
	// Resolved by the text at queue time, "beep", not the buffer's later contents.
	EXPECT_EQ(o->getVoices()[0].sound, sound("beep"));
}

TEST_F(CommandTest, CommandForAnObjectDestroyedAfterQueueingIsSkipped) {
	loadText(BANK);
	const unsigned object = audio::createObject();
	audio::play((int)object, "beep");
	// Destroyed before the pass, so the queued play finds no object 0 and is skipped with an
	// error.
	audio::destroyObject(object);
	const std::string log = pass();
	EXPECT_TRUE(contains(log, "Error: Object 0 does not exist\n"));
	// The destroyed object is already off the deleted list after this same pass.
	EXPECT_TRUE(system->deleted.empty());
}

TEST_F(CommandTest, QuitFreesEveryBankAndEndsTheLoop) {
	loadText(BANK);
	const unsigned object = audio::createObject();
	audio::play((int)object, "beep");
	// runPass returns true while no QUIT has been seen.
	EXPECT_TRUE(audio::runPass(*system));
	// Kept to check after QUIT that the bank's buffer is gone from OpenAL.
	const unsigned buffer = sound("beep")->source->getBuffer();

	audio::destroyObject(object);
	audio::Command quit{};
	quit.code = audio::QUIT;
	audio::pushCommand(quit);
	// Commands behind QUIT in the same pass still run
	audio::play(5, "beep");
	testing_log::LogCapture log;
	// False tells the caller's loop to stop.
	EXPECT_FALSE(audio::runPass(*system));
	EXPECT_TRUE(contains(log.text(), "Error: Object 5 does not exist\n"));
	EXPECT_FALSE(alIsBuffer(buffer));
	EXPECT_TRUE(system->banks[0]->entries.empty());
	EXPECT_TRUE(system->deleted.empty());
}

TEST(AudioSystemDown, ObjectsAndCommandsAreRefused) {
	// Runs with no system created, so every call below must work against nothing.
	ASSERT_EQ(audio::getSystem(), nullptr);
	EXPECT_EQ(audio::createObject(), audio::INVALID_OBJECT);
	audio::destroyObject(0);
	// Dropped with their texts; nothing is left queued for a later system
	audio::play(0, "beep");
	audio::setObjectVariable(0, "surface", "dirt");
	ASSERT_TRUE(audio::createSystem());
	testing_log::LogCapture log;
	// An empty log shows that the play and variable commands made while down were not kept for
	// this system.
	audio::runPass(*audio::getSystem());
	EXPECT_EQ(log.text(), "");
	audio::destroySystem();
}

TEST(AudioThread, RunsQueuedCommandsAndShutsDown) {
	const std::string dir = testing_paths::scratch("audio_thread");
	const std::string path = dir + "/bank.xml";
	FILE* file = fopen(path.c_str(), "w");
	fputs(BANK, file);
	fclose(file);

	testing_log::LogCapture log;
	ASSERT_EQ(audio::initialise(), 0);
	// A second initialise while the thread runs is refused with -1.
	EXPECT_EQ(audio::initialise(), -1);
	// Queued at once, likely before the device is open; run in order once the loop starts
	audio::loadBank(path.c_str());
	const unsigned object = audio::createObject();
	// The first id of a new system is 0.
	EXPECT_EQ(object, 0u);
	audio::play((int)object, "beep");
	audio::play((int)object, "nope");
	audio::setVariable("nothing", 1.0f);
	// The QUIT that shut-down queues comes after all of them
	EXPECT_EQ(audio::shutdown(), 0);
	EXPECT_EQ(audio::getSystem(), nullptr);
	const std::string text = log.text();

	// Positions in the log prove the order: loading before the failed play, and that before the
	// failed variable.
	const size_t loading = text.find("Loading '" + path + "' as soundbank 0\n");
	const size_t missing = text.find("Error: Sound nope not found\n");
	const size_t variable = text.find("Error: variable nothing not found\n");
	ASSERT_NE(loading, std::string::npos) << text;
	ASSERT_NE(missing, std::string::npos) << text;
	ASSERT_NE(variable, std::string::npos) << text;
	EXPECT_LT(loading, missing);
	EXPECT_LT(missing, variable);
	EXPECT_TRUE(contains(text, "Audio systems initialised"));
	EXPECT_TRUE(contains(text, "Audio systems shut down\n"));
	EXPECT_FALSE(contains(text, "Failed to open audio device"));
	// The play of beep found its sound, which it can only do if the bank loaded first.
	EXPECT_FALSE(contains(text, "Error: Sound beep"));
}

TEST(AudioThread, StartAndStopAtOnce) {
	// Immediate shutdown after start, repeated, must neither hang nor leave a system behind.
	for(int i = 0; i < 5; ++i) {
		ASSERT_EQ(audio::initialise(), 0);
		audio::play(0, "beep");
		EXPECT_EQ(audio::shutdown(), 0);
		EXPECT_EQ(audio::getSystem(), nullptr);
	}
	// Commands after shut-down are dropped
	audio::play(0, "beep");
	EXPECT_EQ(audio::createObject(), audio::INVALID_OBJECT);
}
