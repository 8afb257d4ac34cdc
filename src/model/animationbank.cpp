/*
 * Keeps, per animation id, a singly linked chain of entries in insertion order, and also a list of
 * the entries filed for parameter selection, sorted by the root speed that add measures. add
 * measures the root bone's start pose and its change over the clip before filing, so the speed is
 * known when the sorted list is rebuilt. pick draws by weight within one chain. pickByParameter
 * walks the sorted list and switches entry at the midpoint between neighbouring speeds.
 */
#include "src/model/animationbank.h"
#include "base/src/random.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace base {
namespace bmodel {

	// The name is copied with strdup, so the destructor releases it with free.
	AnimationBank::AnimationBank(const char* rootBone) : m_rootBone(rootBone ? strdup(rootBone) : nullptr) {}

	AnimationBank::~AnimationBank() {
		for(Entry* head : m_chains) {
			while(head) {
				Entry* next = head->next;
				delete head;
				head = next;
			}
		}
		free(m_rootBone);
	}

	void AnimationBank::add(const AnimationId& id, Animation* animation, int flags, float weight, bool byParameter) {
		if(!animation) return;
		const unsigned index = id.getIndex();
		// An invalid id has nowhere to go in the chain table
		if(!id.isValid()) return;
		// Slots for ids that never get an entry stay null, which pick treats as no entry.
		if(index >= m_chains.size()) m_chains.resize(index + 1, nullptr);
		Entry* entry = new Entry();
		entry->id = id;
		entry->animation = animation;
		entry->weight = weight;
		entry->flags = flags;
		Entry** tail = &m_chains[index];
		while(*tail) tail = &(*tail)->next;
		*tail = entry;
		// Must run before the sort below, because speed is set only here. It stays 0 when there is
		// no root bone, no root track or an empty clip.
		measureRootMotion(entry);
		if(byParameter) {
			m_byParameter.push_back(entry);
			std::sort(m_byParameter.begin(), m_byParameter.end(),
			          [](const Entry* a, const Entry* b) { return a->speed < b->speed; });
		}
	}

	void AnimationBank::measureRootMotion(Entry* e) const {
		const Animation* a = e->animation;
		if(!m_rootBone || a->getLength() == 0) return;
		const int track = a->getTrackIndex(m_rootBone);
		if(track < 0) return;
		const float length = (float)a->getLength();
		vec3 endPosition;
		Quaternion endRotation;
		a->samplePosition(track, 0.f, 0, &e->rootStartPosition);
		a->samplePosition(track, length, 0, &endPosition);
		a->sampleRotation(track, 0.f, 0, &e->rootStartRotation);
		a->sampleRotation(track, length, 0, &endRotation);
		e->rootTranslation = endPosition - e->rootStartPosition;
		e->rootRotation = endRotation * e->rootStartRotation.conjugate();
		// Example: rate 30 and a root moving 60 along z over 120 frames give 30 x 60 / 120 = 15
		// units per second.
		e->speed = a->getRate() * (e->rootTranslation.z / length);
	}

	AnimationBank::Entry* AnimationBank::pick(const AnimationId& id, int flagBit) const {
		// Only the low five bits of flagBit count, so bit 33 tests bit 1. The default flags of -1
		// pass every bit.
		const int mask = 1 << (flagBit & 31);
		const unsigned index = id.getIndex();
		if(index >= m_chains.size() || !m_chains[index]) return nullptr;
		Entry* head = m_chains[index];
		// A lone entry is returned without looking at its weight.
		if(!head->next) return (head->flags & mask) ? head : nullptr;

		float sum = 0;
		for(Entry* e = head; e; e = e->next) {
			if(e->flags & mask) sum += e->weight;
		}
		// Written as !(sum > 0) so that a zero or NaN total also gives null.
		if(!(sum > 0)) return nullptr;
		double d = base::rand() / 32767.0 * sum;
		Entry* lastPositive = nullptr;
		for(Entry* e = head; e; e = e->next) {
			if(!(e->flags & mask)) continue;
			// Example: weights 1 and 3 give a sum of 4. A draw of 2.5 leaves 1.5 after the first
			// entry and -1.5 after the second, which is picked.
			d -= e->weight;
			if(e->weight > 0) lastPositive = e;
			if(d <= 0) return e;
		}
		// Rounding may leave a sliver of d: the draw belongs to the last entry that can be picked
		return lastPositive;
	}

	AnimationBank::Entry* AnimationBank::pickByParameter(float speed, int flagBit) const {
		if(speed == 0 || m_byParameter.empty()) return nullptr;
		const int mask = 1 << (flagBit & 31);
		const size_t count = m_byParameter.size();
		size_t i = 0;
		while(i < count && !(m_byParameter[i]->flags & mask)) ++i;
		if(i == count) return nullptr;
		Entry* current = m_byParameter[i];
		for(++i; i < count; ++i) {
			Entry* candidate = m_byParameter[i];
			if(!(candidate->flags & mask)) continue;
			// Example: speeds 2 and 6 switch at 4, so a request of 3.9 keeps the speed-2 entry and
			// 4 takes the speed-6 one. A speed below every entry keeps the first usable one.
			if(speed < (current->speed + candidate->speed) / 2) break;
			current = candidate;
		}
		return current;
	}

	bool AnimationBank::isStraightMotion(const Animation* a) const {
		if(!a || a->getLength() == 0 || !m_rootBone) return false;
		const int track = a->getTrackIndex(m_rootBone);
		if(track < 0) return false;
		const Animation::Track* t = a->getTrack(track);
		// The end sample is taken at the last position key, not at the clip length used by
		// measureRootMotion.
		const float last = (float)(t->position.empty() ? 0 : t->position.back().frame);
		vec3 p0, p1;
		Quaternion r0, r1;
		a->samplePosition(track, 0.f, 0, &p0);
		a->samplePosition(track, last, 0, &p1);
		a->sampleRotation(track, 0.f, 0, &r0);
		a->sampleRotation(track, last, 0, &r1);
		// Exact float comparison: any difference at all counts as movement along that axis.
		const int axes = (p0.x != p1.x) + (p0.y != p1.y) + (p0.z != p1.z);
		return axes == 1 && !(r0 != r1);
	}
} // namespace bmodel
} // namespace base
