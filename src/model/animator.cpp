/*
 * Drives an AnimationState on a private copy of a model's skeleton, choosing clips from an
 * AnimationBank. Beside each state channel it keeps a ChannelInfo record holding the bank entry,
 * role, end mode and last root sample. Channels below m_reserved hold the base, parameter and
 * action clips, which cross-fade so their weights sum to 1 as the top one rises. Channels from
 * m_reserved up hold layers, which fade on their own. update advances the channels, applies end
 * modes, fades, gathers root motion, poses now or marks the pose pending, then removes spent
 * channels; operations that change channels or the bank call catchUp first.
 */
#include "src/model/animator.h"
#include "src/model/animationstate.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "base/src/log.h"

#include <utility>

namespace base {
namespace bmodel {

	Animator::Animator() {}

	Animator::~Animator() {
		delete m_state;
		delete m_skeleton;
	}

	void Animator::setModel(Model* model, AnimationBank* bank, bool rootMotion) {
		// The old skeleton goes, and with it any pose still pending on it
		m_bank = bank;
		// The state goes before the skeleton it was built on. Records and stored channel indices
		// are reset so that nothing names an old channel.
		delete m_state;
		delete m_skeleton;
		m_state = nullptr;
		m_skeleton = nullptr;
		m_channels.clear();
		m_baseChannel = m_currentChannel = m_lastActionChannel = -1;
		m_baseId = m_actionId = AnimationId();
		m_parameter = 0;
		// Two low channels are reserved at first; allocateChannel grows the block when needed.
		m_reserved = 2;
		m_rootTranslation = vec3();
		m_rootRotation = Quaternion();
		// Without a skeleton, m_state and m_skeleton stay null and the calls that check them do
		// nothing.
		if(!model || !model->getSkeleton()) return;
		m_skeleton = new Skeleton(*model->getSkeleton());
		if(m_deferred) m_skeleton->setPoseSource(this);
		m_state = new AnimationState(m_skeleton);
		m_rootMotion = rootMotion;
		setBank(bank);
	}

	void Animator::setBank(AnimationBank* bank) {
		catchUp(); // the root bone may change
		m_bank = bank;
		if(!bank || !m_skeleton) return;
		const int root = m_skeleton->getBoneIndex(bank->getRootBone());
		// A root bone name that the skeleton lacks falls back to bone 0.
		m_rootBone = root < 0 ? 0 : root;
		m_restRootRotation.fromMatrix(m_skeleton->getRestLocalMatrix(m_rootBone)).normalise();
		m_restInverseBindRotation.fromMatrix(m_skeleton->getRestInverseBind(m_rootBone)).normalise();
		// Takes fresh root samples without adding motion, so the next accumulating update measures
		// from here.
		updateRootMotion(false);
	}

	void Animator::setFlag(int bit) {
		m_flag = bit;
		const ChannelInfo* base = getChannelInfo(m_baseChannel);
		// Only the base channel is rechecked: if its entry is not usable under the new bit, it is
		// re-picked from the same id.
		if(base && base->entry && !(base->entry->flags & (1 << (bit & 31)))) setBaseAnimation(m_baseId);
	}

	const Animator::ChannelInfo* Animator::getChannelInfo(int index) const {
		return index >= 0 && index < (int)m_channels.size() ? &m_channels[index] : nullptr;
	}

	bool Animator::hasRootTrack(int index) const {
		if(!m_state || !m_skeleton || m_rootBone >= m_skeleton->getBoneCount()) return false;
		const int* map = m_state->getBoneMap(index);
		return m_state->getAnimation(index) && map && map[m_rootBone] >= 0;
	}

	void Animator::setChannel(int index, AnimationBank::Entry* entry, int state, int endMode) {
		if(index < 0) return;
		catchUp();
		if(index >= (int)m_channels.size()) m_channels.resize(index + 1);
		ChannelInfo& c = m_channels[index];
		c.entry = entry;
		c.state = state;
		c.endMode = endMode;
		// The new clip's root starts from where it stands, not from the previous occupant's pose
		c.lastRootPosition = vec3();
		c.lastRootRotation = Quaternion();
		// Callers run this after add and any setProgress, so the sample is taken at the frame the
		// clip starts from.
		if(hasRootTrack(index)) {
			const int track = m_state->getBoneMap(index)[m_rootBone];
			const Animation* a = m_state->getAnimation(index);
			a->samplePosition(track, m_state->getFrame(index), 0, &c.lastRootPosition);
			a->sampleRotation(track, m_state->getFrame(index), 0, &c.lastRootRotation);
		}
	}

	void Animator::removeChannel(int index) {
		m_state->remove(index);
		// m_currentChannel and m_baseChannel are not cleared here.
		if(index < (int)m_channels.size()) m_channels[index] = ChannelInfo();
		if(index == m_lastActionChannel) m_lastActionChannel = -1;
	}

	void Animator::moveChannel(int from, int to) {
		if(from == to) return;
		if((from > to ? from : to) >= (int)m_channels.size()) m_channels.resize((from > to ? from : to) + 1);
		m_state->swap(from, to);
		std::swap(m_channels[from], m_channels[to]);
		// Indices that named either slot follow the swap, so base, current and last action keep
		// pointing at their clips.
		int* numbers[] = {&m_currentChannel, &m_lastActionChannel, &m_baseChannel};
		for(int* n : numbers) {
			if(*n == from)
				*n = to;
			else if(*n == to)
				*n = from;
		}
	}

	// ---------------------------------------------------------------------------------- //

	void Animator::setBaseAnimation(const AnimationId& id) {
		if(!m_state) return;
		m_baseId = id;
		AnimationBank::Entry* entry = m_bank ? m_bank->pick(id, m_flag) : nullptr;
		if(!entry) {
			m_baseChannel = -1;
			return;
		}
		// The same clip already in the base channel is kept, so setting the base again does not
		// restart it.
		if(m_baseChannel >= 0 && m_state->getAnimation(m_baseChannel) == entry->animation) return;
		catchUp();
		const int channel = allocateChannel();
		// Added at weight 0, looping at speed 1. update raises its weight only while it is the top
		// channel, which is when no current channel is set. The previous base is no longer
		// protected from the cross-fade's clearing.
		m_state->add(entry->animation, 1, 2, 0, 1, -1, channel);
		setChannel(channel, entry, BASE, END_LOOP);
		m_baseChannel = channel;
	}

	void Animator::setParameter(float speed) {
		// An unchanged speed does nothing. play resets m_parameter to 0, so a later call with the
		// old speed is not skipped.
		if(!m_state || speed == m_parameter) return;
		catchUp();
		m_parameter = speed;
		AnimationBank::Entry* entry = m_bank ? m_bank->pickByParameter(speed, m_flag) : nullptr;
		if(entry) {
			if(!(m_currentChannel >= 0 && m_state->getAnimation(m_currentChannel) == entry->animation)) {
				bool matched = false;
				float progress = 0;
				for(size_t i = 0; i < m_channels.size(); ++i) {
					if(m_channels[i].state != PARAMETER || !m_state->getAnimation((int)i)) continue;
					if(m_channels[i].entry == entry) {
						m_currentChannel = (int)i;
						matched = true;
						break;
					}
					// Without a match, progress ends as that of the last live parameter channel,
					// which the new gait then follows.
					progress = m_state->getProgress((int)i);
				}
				if(!matched) {
					const ChannelInfo* current = getChannelInfo(m_currentChannel);
					// A parameter channel still at weight 0 has never shown, so it is dropped
					// rather than left to fade.
					if(current && current->state == PARAMETER && m_state->getWeight(m_currentChannel) == 0)
						removeChannel(m_currentChannel);
					const int channel = allocateChannel();
					m_currentChannel = channel;
					m_state->add(entry->animation, 1, 2, 0, 1, -1, channel);
					// The new gait starts in step with the old one
					if(progress > 0) m_state->setProgress(progress, channel);
					setChannel(channel, entry, PARAMETER, END_LOOP);
					updateRootMotion(false);
				}
			}
		} else {
			const ChannelInfo* current = getChannelInfo(m_currentChannel);
			// With no parameter entry the current channel is released, and the base becomes the
			// top of the cross-fade.
			if(current && current->state == PARAMETER) m_currentChannel = -1;
		}
		// A cleared action id makes getActionState report 1 for a parameter-driven channel.
		m_actionId = AnimationId();
		for(int i = m_state->next(-1); i >= 0; i = m_state->next(i)) {
			const ChannelInfo* c = getChannelInfo(i);
			// Example: entry speed 2 and parameter 3 play at 1.5. Entries with speed 0 keep their
			// speed.
			if(c && c->state == PARAMETER && c->entry && c->entry->speed != 0)
				m_state->setSpeed(m_parameter / c->entry->speed, i);
		}
	}

	void Animator::play(const AnimationId& id, int endMode, float speed, bool fade) {
		if(!m_state) return;
		AnimationBank::Entry* entry = m_bank ? m_bank->pick(id, m_flag) : nullptr;
		if(id.isValid() && !entry) logPrint("Missing animation %s\n", id.getName());
		if(!entry) {
			stopAction();
			return;
		}
		catchUp();
		// Playing the clip that is already current changes its end mode, loop and speed in place,
		// without a restart.
		if(m_currentChannel >= 0 && m_state->getAnimation(m_currentChannel) == entry->animation) {
			m_channels[m_currentChannel].endMode = endMode;
			m_state->setLoop(endMode == END_LOOP, m_currentChannel);
			m_state->setSpeed(speed, m_currentChannel);
		} else {
			const int channel = allocateChannel();
			m_currentChannel = m_lastActionChannel = channel;
			// With fade the clip enters at weight 0 and the cross-fade raises it; without fade it
			// is at full weight at once.
			m_state->add(entry->animation, speed, 2, fade ? 0.f : 1.f, endMode == END_LOOP, -1, channel);
			// A reversed clip starts at its end, frame length - 1.
			if(speed < 0) m_state->setProgress(1, channel);
			setChannel(channel, entry, ACTION, endMode);
			updateRootMotion(false);
		}
		m_actionId = id;
		m_parameter = 0;
	}

	void Animator::stopAction() {
		const ChannelInfo* current = getChannelInfo(m_currentChannel);
		// A parameter channel stays current. Any other current channel is released and then fades
		// out, since it is no longer the top.
		if(m_currentChannel >= 0 && !(current && current->state == PARAMETER)) m_currentChannel = -1;
	}

	void Animator::stopAll() {
		if(!m_state) return;
		catchUp();
		for(int i = m_state->next(-1); i >= 0; i = m_state->next(i)) {
			if(i != m_baseChannel) removeChannel(i);
		}
		// The base is the only channel left, so it takes full weight.
		if(m_baseChannel >= 0) m_state->setWeight(1, m_baseChannel);
		m_currentChannel = 0;
		m_actionId = AnimationId();
		m_parameter = 0;
		updateRootMotion(false);
	}

	void Animator::addLayer(const AnimationId& id, int endMode, bool fade) {
		if(!m_state) return;
		AnimationBank::Entry* entry = m_bank ? m_bank->pick(id, m_flag) : nullptr;
		if(!entry) return;
		catchUp();
		const int channel = m_state->add(entry->animation, 0, 1, fade ? 0.f : 1.f, endMode == END_LOOP, -1, -1);
		setChannel(channel, entry, LAYER_IN, endMode);
		// If the first free channel lies below the reserved block, the block is cut short there,
		// so the layer sits among the high channels.
		if(channel < m_reserved) m_reserved = channel;
	}

	void Animator::playOnChannel(const AnimationId& id, int channel, float progress, float weight, bool additive) {
		if(!m_state || channel < 0) return;
		catchUp();
		// channel counts from m_reserved. setReservedChannels shifts layers along with the block,
		// so the same number keeps naming the same layer.
		const int index = m_reserved + channel;
		// An occupied slot only takes the new progress and weight; the id is not checked against
		// what the slot plays.
		if(m_state->getAnimation(index)) {
			m_state->setProgress(progress, index);
			m_state->setWeight(weight, index);
			return;
		}
		AnimationBank::Entry* entry = m_bank ? m_bank->pick(id, m_flag) : nullptr;
		if(!entry) return;
		m_state->add(entry->animation, 0, additive ? 2 : 1, weight, 0, -1, index);
		m_state->setProgress(progress, index);
		setChannel(index, entry, LAYER_HELD, END_HOLD);
	}

	void Animator::stopLayer(const AnimationId& id, bool fade) {
		if(!m_state || !id.isValid()) return;
		catchUp();
		for(size_t i = 0; i < m_channels.size(); ++i) {
			ChannelInfo& c = m_channels[i];
			// Only records above PARAMETER are layers. Without fade the weight drops to 0 and
			// update removes the channel.
			if(c.state <= PARAMETER || !c.entry || !(c.entry->id == id) || !m_state->getAnimation((int)i)) continue;
			c.state = LAYER_OUT;
			if(!fade) m_state->setWeight(0, (int)i);
		}
	}

	void Animator::stopLayers(bool fade) {
		if(!m_state) return;
		catchUp();
		for(size_t i = 0; i < m_channels.size(); ++i) {
			ChannelInfo& c = m_channels[i];
			if(c.state <= PARAMETER || !m_state->getAnimation((int)i)) continue;
			c.state = LAYER_OUT;
			if(!fade) m_state->setWeight(0, (int)i);
		}
	}

	int Animator::findLayer(const AnimationId& id) const {
		if(!m_state || !id.isValid()) return -1;
		for(size_t i = 0; i < m_channels.size(); ++i) {
			const ChannelInfo& c = m_channels[i];
			if(c.state > PARAMETER && c.entry && c.entry->id == id && m_state->getAnimation((int)i)) return (int)i;
		}
		return -1;
	}

	void Animator::setReservedChannels(int count) {
		if(!m_state || count == m_reserved || count < 0) return;
		catchUp();
		int last = 0;
		for(size_t i = 0; i < m_channels.size(); ++i) {
			if(m_channels[i].entry) last = (int)i;
		}
		const int diff = count - m_reserved;
		if(diff < 0) {
			// Shrinking moves layers down in ascending order and growing moves them up in
			// descending order, so no layer is moved onto one not yet moved.
			for(int i = m_reserved; i <= last; ++i) {
				if(i < (int)m_channels.size() && m_channels[i].entry) moveChannel(i, i + diff);
			}
		} else {
			// One record more than the highest target, so the record that moves lands inside
			if(last + diff + 1 > (int)m_channels.size()) m_channels.resize(last + diff + 1);
			// Example: a block of 2 growing to 3, with layers at 2 and 4, grows the records to 6,
			// then moves 4 to 5 and 2 to 3.
			for(int i = last; i >= m_reserved; --i) {
				if(m_channels[i].entry) moveChannel(i, i + diff);
			}
		}
		m_reserved = count;
	}

	int Animator::allocateChannel() {
		const int free = m_state ? m_state->findFree() : 0;
		// Example: with a block of 2 and channels 0 and 1 busy, free is 2 or more. The block grows
		// to 3 and its layers shift up, so channel 2 is empty and returned.
		if(free < m_reserved) return free;
		const int old = m_reserved;
		setReservedChannels(m_reserved + 1);
		return old;
	}

	// ---------------------------------------------------------------------------------- //

	int Animator::getActionState() const {
		// 0 means no current channel, 1 a current channel without an action, 2 an action playing
		// and 3 an action finished.
		if(!m_state || m_currentChannel < 0) return 0;
		if(!m_actionId.isValid()) return 1;
		return m_state->isFinished(m_currentChannel) ? 3 : 2;
	}

	float Animator::getActionProgress() const {
		if(!m_state || !m_state->getAnimation(m_lastActionChannel)) return 0;
		return m_state->getProgress(m_lastActionChannel);
	}

	float Animator::getActionWeight() const {
		if(!m_state || !m_state->getAnimation(m_lastActionChannel)) return 0;
		return m_state->getWeight(m_lastActionChannel);
	}

	void Animator::setActionProgress(float t) {
		if(getActionState() != 2) return;
		catchUp();
		m_state->setProgress(t, m_currentChannel);
	}

	void Animator::setActionSpeed(float speed) {
		if(getActionState() == 2) m_state->setSpeed(speed, m_currentChannel);
	}

	float Animator::getSpeed() const {
		if(!m_state) return 0;
		float weight = 0;
		const int end = m_reserved < (int)m_channels.size() ? m_reserved : (int)m_channels.size();
		for(int i = 0; i < end; ++i) {
			// Example: parameter 4 with parameter channels at weights 0.25 and 0.5 during a
			// cross-fade gives 4 x 0.75 = 3.
			if(m_channels[i].state == PARAMETER && m_state->getAnimation(i)) weight += m_state->getWeight(i);
		}
		return m_parameter * weight;
	}

	// ---------------------------------------------------------------------------------- //

	void Animator::update(float seconds, bool updateSkeleton) {
		if(!m_state) return;
		// Example: a blend time of 0.25 s and a 0.05 s step give 0.2 per update, reaching full
		// weight in five updates. A blend time of 0 or less fades at once.
		const float fade = m_blendTime > 0 ? seconds / m_blendTime : 1.f;
		// Channels that add created past the records get empty records, so the loops below can
		// index both lists alike.
		if((int)m_channels.size() < m_state->getChannelCount()) m_channels.resize(m_state->getChannelCount());

		// 1. Advance
		m_state->advance(seconds, false);

		// 2. Ends of finished channels
		for(int i = m_state->next(-1); i >= 0; i = m_state->next(i)) {
			if(!m_state->isFinished(i)) continue;
			ChannelInfo& c = m_channels[i];
			switch(c.endMode) {
				case END_STOP:
					// An earlier action still fading out must not stop the one that replaced it
					if(i == m_currentChannel) stopAction();
					// A fading-in layer that reaches its end turns to fading out.
					if(c.state == LAYER_IN) c.state = LAYER_OUT;
					break;
				case END_PINGPONG:
					// Ping-pong reverses at each end, so the clip plays back and forth until its
					// end mode changes.
					m_state->setSpeed(-m_state->getSpeed(i), i);
					break;
				case END_REVERSE_STOP:
					m_state->setSpeed(-m_state->getSpeed(i), i);
					c.endMode = END_STOP;
					break;
				case END_REVERSE_HOLD:
					m_state->setSpeed(-m_state->getSpeed(i), i);
					c.endMode = END_HOLD;
					break;
				default:
					break;
			}
		}

		// 3. Cross-fade of the low channels: the top rises, the others shrink in proportion
		int cleared = 0;
		// The top is the current channel, or the base when none is current.
		const int top = m_currentChannel >= 0 ? m_currentChannel : m_baseChannel;
		if(top >= 0 && m_state->getAnimation(top)) {
			const float topWeight = m_state->getWeight(top) + fade;
			const float w = topWeight < 1.f ? topWeight : 1.f;
			m_state->setWeight(w, top);
			int lowEnd = m_state->getChannelCount();
			float rest = 0;
			for(int i = m_state->next(-1); i >= 0; i = m_state->next(i)) {
				// The low block ends at the first channel whose record is a layer.
				if(m_channels[i].state > PARAMETER) {
					lowEnd = i;
					break;
				}
				rest += m_state->getWeight(i);
			}
			// rest includes the top's own weight when the top lies in the low block, so that
			// weight is taken back out.
			rest -= w;
			const bool clear = !(w < 1.f);
			// Example: a top at 0.6 with others at 0.5 and 0.3 gives rest 0.8 and scale 0.5. The
			// others become 0.25 and 0.15, and the block sums to 1. Once the top reaches 1, the
			// others are zeroed instead.
			const float scale = clear ? 0.f : rest != 0 ? (1.f - w) / rest : 0.f;
			for(int i = m_state->next(-1); i >= 0 && i < lowEnd; i = m_state->next(i)) {
				if(i == top) continue;
				if(clear && i != m_baseChannel) {
					m_state->setWeight(0, i);
					// cleared bounds the compaction below and sets where the layer loops start.
					cleared = i + 1;
					if(i == m_lastActionChannel) {
						m_lastActionChannel = -1;
						// An action faded out this way is forgotten, so getActionProgress and
						// getActionWeight return 0.
						m_actionId = AnimationId();
					}
				} else if(rest != 0) {
					m_state->setWeight(m_state->getWeight(i) * scale, i);
				}
			}
		}

		// 4. Layer fades
		for(int i = m_state->next(cleared - 1); i >= 0; i = m_state->next(i)) {
			if(m_channels[i].state == LAYER_IN)
				m_state->fadeIn(fade, i);
			else if(m_channels[i].state == LAYER_OUT)
				m_state->fadeOut(fade, i);
		}

		// 5. Pose. A deferred pose is made later from the channels as this update leaves them:
		// the compaction below only removes channels of weight 0, which add nothing to a pose
		// unless they blend against the rest pose (mode 0), and keeps the order of the others.
		if(m_rootMotion) updateRootMotion(true);
		if(m_deferred) {
			// Deferred: the skeleton only records that a pose is pending, and resolvePose makes it
			// later with the saved update flag.
			m_pendingUpdate = updateSkeleton;
			m_skeleton->setPosePending(true);
		} else {
			pose(updateSkeleton);
		}

		// 6. Compaction of the cleared low channels
		bool removedRoot = false;
		for(int i = 0; i < cleared; ++i) {
			if(i == m_baseChannel) continue;
			if(m_state->getAnimation(i) && i != m_currentChannel && m_state->getWeight(i) == 0) {
				// catchUp runs before a mode-0 channel goes.
				if(m_state->getMode(i) == 0) catchUp();
				removedRoot |= hasRootTrack(i);
				removeChannel(i);
			}
			// The next low channel slides into the hole, keeping the low block packed and in
			// order; layers are not moved.
			if(!m_state->getAnimation(i) && m_state->getAnimation(i + 1) && i + 1 < (int)m_channels.size() &&
			   m_channels[i + 1].state <= PARAMETER) {
				moveChannel(i + 1, i);
			}
		}

		// 7. Faded-out layers
		for(int i = m_state->next(cleared - 1); i >= 0; i = m_state->next(i)) {
			if(m_channels[i].state == LAYER_OUT && m_state->getWeight(i) == 0) {
				if(m_state->getMode(i) == 0) catchUp();
				removedRoot |= hasRootTrack(i);
				removeChannel(i);
			}
		}

		// 8. A new baseline once a clip that moved the root has gone
		if(removedRoot) updateRootMotion(false);
	}

	void Animator::pose(bool updateSkeleton) {
		if(m_rootMotion) {
			m_skeleton->resetPose();
			m_state->apply(false);
			if(m_rootBone < m_skeleton->getBoneCount()) {
				// The root stays in its rest place: its motion went to the root-motion values
				Bone* root = m_skeleton->getBone(m_rootBone);
				root->setPosition(vec3(0, 0, 0));
				root->setOrientation(Quaternion());
			}
			if(updateSkeleton) m_skeleton->update();
		} else {
			m_skeleton->resetPose();
			m_state->apply(updateSkeleton);
		}
	}

	void Animator::resolvePose() {
		if(!m_skeleton || !m_skeleton->isPosePending()) return;
		m_skeleton->setPosePending(false);
		// Uses the update flag saved by the update that deferred the pose.
		pose(m_pendingUpdate);
	}

	void Animator::setDeferredPose(bool deferred) {
		if(deferred == m_deferred) return;
		catchUp();
		m_deferred = deferred;
		if(m_skeleton) m_skeleton->setPoseSource(deferred ? this : nullptr);
	}

	void Animator::updateRootMotion(bool accumulate) {
		if(!m_rootMotion || !m_state || !m_skeleton || m_rootBone >= m_skeleton->getBoneCount()) return;
		if(accumulate) {
			// Accumulation starts from zero, so the root values hold one update's motion, not a
			// running total.
			m_rootTranslation = vec3(0, 0, 0);
			m_rootRotation = Quaternion();
		}
		if((int)m_channels.size() < m_state->getChannelCount()) m_channels.resize(m_state->getChannelCount());
		for(int i = m_state->next(-1); i >= 0; i = m_state->next(i)) {
			const int* map = m_state->getBoneMap(i);
			const int track = map ? map[m_rootBone] : -1;
			if(track < 0) continue;
			const Animation* animation = m_state->getAnimation(i);
			const float frame = m_state->getFrame(i);
			ChannelInfo& c = m_channels[i];
			vec3 p;
			Quaternion r;
			animation->samplePosition(track, frame, 0, &p);
			animation->sampleRotation(track, frame, 0, &r);
			if(accumulate) {
				const float weight = m_state->getWeight(i);
				vec3 delta = (p - c.lastRootPosition) * weight;
				const int loops = m_state->getLoopCount(i);
				// A wrap jumps the clip back to its start: add the whole cycles it travelled
				if(loops != 0 && c.entry) delta += c.entry->rootTranslation * (weight * (float)loops);
				Quaternion q = m_restRootRotation * r * m_restInverseBindRotation;
				q.invert();
				m_rootTranslation += q * delta;
				// Rotations chain each channel's change since its last sample, without weighting.
				m_rootRotation = m_rootRotation * (r * c.lastRootRotation.conjugate());
			}
			// In both modes the sample becomes the baseline for the next update.
			c.lastRootPosition = p;
			c.lastRootRotation = r;
		}
		if(accumulate) m_rootRotation = m_restRootRotation * m_rootRotation * m_restInverseBindRotation;
	}
} // namespace bmodel
} // namespace base
