// The audio system: sound banks and positioned sounds played through OpenAL on a thread of
// its own. The game never touches OpenAL: every function here copies its arguments into a
// Command and queues it for the audio thread, which executes the queue in order about once a
// millisecond. Nothing is reported back to the game; every failure is a log line of the audio
// thread. Audio objects are the one thing the game creates directly: createObject returns the
// id that later commands name.
#pragma once

#include "base/src/math.h"

// Log entry of the audio system, one text without formatting arguments. The program's entry
// point provides it; without one, a default prints the text unchanged.
void printHook(const char* text);

namespace audio {

enum CommandCode {
	LOAD_BANK = 0,
	UNLOAD_BANK = 1,
	LOAD_SOUND = 2,
	SET_VARIABLE = 3,
	SET_OBJECT_FLOAT = 4,
	SET_OBJECT_INT = 5,
	SET_POSITION = 6,
	PLAY = 8,
	SET_LISTENER = 9,
	STOP = 11,
	STOP_ALL = 12,
	EVENT = 13,
	QUIT = 14,
};

// One queued request, copied by value. The texts are heap copies (strdup) that the audio
// thread frees once the command has run (or when it drops the command).
struct Command {
	int code;
	int object;
	int sound;
	char* name;
	// value.text holds a second text (an enum member name)
	bool valueIsName;
	union {
		char* text;
		int i;
		float f;
		float v[3];
	} value;
};

// The id createObject gives while the audio system is down; no object ever has it
const unsigned INVALID_OBJECT = 0xffffffffu;

// Starts the audio system and its thread; -1 when the thread already runs
int initialise();
// Unloads every bank, ends the thread (waiting for it) and deletes the system
int shutdown();

void pushCommand(const Command& command);

void play(int object, int sound);
void play(int object, const char* sound);
// Stops the first voice of the object that was started with that sound
void stop(int object, int sound);
void stop(int object, const char* sound);
void stopAll(int object);
void triggerEvent(int object, const char* event);
// Enum value of an object, by member name or by number (switch groups read it)
void setObjectVariable(int object, const char* enumName, const char* member);
void setObjectVariable(int object, const char* enumName, int value);
// Audio variable value of an object
void setObjectVariable(int object, const char* variable, float value);
void setObjectPosition(int object, const vec3& position);
void setPosition(int object, const vec3& position);
// Moves every mixer that follows the audio variable to the value
void setVariable(const char* variable, float value);
void setListenerPosition(const vec3& position);
void loadBank(const char* path);
void unloadBank(const char* path);

// A new audio object: the first free slot from 1 up, else a new slot (so the first object
// of the program is 0). INVALID_OBJECT while the audio system is down.
unsigned createObject();
// The object goes at once; the audio thread deletes it on its next pass
void destroyObject(unsigned id);

} // namespace audio
