/*
 * Reads sound-bank XML into the System and tears banks down again. loadBank parses one file
 * through SoundBank::load, which walks the element tree recursively. Along the way it qualifies
 * names with the enclosing group's name and a dot, reserves entry slots, and registers mixers,
 * enums, variables, attenuations and events in the System's tables. Once the tree is read,
 * replaced definitions are deleted and self-referring groups are refused. The bank then takes its
 * slot, replacing an earlier load of the same path, and only then are sources loaded. freeBank
 * stops every voice on the bank's sounds, under the object lock, before unloading sources and
 * deleting entries.
 */
#include "audio/soundbank.h"
#include "audio/source.h"
#include "audio/system.h"
#include "base/src/log.h"
#include "base/src/thread.h"
#include "base/src/xml.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace audio {

// Deletes through the concrete type chosen by kind: every kind other than SINGLE is a SoundGroup.
void deleteEntry(SoundEntry* entry) {
	if(!entry) return;
	if(entry->kind == SINGLE)
		delete static_cast<Sound*>(entry);
	else
		delete static_cast<SoundGroup*>(entry);
}

// Returns -1 for a null or unknown name, so callers test for a negative index.
int findIndex(const char* name, const base::HashMap<int>& names) {
	if(!name) return -1;
	const base::HashMap<int>::const_iterator it = names.find(name);
	return it == names.end() ? -1 : it->value;
}

// The result lives in one static buffer that the next call overwrites, so callers copy it before
// qualifying again. An empty name gives null, and no prefix gives the bare name. Otherwise the
// result is prefix.name: ui and click give ui.click, cut to 127 characters.
const char* qualifyName(const char* prefix, const char* name) {
	static char buffer[128];
	if(!name || !name[0]) return nullptr;
	if(!prefix || !prefix[0]) return name;
	snprintf(buffer, sizeof(buffer), "%s.%s", prefix, name);
	return buffer;
}

static const char* orEmpty(const char* text) { return text ? text : ""; }

// ---------------------------------------------------------------------------------

SoundBank::SoundBank(int index, const char* name) : index(index), name(strdup(name)) {}

// Both the live entries and any still held in replaced are deleted.
SoundBank::~SoundBank() {
	for(SoundEntry* entry : entries) deleteEntry(entry);
	for(SoundEntry* entry : replaced) deleteEntry(entry);
	free(name);
}

// An empty or null name gives 0, the placeholder slot, and a known name gives its index. Otherwise
// a value-initialised record is appended and its name registered, so a name used before its
// definition still gets a stable index.
template <class T> static int getOrCreate(const char* name, base::HashMap<int>& names, Array<T>& array) {
	if(!name || !name[0]) return 0;
	const int found = findIndex(name, names);
	if(found >= 0) return found;
	const T empty{};
	array.push_back(empty);
	const int index = (int)array.size() - 1;
	names[name] = index;
	return index;
}

int System::addEvent(const char* name) { return getOrCreate(name, eventNames, events); }
int System::addAttenuation(const char* name) { return getOrCreate(name, attenuationNames, attenuations); }
int System::addEnum(const char* name) { return getOrCreate(name, enumNames, enums); }
int System::addVariable(const char* name) { return getOrCreate(name, variableNames, variables); }
int System::addMixer(const char* name) {
	const int index = getOrCreate(name, mixerNames, mixers);
	// The mixer records its own index. Mixer::applyGain passes it to setVoiceGain, which compares
	// it with each voice's target.
	mixers[index].id = index;
	return index;
}

SoundBank* System::getBank(int id) const {
	const int bank = soundBank(id);
	return bank >= 0 && (unsigned)bank < banks.size() ? banks[bank] : nullptr;
}

// Null for a bank that does not exist, an index past the bank's entries, or a slot reserved by
// name but never defined.
SoundEntry* System::getSound(int id) const {
	const SoundBank* bank = getBank(id);
	if(!bank) return nullptr;
	const unsigned index = (unsigned)soundIndex(id);
	return index < bank->entries.size() ? bank->entries[index] : nullptr;
}

// Returns the entry index within the bank, or -1 when a new slot would pass MAX_BANK_ENTRIES. A
// name seen before keeps its index, so reloads and forward references land in the same slot. An
// unnamed request always takes a new slot.
int System::reserveSound(SoundBank* bank, const char* name) {
	const bool named = name && name[0];
	if(named) {
		const int registered = findIndex(name, soundNames);
		if(registered >= 0) {
			// A name registered by another bank (or an earlier load) keeps its id; this
			// bank grows to hold the entry it names
			const unsigned index = (unsigned)soundIndex(registered);
			while(bank->entries.size() <= index) bank->entries.push_back(nullptr);
			return (int)index;
		}
	}
	if(bank->entries.size() >= (unsigned)MAX_BANK_ENTRIES) {
		logPrint("Error: Sound bank %s is full\n", bank->name);
		return -1;
	}
	bank->entries.push_back(nullptr);
	const int index = (int)bank->entries.size() - 1;
	if(named) soundNames[name] = makeSoundId(index, bank->index);
	return index;
}

// A linear search of every registered name, giving null when no name maps to the id. Its callers
// use the result only in log lines.
const char* System::getSoundName(int id) const {
	for(base::HashMap<int>::const_iterator it = soundNames.begin(); it != soundNames.end(); ++it) {
		if(it->value == id) return it->key;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------------

static ValueRange readValueRange(System& system, const base::XMLElement& e, ValueRange range) {
	// Missing attributes reset value to 1 and variance to 0 rather than keeping the inherited
	// ones. The variable is replaced only when the attribute is given.
	range.value = e.attribute("value", 1.0f);
	range.variance = e.attribute("variance", 0.0f);
	if(e.hasAttribute("variable")) range.variable = system.addVariable(e.attribute("variable"));
	return range;
}

// The settings children of an element change the block of the element that holds them
static void applySettings(System& system, const base::XMLElement& element, Sound& block) {
	// Settings tags may appear anywhere among the element's children. Tags that are not settings,
	// sound and group among them, are skipped here.
	for(const base::XMLElement& e : element) {
		if(e.type() != base::XML::TAG) continue;
		if(e == "source") {
			const char* file = e.attribute("file", "");
			snprintf(block.file, sizeof(block.file), "%s", file);
			if(e.attribute("stream", 0) != 0) block.flags |= SOUND_STREAM;
		} else if(e == "target") {
			// An empty or missing mixer name gives 0, the master.
			block.target = system.addMixer(e.attribute("mixer"));
		} else if(e == "gain") {
			block.gain = readValueRange(system, e, block.gain);
		} else if(e == "pitch") {
			block.pitch = readValueRange(system, e, block.pitch);
		} else if(e == "loop") {
			// Without a count the loop count is 0, which playback treats as endless: play
			// schedules no end event for a looping sound whose count is 0.
			block.loopCount = e.attribute("count", 0);
			block.flags |= SOUND_LOOP;
		} else if(e == "attenuation") {
			block.attenuation = system.addAttenuation(e.attribute("ref"));
		} else if(e == "transition") {
			block.fadeIn = e.attribute("fadein", 0.0f);
			block.fadeOut = e.attribute("fadeout", 0.0f);
		}
	}
}

// Used only to word the log line. GROUP_BASIC and any unknown kind both read as basic.
static const char* groupKindName(int kind) {
	switch(kind) {
		case GROUP_RANDOM:
			return "random";
		case GROUP_SEQUENCE:
			return "sequence";
		case GROUP_SWITCH:
			return "switch";
		default:
			return "basic";
	}
}

// True when following the parent chain up from mixer `from` reaches `mixer`
static bool mixerChainReaches(const System& system, int from, int mixer) {
	// The walk stops at the master (0) and takes at most mixers.size()+1 steps, so it ends even if
	// the existing chain already loops. With mixer 1 targeting 2, loading 2 with target 1 walks to
	// 1 and then to 2, so the target is refused.
	for(unsigned steps = 0; from != 0 && steps <= system.mixers.size(); ++steps) {
		if(from == mixer) return true;
		from = system.mixers[from].parent;
	}
	return from == mixer;
}

static void loadMixer(System& system, const char* prefix, const base::XMLElement& element) {
	const char* qualified = qualifyName(prefix, element.attribute("name"));
	if(!qualified) return;
	char name[128];
	// Copied because the qualifier's buffer is shared by every qualifyName call.
	snprintf(name, sizeof(name), "%s", qualified);
	const int index = system.addMixer(name);
	// 0 comes back for the name master, which the System constructor registered, so the master
	// cannot be redefined here.
	if(index == 0) {
		logPrint("Error: Mixer must be named\n");
		return;
	}
	logPrint("Creating mixer '%s' as %d\n", name, index);
	system.mixers[index].id = index;
	for(const base::XMLElement& e : element) {
		if(e.type() != base::XML::TAG) continue;
		if(e == "volume") {
			// Starts from the mixer's current values, though readValueRange resets value and
			// variance when their attributes are missing.
			ValueRange range{system.mixers[index].volume, system.mixers[index].variable, system.mixers[index].variance};
			range = readValueRange(system, e, range);
			Mixer& mixer = system.mixers[index];
			mixer.volume = range.value;
			mixer.variable = range.variable;
			mixer.variance = range.variance;
		} else if(e == "target") {
			// May append a mixer, so the index is looked up again afterwards
			const int parent = system.addMixer(e.attribute("mixer"));
			// A target of 0 (the master, or no name) can never close a loop. A refused target
			// leaves the earlier parent in place.
			if(parent != 0 && mixerChainReaches(system, parent, index)) {
				logPrint("Error: Mixer '%s' cannot target '%s': the chain would loop\n", name,
				         orEmpty(e.attribute("mixer")));
				continue;
			}
			system.mixers[index].parent = parent;
		}
	}
}

static void loadEnum(System& system, const char* name, const base::XMLElement& element) {
	const int index = system.addEnum(name);
	// A missing default gives 0. Reloading an enum keeps the members of the earlier load;
	// numbering restarts at 0 and overwrites members with the same names.
	system.enums[index].defaultValue = element.attribute("default", 0);
	int number = 0;
	for(const base::XMLElement& e : element) {
		if(e.type() == base::XML::COMMENT) continue;
		// A member comes from a child's text or, failing that, a tag's name attribute. Children
		// with neither are skipped and do not use up a number.
		const char* member = e.text();
		if(!member || !member[0]) member = e.type() == base::XML::TAG ? e.attribute("name") : nullptr;
		if(!member || !member[0]) continue;
		system.enums[index].members[member] = number++;
	}
}

static void loadEvent(System& system, SoundBank* bank, const char* name, const base::XMLElement& element) {
	const int index = system.addEvent(name);
	for(const base::XMLElement& e : element) {
		if(e.type() != base::XML::TAG) continue;
		// 1 is play and 2 is stop.
		const int action = e == "play" ? 1 : e == "stop" ? 2 : 0;
		if(action == 0) continue; // "set" is recognised and stores nothing
		// Reserving by name lets an event name a sound defined later in the file; the slot stays
		// empty until that definition arrives.
		const int sound = system.reserveSound(bank, e.attribute("sound"));
		if(sound < 0) continue;
		system.events[index].actions.push_back(EventAction{action, sound});
	}
}

// Puts a definition into an entry, keeping the one it replaces alive until reading ends
static void defineEntry(SoundBank* bank, int index, SoundEntry* entry) {
	// The old definition moves to replaced, and loadBank deletes that list once the whole tree has
	// been read.
	if(bank->entries[index]) bank->replaced.push_back(bank->entries[index]);
	bank->entries[index] = entry;
}

void SoundBank::load(System& system, SoundGroup* parent, const char* prefix, const base::XMLElement& element,
                     Sound& settings) {
	// Applied before any child is read, so a settings tag placed after a sound still affects it:
	// every sound copies the block as it stands after this call.
	applySettings(system, element, settings);

	for(const base::XMLElement& e : element) {
		if(e.type() != base::XML::TAG) continue;

		// A ref adds a member by name without defining it, reserving the slot so the definition
		// may come later. Outside a group there is no parent to add it to.
		if(e == "sound" && e.hasAttribute("ref")) {
			const char* ref = e.attribute("ref");
			if(!parent) {
				logPrint("Error: Referenced sound outside group\n");
				continue;
			}
			logPrint("Sound '%s' referenced from '%s'\n", ref, orEmpty(prefix));
			const int member = system.reserveSound(this, ref);
			if(member >= 0) parent->children.push_back(member);

		} else if(e == "sound") {
			const char* qualified = qualifyName(prefix, e.attribute("name"));
			if(!qualified) {
				logPrint("Error: Sound must have a name\n");
				continue;
			}
			char name[128];
			snprintf(name, sizeof(name), "%s", qualified);
			const int entry = system.reserveSound(this, name);
			if(entry < 0) continue;
			logPrint("Creating sound '%s' as %d\n", name, entry);
			// Starts from a copy of the inherited block, then applies the sound's own settings
			// children on top. source stays null until loadBank loads the audio data.
			Sound* sound = new Sound(settings);
			sound->kind = SINGLE;
			sound->source = nullptr;
			if(entries[entry]) logPrint("Warning: sound %s already exists\n", name);
			defineEntry(this, entry, sound);
			// Parents list their members by entry index, so a later redefinition keeps the same
			// member.
			if(parent) parent->children.push_back(entry);
			applySettings(system, e, *sound);

		} else if(e == "mixer") {
			loadMixer(system, prefix, e);

		} else if(e == "group") {
			const char* qualified = qualifyName(prefix, e.attribute("name"));
			// Each level keeps its own copy: the qualifier's buffer is shared by all calls
			char groupName[128] = "";
			if(qualified) snprintf(groupName, sizeof(groupName), "%s", qualified);

			SoundGroup* group = new SoundGroup();
			group->kind = GROUP_BASIC;
			const char* type = e.attribute("type", "");
			if(strcmp(type, "random") == 0)
				group->kind = GROUP_RANDOM;
			else if(strcmp(type, "sequence") == 0)
				group->kind = GROUP_SEQUENCE;
			else if(strcmp(type, "switch") == 0) {
				group->kind = GROUP_SWITCH;
				group->enumIndex = system.addEnum(e.attribute("enum"));
			} else if(type[0])
				logPrint("Warning: Undefined group type '%s'\n", type);

			// A named group reserves its slot by name, while an unnamed one takes a new slot
			// directly. If the bank is full, the group is dropped and its subtree is never read.
			int entry;
			if(qualified) {
				entry = system.reserveSound(this, groupName);
				if(entry >= 0 && entries[entry]) logPrint("Warning: group %s already exists\n", groupName);
			} else if(entries.size() < (unsigned)MAX_BANK_ENTRIES) {
				entries.push_back(nullptr);
				entry = (int)entries.size() - 1;
			} else {
				entry = -1;
			}
			if(entry < 0) {
				delete group;
				continue;
			}
			defineEntry(this, entry, group);
			if(parent) parent->children.push_back(entry);
			logPrint("Creating %s group '%s' as %d\n", groupKindName(group->kind), groupName, entry);

			// Each group gets its own copy of the block, so its settings reach its members but not
			// its siblings. An unnamed group passes on the parent's prefix, so its members are
			// named as if they sat in the parent.
			Sound inherited = settings;
			load(system, group, qualified ? groupName : prefix, e, inherited);

		} else if(e == "attenuation") {
			const int index = system.addAttenuation(qualifyName(prefix, e.attribute("name")));
			// 0 means the name was empty: qualifyName gave null and getOrCreate answered the
			// placeholder.
			if(index == 0) {
				logPrint("Invalid attenuation name\n");
				continue;
			}
			system.attenuations[index].falloff = e.attribute("fallloff", 0.0f);
			system.attenuations[index].distance = e.attribute("distance", 0.0f);

		} else if(e == "enum") {
			const char* name = qualifyName(prefix, e.attribute("name"));
			if(!name) {
				logPrint("Invalid enum name\n");
				continue;
			}
			loadEnum(system, name, e);

		} else if(e == "variable") {
			const int index = system.addVariable(qualifyName(prefix, e.attribute("name")));
			// As with attenuations, 0 here means no usable name was given.
			if(index == 0) {
				logPrint("Invalid variable name\n");
				continue;
			}
			AudioVariable& variable = system.variables[index];
			variable.value = e.attribute("value", 0.0f);
			variable.min = e.attribute("min", 0.0f);
			variable.max = e.attribute("max", 0.0f);

		} else if(e == "event") {
			const char* qualified = qualifyName(prefix, e.attribute("name"));
			if(!qualified) {
				logPrint("Invalid event name\n");
				continue;
			}
			char name[128];
			// Copied because loadEvent's lookups must not see the shared qualifier buffer change
			// underneath them.
			snprintf(name, sizeof(name), "%s", qualified);
			loadEvent(system, this, name, e);
		}
	}
}

// ---------------------------------------------------------------------------------

void System::refuseGroupCycles(SoundBank* bank) {
	const unsigned count = bank->entries.size();
	auto groupAt = [&](int index) -> SoundGroup* {
		if(index < 0 || (unsigned)index >= count) return nullptr;
		SoundEntry* entry = bank->entries[index];
		return entry && entry->kind != SINGLE ? static_cast<SoundGroup*>(entry) : nullptr;
	};

	// A group is refused when a walk through group members starting at its own members
	// comes back to it
	std::vector<int> cyclic;
	// seen holds g+1 for the group whose walk marked an entry, so it never needs clearing between
	// groups, and each group is expanded at most once per walk.
	std::vector<unsigned> seen(count, 0);
	std::vector<int> stack;
	for(unsigned g = 0; g < count; ++g) {
		const SoundGroup* group = groupAt((int)g);
		if(!group) continue;
		const unsigned mark = g + 1;
		stack.assign(group->children.begin(), group->children.end());
		bool loops = false;
		while(!stack.empty() && !loops) {
			const int member = stack.back();
			stack.pop_back();
			// Example: group 3 lists 5 and group 5 lists 3. The walk from 3 pops 5, pushes 3, then
			// pops 3 and reports a loop; the walk from 5 does the same, so both are refused. A
			// group that only leads into a cycle never comes back to itself and is kept.
			if(member == (int)g) loops = true;
			const SoundGroup* next = groupAt(member);
			if(!next || seen[member] == mark) continue;
			seen[member] = mark;
			stack.insert(stack.end(), next->children.begin(), next->children.end());
		}
		if(loops) cyclic.push_back((int)g);
	}

	// Deleting only after all the walks keeps every walk on the tree as it was read. Groups that
	// listed a refused group keep its index and find a null entry when played.
	for(int g : cyclic) {
		logPrint("Error: Group %s refers to itself and is not loaded\n",
		         orEmpty(getSoundName(makeSoundId(g, bank->index))));
		deleteEntry(bank->entries[g]);
		bank->entries[g] = nullptr;
	}
}

bool System::loadBank(const char* path) {
	base::XML xml = base::XML::load(path);
	const base::XMLElement& root = xml.getRoot();
	// A root with no children loads nothing and leaves any earlier bank of that path in place.
	if(root.size() == 0) return false;

	// A path that is already loaded keeps its bank index, so the sound ids registered for it stay
	// valid.
	int index = (int)banks.size();
	for(unsigned i = 0; i < banks.size(); ++i) {
		if(banks[i] && strcmp(banks[i]->name, path) == 0) {
			index = (int)i;
			break;
		}
	}
	// Bank indices at or above 0x7ff are refused before anything is read.
	if(index >= 0x7ff) {
		logPrint("Error: Too many sound banks to load '%s'\n", path);
		return false;
	}
	SoundBank* bank = new SoundBank(index, path);
	logPrint("Loading '%s' as soundbank %u\n", path, (unsigned)index);

	Sound settings{};
	bank->load(*this, nullptr, nullptr, root, settings);
	// Replaced definitions are deleted only now, once no recursive load still holds a pointer to
	// them.
	for(SoundEntry* entry : bank->replaced) deleteEntry(entry);
	bank->replaced.clear();
	refuseGroupCycles(bank);

	if((unsigned)index == banks.size()) {
		banks.push_back(bank);
	} else {
		// Loading a bank again replaces it; the old one goes with its voices and buffers
		SoundBank* old = banks[index];
		freeBank(old);
		delete old;
		banks[index] = bank;
	}

	logPrint("Loading audio data\n");
	// Sources load after the bank is in its slot. A Sound whose source is still null is logged as
	// not loaded when played.
	for(SoundEntry* entry : bank->entries) {
		if(entry && entry->kind == SINGLE) loadSource(static_cast<Sound*>(entry));
	}
	return true;
}

// Frees the first bank whose path matches, but keeps its record in banks, empty, so its index and
// names stay taken. A later loadBank of the same path refills that slot.
bool System::unloadBank(const char* name) {
	if(!name) return false;
	for(SoundBank* bank : banks) {
		if(bank && strcmp(bank->name, name) == 0) {
			freeBank(bank);
			return true;
		}
	}
	return false;
}

// Collects the bank's Sound pointers, then under the object lock lets each object stop the voices
// that play them. Deleted objects are included, because they still own sources until the next pass
// reaps them.
void System::stopBankVoices(SoundBank* bank) {
	std::vector<const Sound*> sounds;
	for(SoundEntry* entry : bank->entries) {
		if(entry && entry->kind == SINGLE) sounds.push_back(static_cast<Sound*>(entry));
	}
	if(sounds.empty()) return;
	base::MutexLock lock(&getObjectLock());
	for(AudioObject* object : objects) {
		if(object) object->releaseSounds(sounds.data(), (unsigned)sounds.size());
	}
	for(AudioObject* object : deleted) object->releaseSounds(sounds.data(), (unsigned)sounds.size());
}

void System::freeBank(SoundBank* bank) {
	// Voices are released first, so every source has its buffer detached before unloadSource runs.
	// The bank record is emptied, not deleted.
	stopBankVoices(bank);
	for(SoundEntry* entry : bank->entries) {
		if(entry && entry->kind == SINGLE) unloadSource(static_cast<Sound*>(entry));
		deleteEntry(entry);
	}
	bank->entries.clear();
}

} // namespace audio
