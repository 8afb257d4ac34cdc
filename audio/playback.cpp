#include "audio/playback.h"
#include "audio/source.h"
#include "audio/system.h"
#include "base/src/log.h"
#include "base/src/random.h"

#include <AL/al.h>

#include <chrono>

namespace audio {

static int64_t (*s_clock)() = nullptr;

int64_t getTimeMicroseconds() {
	if(s_clock) return s_clock();
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	return (int64_t)std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

void setClock(int64_t (*clock)()) { s_clock = clock; }

unsigned randomIndex(unsigned n) {
	static bool seeded = false;
	static uint32_t z = 0;
	if(!seeded) {
		z = (uint32_t)base::rand();
		seeded = true;
	}
	z = 36969u * (z & 0xffffu) + (z >> 16);
	return z % n;
}

// ---------------------------------------------------------------------------------

float Mixer::getGain() const {
	const System* system = getSystem();
	float gain = volume;
	// Parent chains are refused at load when they would loop
	for(int p = parent; p != 0 && system && (unsigned)p < system->mixers.size(); p = system->mixers[p].parent) {
		gain *= system->mixers[p].volume;
	}
	return gain;
}

void Mixer::setVariable(int var, float value) {
	if(variable != var || value == volume) return;
	volume = value;
	const System* system = getSystem();
	const float parentGain = parent != 0 && system ? system->mixers[parent].getGain() : 1.0f;
	applyGain(parentGain);
}

void Mixer::applyGain(float parentGain) {
	System* system = getSystem();
	if(!system) return;
	const float gain = volume * parentGain;
	for(int child : children) system->mixers[child].applyGain(gain);
	for(int route : voices) {
		AudioObject* object = system->getObject((unsigned)route & ROUTE_OBJECT_MASK);
		if(object) object->setVoiceGain(route >> ROUTE_SLOT_SHIFT, id, gain);
	}
}

void Mixer::addVoice(unsigned object, int slot) { voices.push_back(makeRoute(object, slot)); }

void Mixer::removeVoice(unsigned object, int slot) { voices.remove(makeRoute(object, slot)); }

// ---------------------------------------------------------------------------------

AudioObject::AudioObject(unsigned id) : m_id(id) {}

AudioObject::~AudioObject() { stopAll(); }

static Mixer* targetMixer(const Sound* sound) {
	System* system = getSystem();
	if(!system || !sound || sound->target <= 0 || (unsigned)sound->target >= system->mixers.size()) return nullptr;
	return &system->mixers[sound->target];
}

int AudioObject::getInt(int enumIndex, int fallback) const {
	for(const EnumValue& v : m_enumValues) {
		if(v.enumIndex == enumIndex) return v.value;
	}
	return fallback;
}

float AudioObject::getFloat(int variable, float fallback) const {
	for(const FloatValue& v : m_floatValues) {
		if(v.variable == variable) return v.value;
	}
	return fallback;
}

int AudioObject::play(int id) {
	System* system = getSystem();
	if(!system) return -1;
	SoundEntry* entry = system->getSound(id);
	if(!entry) return -1;
	const SoundBank* bank = system->getBank(id);

	while(entry->kind != SINGLE) {
		const SoundGroup* group = static_cast<const SoundGroup*>(entry);
		int member = 0;
		switch(group->kind) {
			case GROUP_RANDOM:
				member = group->children.empty() ? -1 : (int)randomIndex(group->children.size());
				break;
			case GROUP_SEQUENCE:
				member = 0;
				break;
			case GROUP_SWITCH: {
				const int fallback = (unsigned)group->enumIndex < system->enums.size()
				                         ? system->enums[group->enumIndex].defaultValue
				                         : 0;
				member = getInt(group->enumIndex, fallback);
				break;
			}
			default:
				return 254;
		}
		if(member < 0 || (unsigned)member >= group->children.size()) {
			// Nothing to choose from: an empty group, or a switch value naming no member
			return 254;
		}
		const int child = group->children[member];
		entry = (unsigned)child < bank->entries.size() ? bank->entries[child] : nullptr;
		if(!entry) {
			const char* name = system->getSoundName(makeSoundId(child, bank->index));
			logPrint("Error: Sound %s not defined\n", name ? name : "");
			return 255;
		}
	}

	Sound* sound = static_cast<Sound*>(entry);
	if(!sound->source) {
		logPrint("Error: Sound %s not loaded\n", sound->file);
		return 255;
	}

	int slot = 0;
	while((unsigned)slot < m_voices.size() && m_voices[slot].sound) ++slot;
	PlayingSound voice{};
	if((unsigned)slot < m_voices.size()) voice = m_voices[slot];

	float gain = 1.0f;
	if(Mixer* mixer = targetMixer(sound)) {
		mixer->addVoice(m_id, slot);
		gain = mixer->getGain();
	}

	if(!voice.source) alGenSources(1, &voice.source);
	alSourcei(voice.source, AL_BUFFER, (ALint)sound->source->getBuffer());
	alSourcef(voice.source, AL_GAIN, gain);
	alSourcef(voice.source, AL_PITCH, 1.0f);
	alSourcefv(voice.source, AL_POSITION, &m_position.x);
	alSourcefv(voice.source, AL_VELOCITY, &m_velocity.x);
	// A reused source may still loop from its last sound
	alSourcei(voice.source, AL_LOOPING, (sound->flags & SOUND_LOOP) ? 1 : 0);
	alSourcePlay(voice.source);

	voice.sound = sound;
	voice.loopsLeft = (unsigned char)(sound->loopCount & 0xff);
	voice.soundId = id;
	voice.endTime = getTimeMicroseconds() + sound->source->getDuration();
	if((unsigned)slot < m_voices.size())
		m_voices[slot] = voice;
	else
		m_voices.push_back(voice);

	if(!((sound->flags & SOUND_LOOP) && sound->loopCount == 0)) scheduleEnd(slot);
	return 0;
}

void AudioObject::scheduleEnd(int slot) {
	System* system = getSystem();
	if(!system) return;
	const TimedEvent event{m_voices[slot].endTime, this, slot};
	Array<TimedEvent>& events = system->timedEvents;
	if(events.empty()) {
		events.push_back(event);
	} else if(events.front().time >= event.time) {
		events.push_front(event);
	} else if(event.time >= events.back().time) {
		events.push_back(event);
	} else {
		unsigned lo = 0, hi = events.size() - 1;
		while(lo + 1 < hi) {
			const unsigned mid = (lo + hi) / 2;
			if(event.time < events[mid].time)
				hi = mid;
			else
				lo = mid;
		}
		events.insert(event, hi);
	}
}

void AudioObject::freeVoice(PlayingSound& voice, int slot, bool cancelEnd) {
	if(Mixer* mixer = targetMixer(voice.sound)) mixer->removeVoice(m_id, slot);
	voice.sound = nullptr;
	voice.soundId = -1;
	// An end event left behind would end whatever plays in the slot next, even an endless loop
	System* system = getSystem();
	if(cancelEnd && system) {
		for(TimedEvent& event : system->timedEvents) {
			if(event.object == this && event.slot == slot) event.object = nullptr;
		}
	}
}

// Where the device has got to in a voice's current pass through its buffer
struct SourcePosition {
	bool playing;
	bool secondHalf;     // past the middle of the buffer: a loop has not wrapped yet
	int64_t untilTheEnd; // microseconds to the end of the buffer at the device's pace
};

static SourcePosition sourcePosition(unsigned source) {
	SourcePosition position{false, false, 0};
	ALint state = 0, offset = 0, buffer = 0;
	alGetSourcei(source, AL_SOURCE_STATE, &state);
	alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
	alGetSourcei(source, AL_BUFFER, &buffer);
	position.playing = state == AL_PLAYING;
	if(buffer == 0) return position;
	ALint size = 0, bits = 0, channels = 0, rate = 0;
	alGetBufferi((ALuint)buffer, AL_SIZE, &size);
	alGetBufferi((ALuint)buffer, AL_BITS, &bits);
	alGetBufferi((ALuint)buffer, AL_CHANNELS, &channels);
	alGetBufferi((ALuint)buffer, AL_FREQUENCY, &rate);
	const int64_t frameBytes = (int64_t)channels * bits / 8;
	if(frameBytes <= 0 || rate <= 0) return position;
	const int64_t frames = size / frameBytes;
	const int64_t left = frames > offset ? frames - offset : 0;
	position.secondHalf = (int64_t)offset * 2 > frames;
	position.untilTheEnd = left * 1000000 / rate;
	return position;
}

// A device starts a sound at its next mixing period, not when it is told to, so a voice's end
// time by the clock can come before the device has got there. The looking again is not
// sooner than this, so that a device that stalls is not asked about it over and over.
static const int64_t RECHECK_MICROSECONDS = 2000;

void AudioObject::onTimedEvent(const TimedEvent& event) {
	if(event.slot < 0 || (unsigned)event.slot >= m_voices.size()) return;
	PlayingSound& voice = m_voices[event.slot];
	if(!voice.sound) return;
	// The voice was restarted after this event was scheduled
	if(event.time < voice.endTime) return;

	const SourcePosition position = sourcePosition(voice.source);
	const int64_t now = getTimeMicroseconds();
	const auto lookAgain = [&](int64_t after) {
		voice.endTime = now + (after > RECHECK_MICROSECONDS ? after : RECHECK_MICROSECONDS);
		scheduleEnd(event.slot);
	};
	if(voice.loopsLeft > 0) {
		// The loop ends when the device wraps round to the start of the buffer. Until it has,
		// switching the loop off would make the pass now playing the last.
		if(position.playing && position.secondHalf) {
			lookAgain(position.untilTheEnd);
			return;
		}
		logPrint("Finished loop %s\n", voice.sound->file);
		if(voice.loopsLeft == 1) alSourcei(voice.source, AL_LOOPING, 0);
		--voice.loopsLeft;
		// The next pass ends when the device gets through the buffer again
		const int64_t duration = voice.sound->source ? voice.sound->source->getDuration() : 0;
		voice.endTime = now + (position.playing ? position.untilTheEnd : duration);
		scheduleEnd(event.slot);
	} else if(position.playing) {
		// Stopping now would cut off the end of the last pass
		lookAgain(position.untilTheEnd);
	} else {
		alSourceStop(voice.source);
		freeVoice(voice, event.slot, false);
	}
}

void AudioObject::stop(int id) {
	for(unsigned slot = 0; slot < m_voices.size(); ++slot) {
		PlayingSound& voice = m_voices[slot];
		if(!voice.sound || voice.soundId != id) continue;
		alSourceStop(voice.source);
		alDeleteSources(1, &voice.source);
		voice.source = 0;
		freeVoice(voice, (int)slot, true);
		return;
	}
}

void AudioObject::stopAll() {
	for(unsigned slot = 0; slot < m_voices.size(); ++slot) {
		PlayingSound& voice = m_voices[slot];
		if(voice.sound) {
			alSourceStop(voice.source);
			freeVoice(voice, (int)slot, true);
		}
		if(voice.source) alDeleteSources(1, &voice.source);
		voice.source = 0;
	}
	m_voices.clear();
}

void AudioObject::setPosition(const vec3& position) {
	m_position = position;
	for(const PlayingSound& voice : m_voices) {
		if(voice.sound) alSourcefv(voice.source, AL_POSITION, &m_position.x);
	}
}

void AudioObject::setFloat(int variable, float value) {
	for(FloatValue& v : m_floatValues) {
		if(v.variable == variable) {
			v.value = value;
			return;
		}
	}
	m_floatValues.push_back(FloatValue{variable, value});
}

void AudioObject::setInt(int enumIndex, int value) {
	for(EnumValue& v : m_enumValues) {
		if(v.enumIndex == enumIndex) {
			v.value = value;
			return;
		}
	}
	m_enumValues.push_back(EnumValue{enumIndex, value});
}

void AudioObject::setVoiceGain(int slot, int mixer, float gain) {
	if(slot < 0 || (unsigned)slot >= m_voices.size()) return;
	const PlayingSound& voice = m_voices[slot];
	if(!voice.sound || voice.sound->target != mixer) return;
	alSourcef(voice.source, AL_GAIN, gain);
}

void AudioObject::releaseSounds(const Sound* const* sounds, unsigned count) {
	for(unsigned slot = 0; slot < m_voices.size(); ++slot) {
		PlayingSound& voice = m_voices[slot];
		if(voice.sound) {
			bool ours = false;
			for(unsigned i = 0; i < count && !ours; ++i) ours = sounds[i] == voice.sound;
			if(!ours) continue;
			alSourceStop(voice.source);
			freeVoice(voice, (int)slot, true);
		}
		// A buffer still attached to any source cannot be deleted
		if(voice.source) alSourcei(voice.source, AL_BUFFER, 0);
	}
}

} // namespace audio
