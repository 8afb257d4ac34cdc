// Sound banks and the records they fill: sounds, groups, mixers, attenuations, audio
// variables, enums and events, as read from a sound bank XML file.
// A sound id is the entry index within its bank in bits 0 to 19 and the bank index from bit
// 20 up. The tables live in the System; they are Array<T> tables, whose slots start as zero
// bytes, so an all-zero record of each type here is a valid empty one.
#pragma once

#include "base/src/array.h"
#include "base/src/hashmap.h"

namespace base {
class XMLElement;
}

namespace audio {

class Source;
class System;

enum SoundKind { SINGLE = 1, GROUP_BASIC = 2, GROUP_RANDOM = 3, GROUP_SEQUENCE = 4, GROUP_SWITCH = 5 };
enum SoundFlags { SOUND_LOOP = 1, SOUND_STREAM = 4 };

const int MAX_BANK_ENTRIES = 0x100000;

inline int makeSoundId(int index, int bank) { return index | bank << 20; }
inline int soundIndex(int id) { return id & 0xfffff; }
inline int soundBank(int id) { return id >> 20; }

struct ValueRange {
	float value;
	int variable; // audio variable index, 0 = none
	float variance;
};

// Every bank entry begins with its kind
struct SoundEntry {
	int kind;
};

// A sound, and the settings block that cascades from the root through groups to sounds
// (kind 0 while it is only a block being inherited). Copied as one unit.
struct Sound : SoundEntry {
	int loopCount;
	Source* source; // null until loaded
	char file[64];
	int attenuation; // attenuation index, 0 = none
	int target;      // mixer index, 0 = none
	ValueRange gain;
	ValueRange pitch;
	int flags;
	float fadeIn;
	float fadeOut;
};

// Chooses one member when played
struct SoundGroup : SoundEntry {
	int enumIndex;       // the enum a switch group follows
	Array<int> children; // entry indices of the members, in document order
};

// A volume in a chain of mixers; voices routed through it take its gain
struct Mixer {
	int id;
	int parent; // mixer index, 0 = none
	float volume;
	int variable; // audio variable whose value becomes the volume, 0 = none
	float variance;
	Array<int> voices;   // routes: object id | voice slot << 18
	Array<int> children; // child mixers; the file format adds none

	// The volume times the parent chain's gain; mixer 0 never scales those below it
	float getGain() const;
	void setVariable(int variable, float value);
	// Gives every routed voice volume * parentGain
	void applyGain(float parentGain);
	void addVoice(unsigned object, int slot);
	void removeVoice(unsigned object, int slot);
};

struct Attenuation {
	float falloff;
	float distance;
};

struct AudioVariable {
	float value, min, max;
};

struct AudioEnum {
	int defaultValue;
	base::HashMap<int> members; // member name to number
};

struct EventAction {
	int action; // 1 play, 2 stop
	int sound;  // entry index
};

struct AudioEvent {
	Array<EventAction> actions;
};

class SoundBank {
public:
	SoundBank(int index, const char* name);
	~SoundBank();
	SoundBank(const SoundBank&) = delete;
	SoundBank& operator=(const SoundBank&) = delete;

	// Applies the element's settings children to settings, then reads its definition
	// children in document order. parent is the group being read, or null at the root.
	void load(System& system, SoundGroup* parent, const char* prefix, const base::XMLElement& element, Sound& settings);

	int index;
	char* name;
	Array<SoundEntry*> entries; // a reserved entry not yet defined is null
	// Entries replaced while the bank is read; deleted once reading is done, since the
	// reader may still be inside one of them
	Array<SoundEntry*> replaced;
};

// Deletes a bank entry by its kind
void deleteEntry(SoundEntry* entry);

// The registered value of name, or -1
int findIndex(const char* name, const base::HashMap<int>& names);
// "prefix.name" in a static buffer that the next call overwrites; null for a missing name
const char* qualifyName(const char* prefix, const char* name);

} // namespace audio
