// Playback: audio objects are sound emitters with a position. Playing a sound id on one
// resolves groups down to one sound, takes a voice (an OpenAL source) of the object, routes it
// through the sound's target mixer for its gain, starts it and schedules an end event for the
// moment its decoded length runs out. End events count loops and free voices.
// Everything here runs on the audio thread.
#pragma once

#include "base/src/array.h"
#include "base/src/math.h"

#include <cstdint>

namespace audio {

struct Sound;
struct TimedEvent;

// A voice. A null sound means the voice is free; a free voice keeps its source for reuse.
struct PlayingSound {
	Sound* sound;
	unsigned source; // 0 while the voice has none
	unsigned char loopsLeft;
	int soundId; // the id asked for (before group resolution), -1 once freed
	// When the device should reach the end of the pass now playing; the end event looks at
	// the source itself then and may set a later time
	int64_t endTime;
};

struct EnumValue {
	int enumIndex;
	int value;
};

struct FloatValue {
	int variable;
	float value;
};

class AudioObject {
public:
	explicit AudioObject(unsigned id);
	// Stops every voice
	~AudioObject();
	AudioObject(const AudioObject&) = delete;
	AudioObject& operator=(const AudioObject&) = delete;

	// 0 when a voice started; -1 for an id without an entry; 254 for a group that plays
	// nothing; 255 for a sound not defined or not loaded
	int play(int id);
	// Stops the first voice started with that id
	void stop(int id);
	void stopAll();
	void setPosition(const vec3& position);
	void setFloat(int variable, float value);
	void setInt(int enumIndex, int value);
	void onTimedEvent(const TimedEvent& event);
	void scheduleEnd(int slot);

	// Sets the gain of a voice that is playing through the mixer; anything else is left
	// alone (a route can outlive its voice until the mixer hears of it)
	void setVoiceGain(int slot, int mixer, float gain);
	// Stops and frees every voice playing one of the sounds, and detaches the buffers of
	// all free voices' sources, so the sounds and their buffers can be deleted
	void releaseSounds(const Sound* const* sounds, unsigned count);

	unsigned getId() const { return m_id; }
	const vec3& getPosition() const { return m_position; }
	const Array<PlayingSound>& getVoices() const { return m_voices; }
	// The object's value for the enum, or fallback when it has none
	int getInt(int enumIndex, int fallback) const;
	// The object's value for the audio variable, or fallback when it has none
	float getFloat(int variable, float fallback) const;

private:
	// Leaves the voice's mixer and, unless its own end event is running, drops that event
	void freeVoice(PlayingSound& voice, int slot, bool cancelEnd);

	unsigned m_id;
	vec3 m_position;
	vec3 m_velocity;
	Array<EnumValue> m_enumValues;
	Array<FloatValue> m_floatValues;
	Array<PlayingSound> m_voices;
};

struct TimedEvent {
	int64_t time;
	AudioObject* object; // null once the object is deleted
	int slot;
};

// Routes hold the object id in their low 18 bits and the voice slot above
const int ROUTE_SLOT_SHIFT = 18;
const unsigned ROUTE_OBJECT_MASK = (1u << ROUTE_SLOT_SHIFT) - 1;
inline int makeRoute(unsigned object, int slot) { return (int)(object & ROUTE_OBJECT_MASK) | slot << ROUTE_SLOT_SHIFT; }

// z mod n from a multiply-with-carry state seeded once from base::rand()
unsigned randomIndex(unsigned n);

// Microseconds on a monotonic clock (or on the clock a test installed)
int64_t getTimeMicroseconds();
// Replaces the clock; null restores the real one. For tests that drive time themselves.
void setClock(int64_t (*clock)());

} // namespace audio
