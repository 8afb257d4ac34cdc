/*
 * Runs the audio thread and the queue that feeds it. Game-side calls copy their arguments, texts
 * included, into Command records and push them onto a deque under commandLock. The audio thread
 * opens an OpenAL device and context, then roughly once a millisecond runPass drains the queue,
 * fires due timed events and deletes the objects the game has destroyed. s_accepting, guarded by
 * commandLock, decides whether a push is queued or freed at once. objectLock guards the object
 * table, which the game thread changes in createObject and destroyObject while the audio thread
 * reads it.
 */
#include "audio/audio.h"
#include "audio/system.h"
#include "base/src/log.h"
#include "base/src/thread.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace audio {

// pushCommand fills this from any thread and runPass drains it in order. Each entry owns its name
// and, when valueIsName is set, value.text as well.
static std::deque<Command> commandQueue;
// Guards both commandQueue and s_accepting, so a push can never slip in after acceptance has
// ended.
static base::Mutex commandLock;
// Guards System::objects and System::deleted between the game thread and the audio thread.
static base::Mutex objectLock;
static base::Thread audioThread;
// createSystem creates this before the thread starts, and destroySystem deletes it.
static System* s_system = nullptr;
// Commands are queued only while an audio thread can still execute them; once it has
// ended they are dropped rather than piling up for the rest of the run
static bool s_accepting = false;

System* getSystem() { return s_system; }
base::Mutex& getObjectLock() { return objectLock; }

// Frees the texts a command owns and nulls them, so freeing the same record a second time does
// nothing.
static void freeCommand(Command& command) {
	free(command.name);
	command.name = nullptr;
	if(command.valueIsName) free(command.value.text);
	command.valueIsName = false;
}

// ---------------------------------------------------------------------------------

System::System() {
	// Index 0 of attenuations, variables and mixers is taken here. getOrCreate answers 0 for an
	// empty name, so 0 stands for none; for mixers it is the master, at full volume and registered
	// as "master".
	const Attenuation noAttenuation{};
	attenuations.push_back(noAttenuation);
	const AudioVariable noVariable{};
	variables.push_back(noVariable);
	Mixer master{};
	master.volume = 1.0f;
	mixers.push_back(master);
	mixerNames["master"] = 0;
}

System::~System() {
	// freeBank stops the bank's voices on the objects still in the table, so banks are freed
	// before the objects are deleted.
	for(SoundBank* bank : banks) {
		freeBank(bank);
		delete bank;
	}
	banks.clear();
	for(AudioObject* object : objects) delete object;
	objects.clear();
	// Objects the game has destroyed but no pass has reaped yet are deleted here too.
	for(AudioObject* object : deleted) delete object;
	deleted.clear();
	// Records that own arrays or maps are not destroyed by their tables
	for(Mixer& mixer : mixers) mixer.~Mixer();
	for(AudioEnum& e : enums) e.~AudioEnum();
	for(AudioEvent& e : events) e.~AudioEvent();
}

// Takes objectLock for the lookup. An id past the end or a freed slot gives null.
AudioObject* System::getObject(unsigned id) const {
	base::MutexLock lock(&objectLock);
	return id < objects.size() ? objects[id] : nullptr;
}

// ---------------------------------------------------------------------------------

static AudioObject* findObject(System& system, int id) {
	// A missing object is logged here, so each command only has to check for null.
	AudioObject* object = system.getObject((unsigned)id);
	if(!object) logPrint("Error: Object %d does not exist\n", id);
	return object;
}

// Runs one command; true for QUIT
static bool execute(System& system, const Command& c) {
	// A command that names something missing logs and does nothing. No outcome is reported back to
	// the game thread.
	switch(c.code) {
		case LOAD_BANK:
			if(c.name) system.loadBank(c.name);
			return false;
		case UNLOAD_BANK:
			system.unloadBank(c.name);
			return false;
		case LOAD_SOUND:
			logPrint("LOAD_SOUND not implemented\n");
			return false;

		case SET_VARIABLE: {
			// Every mixer gets the value, and Mixer::setVariable ignores it unless the mixer
			// follows this variable. A matching mixer takes the value as its volume and pushes the
			// new gain down to its children and voices.
			const int variable = findIndex(c.name, system.variableNames);
			if(variable < 0) {
				logPrint("Error: variable %s not found\n", c.name ? c.name : "");
				return false;
			}
			for(Mixer& mixer : system.mixers) mixer.setVariable(variable, c.value.f);
			return false;
		}

		case SET_OBJECT_FLOAT: {
			AudioObject* object = findObject(system, c.object);
			const int variable = findIndex(c.name, system.variableNames);
			if(variable < 0) logPrint("Error: variable %s not found\n", c.name ? c.name : "");
			if(object && variable >= 0) object->setFloat(variable, c.value.f);
			return false;
		}

		case SET_OBJECT_INT: {
			AudioObject* object = findObject(system, c.object);
			// SET_OBJECT_INT names an enum, not a variable. The enum's index is the key setInt
			// stores the value under.
			const int enumIndex = findIndex(c.name, system.enumNames);
			if(enumIndex < 0) {
				logPrint("Error: variable %s not found\n", c.name ? c.name : "");
				return false;
			}
			if(!object) return false;
			int value = c.value.i;
			// A member name becomes its number within the enum. loadEnum numbers members in
			// document order from 0, so with members walk and run the text run gives 1.
			if(c.valueIsName) {
				value = findIndex(c.value.text, system.enums[enumIndex].members);
				if(value < 0) {
					logPrint("Error: Enum %s has no member %s\n", c.name, c.value.text ? c.value.text : "");
					return false;
				}
			}
			object->setInt(enumIndex, value);
			return false;
		}

		case SET_POSITION:
			if(AudioObject* object = findObject(system, c.object)) object->setPosition(vec3(c.value.v));
			return false;

		case PLAY: {
			AudioObject* object = findObject(system, c.object);
			int sound = c.sound;
			// A name, when present, wins over the numeric id. A null name keeps c.sound, so
			// play(object, nullptr) plays sound id 0.
			if(c.name) {
				sound = findIndex(c.name, system.soundNames);
				if(sound < 0) logPrint("Error: Sound %s not found\n", c.name);
			}
			if(object && sound >= 0) object->play(sound);
			return false;
		}

		// Runs on the audio thread, where the context is current.
		case SET_LISTENER:
			alListenerfv(AL_POSITION, c.value.v);
			return false;

		case STOP: {
			AudioObject* object = findObject(system, c.object);
			// Unlike PLAY, a name that is not found gives -1 and is skipped without a log line.
			const int sound = c.name ? findIndex(c.name, system.soundNames) : c.sound;
			if(object && sound >= 0) object->stop(sound);
			return false;
		}

		case STOP_ALL:
			if(AudioObject* object = findObject(system, c.object)) object->stopAll();
			return false;

		case EVENT:
			// Events are loaded but not performed
			findObject(system, c.object);
			findIndex(c.name, system.eventNames);
			return false;

		// Every bank is freed while the context is still current. The pass still runs any commands
		// queued behind QUIT, and its timed events, before runPass returns false.
		case QUIT:
			for(SoundBank* bank : system.banks) system.freeBank(bank);
			return true;
	}
	return false;
}

// Executes the whole queue, then the due timed events, then deletes destroyed objects. Returns
// false once a QUIT has run.
bool runPass(System& system) {
	bool quit = false;
	for(;;) {
		Command command;
		{
			// Only the pop happens under the lock, so game threads can queue while a command
			// executes. The command is a copy, and its texts are freed after it runs.
			base::MutexLock lock(&commandLock);
			if(commandQueue.empty()) break;
			command = commandQueue.front();
			commandQueue.pop_front();
		}
		if(execute(system, command)) quit = true;
		freeCommand(command);
	}

	// scheduleEnd inserts in time order, so all the due events sit at the front.
	if(!system.timedEvents.empty()) {
		const int64_t now = getTimeMicroseconds();
		while(!system.timedEvents.empty() && system.timedEvents.front().time <= now) {
			// Taken off first: handling it may schedule a new event at the front
			const TimedEvent event = system.timedEvents.front();
			system.timedEvents.pop_front();
			if(event.object) event.object->onTimedEvent(event);
		}
	}

	{
		// The game thread adds to the list under this lock, so even its emptiness is read
		// under it
		base::MutexLock lock(&objectLock);
		// Events that still point at a doomed object are cleared before it is deleted, so
		// onTimedEvent never runs on freed memory. The destructor stops the object's voices.
		for(AudioObject* object : system.deleted) {
			for(TimedEvent& event : system.timedEvents) {
				if(event.object == object) event.object = nullptr;
			}
			delete object;
		}
		system.deleted.clear();
	}
	return !quit;
}

// Ends the audio thread's acceptance of commands and frees those still queued
static void stopAccepting() {
	// After this, pushCommand frees commands instead of queueing them, so nothing waits for a
	// thread that will not run them.
	base::MutexLock lock(&commandLock);
	s_accepting = false;
	for(Command& command : commandQueue) freeCommand(command);
	commandQueue.clear();
}

static void threadMain(int) {
	// Each failure path ends acceptance before returning, so later commands are freed rather than
	// collected.
	ALCdevice* device = alcOpenDevice(nullptr);
	if(!device) {
		printHook("Failed to open audio device\n");
		stopAccepting();
		return;
	}
	ALCcontext* context = alcCreateContext(device, nullptr);
	if(!context) {
		alcCloseDevice(device);
		printHook("Failed to create context\n");
		stopAccepting();
		return;
	}
	if(!alcMakeContextCurrent(context)) {
		alcDestroyContext(context);
		alcCloseDevice(device);
		printHook("Failed to initialise audio\n");
		stopAccepting();
		return;
	}
	// Logs whatever error state OpenAL reports once the context is current.
	logPrint("E: %#x\n", (unsigned)alGetError());

	const float origin[3] = {0, 0, 0};
	// OpenAL reads the "at" vector and then the "up" vector: the listener faces +z with +y up.
	const float orientation[6] = {0, 0, 1, 0, 1, 0};
	alListenerfv(AL_POSITION, origin);
	alListenerfv(AL_ORIENTATION, orientation);
	alListenerfv(AL_VELOCITY, origin);

	// Each pass is followed by a one-millisecond sleep, until runPass reports that QUIT has run.
	System* system = s_system;
	while(runPass(*system)) base::Thread::sleep(1);

	// Acceptance ends before the context is destroyed, so nothing can be queued after the last
	// pass.
	stopAccepting();
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);
}

// ---------------------------------------------------------------------------------

bool createSystem() {
	// Returns false when a system already exists. The flag is set under commandLock because
	// pushCommand reads it under that lock.
	if(s_system) return false;
	s_system = new System();
	base::MutexLock lock(&commandLock);
	s_accepting = true;
	return true;
}

void destroySystem() {
	// Acceptance ends first, which frees anything still queued for the system about to be deleted.
	stopAccepting();
	delete s_system;
	s_system = nullptr;
}

int initialise() {
	if(audioThread.isRunning()) return -1;
	// A system left by a thread that ended on its own (no device) is no longer used
	destroySystem();
	createSystem();
	// If the thread cannot start, the new system is removed again and acceptance stays off, so
	// later pushes are freed.
	if(!audioThread.start(threadMain, 0)) {
		destroySystem();
		return -1;
	}
	printHook("Audio systems initialised");
	return 0;
}

int shutdown() {
	// QUIT is queued like any other command, so everything pushed earlier still runs first. join
	// then waits for the thread to leave its loop.
	Command quit{};
	quit.code = QUIT;
	pushCommand(quit);
	audioThread.join();
	destroySystem();
	printHook("Audio systems shut down\n");
	return 0;
}

void pushCommand(const Command& command) {
	base::MutexLock lock(&commandLock);
	// The const command is copied so its texts can be freed. A dropped command is not reported.
	if(!s_accepting) {
		Command dropped = command;
		freeCommand(dropped);
		return;
	}
	// The record is copied by value, and ownership of its texts passes to the queue.
	commandQueue.push_back(command);
}

// ---------------------------------------------------------------------------------

static char* copyText(const char* text) { return text ? strdup(text) : nullptr; }

// Texts are duplicated, so the caller's strings need not outlive the call.
static void queue(int code, int object, int sound, const char* name) {
	Command c{};
	c.code = code;
	c.object = object;
	c.sound = sound;
	c.name = copyText(name);
	pushCommand(c);
}

static void queueFloat(int code, int object, const char* name, float value) {
	Command c{};
	c.code = code;
	c.object = object;
	c.name = copyText(name);
	c.value.f = value;
	pushCommand(c);
}

static void queueVector(int code, int object, const vec3& v) {
	Command c{};
	c.code = code;
	c.object = object;
	c.value.v[0] = v.x;
	c.value.v[1] = v.y;
	c.value.v[2] = v.z;
	pushCommand(c);
}

void play(int object, int sound) { queue(PLAY, object, sound, nullptr); }
void play(int object, const char* sound) { queue(PLAY, object, 0, sound); }
void stop(int object, int sound) { queue(STOP, object, sound, nullptr); }
void stop(int object, const char* sound) { queue(STOP, object, 0, sound); }
void stopAll(int object) { queue(STOP_ALL, object, 0, nullptr); }
void triggerEvent(int object, const char* event) { queue(EVENT, object, 0, event); }

// valueIsName marks value.text as a second owned text. execute resolves it to a member number, and
// freeCommand frees it.
void setObjectVariable(int object, const char* enumName, const char* member) {
	Command c{};
	c.code = SET_OBJECT_INT;
	c.object = object;
	c.name = copyText(enumName);
	c.valueIsName = true;
	c.value.text = copyText(member);
	pushCommand(c);
}

// The number is stored as given; execute does not check it against the enum's members.
void setObjectVariable(int object, const char* enumName, int value) {
	Command c{};
	c.code = SET_OBJECT_INT;
	c.object = object;
	c.name = copyText(enumName);
	c.value.i = value;
	pushCommand(c);
}

void setObjectVariable(int object, const char* variable, float value) {
	queueFloat(SET_OBJECT_FLOAT, object, variable, value);
}

void setObjectPosition(int object, const vec3& position) { queueVector(SET_POSITION, object, position); }
void setPosition(int object, const vec3& position) { setObjectPosition(object, position); }
void setVariable(const char* variable, float value) { queueFloat(SET_VARIABLE, 0, variable, value); }
void setListenerPosition(const vec3& position) { queueVector(SET_LISTENER, 0, position); }
void loadBank(const char* path) { queue(LOAD_BANK, 0, 0, path); }
void unloadBank(const char* path) { queue(UNLOAD_BANK, 0, 0, path); }

// ---------------------------------------------------------------------------------

// True while queued commands will be executed (the system is up and its thread has not ended)
static bool isAccepting() {
	base::MutexLock lock(&commandLock);
	return s_accepting;
}

unsigned createObject() {
	// Once the thread has stopped accepting, the answer is INVALID_OBJECT even if the system still
	// exists.
	if(!isAccepting()) return INVALID_OBJECT;
	base::MutexLock lock(&objectLock);
	if(!s_system) return INVALID_OBJECT;
	Array<AudioObject*>& objects = s_system->objects;
	// The search for a free slot starts at 1, and only an empty table gives 0. With [A] the search
	// ends at 1 and a slot is appended; with [A, null, C] slot 1 is reused. Slot 0, once freed, is
	// never handed out again.
	unsigned id = 1;
	while(id < objects.size() && objects[id]) ++id;
	if(objects.empty()) id = 0;
	AudioObject* const object = new AudioObject(id);
	if(id < objects.size())
		objects[id] = object;
	else
		objects.push_back(object);
	logPrint("Created object %u\n", id);
	return id;
}

void destroyObject(unsigned id) {
	base::MutexLock lock(&objectLock);
	if(!s_system || id >= s_system->objects.size() || !s_system->objects[id]) return;
	logPrint("Destroyed object %u\n", id);
	// The object is unlinked at once, so its id can be reused straight away. The audio thread
	// deletes it at the end of its next pass, after clearing the events that point at it.
	s_system->deleted.push_back(s_system->objects[id]);
	s_system->objects[id] = nullptr;
}

} // namespace audio
