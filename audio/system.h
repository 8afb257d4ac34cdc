// The audio system's state: loaded banks, the named tables they fill, audio objects and the
// time-ordered end events. One instance exists while the audio system is up. After the audio
// thread starts only that thread touches it, except the object table, which the game thread
// changes under the object lock (createObject, destroyObject).
#pragma once

#include "audio/audio.h"
#include "audio/playback.h"
#include "audio/soundbank.h"

namespace base {
class Mutex;
}

namespace audio {

class System {
public:
	// Makes entry 0 of the mixers ("master", volume 1), attenuations and variables
	System();
	// Frees whatever is still loaded or alive
	~System();
	System(const System&) = delete;
	System& operator=(const System&) = delete;

	bool loadBank(const char* path);
	// Frees the first bank of that name; it stays in the banks array, empty
	bool unloadBank(const char* name);
	// Stops the voices playing the bank's sounds, unloads their sources, deletes the entries
	void freeBank(SoundBank* bank);
	SoundBank* getBank(int id) const;
	SoundEntry* getSound(int id) const;
	// Entry index for the name in the bank: the registered one for a known name (the bank
	// grows to hold it), else a new null entry, registered when the name is not empty.
	// -1 when the bank is full.
	int reserveSound(SoundBank* bank, const char* name);
	const char* getSoundName(int id) const;

	// Get-or-create by name; 0 for a null or empty name
	int addEvent(const char* name);
	int addAttenuation(const char* name);
	int addEnum(const char* name);
	int addMixer(const char* name);
	int addVariable(const char* name);

	bool loadSource(Sound* sound);
	void unloadSource(Sound* sound);

	// Null when the id is outside the table or its slot is empty. Takes the object lock.
	AudioObject* getObject(unsigned id) const;

	Array<SoundBank*> banks;
	Array<Attenuation> attenuations;
	Array<Mixer> mixers;
	Array<AudioVariable> variables;
	Array<AudioEnum> enums;
	Array<AudioEvent> events;
	base::HashMap<int> soundNames;
	base::HashMap<int> attenuationNames;
	base::HashMap<int> mixerNames;
	base::HashMap<int> variableNames;
	base::HashMap<int> enumNames;
	base::HashMap<int> eventNames;
	Array<AudioObject*> objects;
	Array<AudioObject*> deleted;
	Array<TimedEvent> timedEvents;

private:
	// Refuses groups that can reach themselves through their members
	void refuseGroupCycles(SoundBank* bank);
	void stopBankVoices(SoundBank* bank);
};

// The System while the audio system is up, else null
System* getSystem();

// Guards the object table and the list of objects awaiting deletion
base::Mutex& getObjectLock();

// For tests that run the audio thread's work themselves: the System without the thread.
// The caller makes an OpenAL context current and calls runPass; false when a system exists.
bool createSystem();
void destroySystem();
// One pass of the audio thread's loop: the queued commands, the due end events and the
// deletions. False once QUIT has been executed.
bool runPass(System& system);

} // namespace audio
