// Fuzz target: the sound bank reader, then one play of every registered sound on one object,
// one end-event pass far in the future and an unload, on OpenAL Soft's null driver.
#include "audio/audio.h"
#include "audio/system.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

static std::string s_path;
static int64_t s_time = 0;
static int64_t fakeClock() { return s_time; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	setenv("ALSOFT_DRIVERS", "null", 1);
	ALCdevice* device = alcOpenDevice(nullptr);
	if(device) alcMakeContextCurrent(alcCreateContext(device, nullptr));
	s_path = "/tmp/fuzz_soundbank_" + std::to_string(getpid()) + ".xml";
	audio::setClock(fakeClock);
	// The bank's log lines would drown the fuzzer's own output
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FILE* file = fopen(s_path.c_str(), "wb");
	if(!file) return 0;
	fwrite(data, 1, size, file);
	fclose(file);

	audio::createSystem();
	audio::System* system = audio::getSystem();
	s_time = 0;
	system->loadBank(s_path.c_str());

	const unsigned id = audio::createObject();
	audio::AudioObject* object = system->getObject(id);
	std::vector<int> ids;
	for(base::HashMap<int>::const_iterator it = system->soundNames.begin(); it != system->soundNames.end(); ++it)
		ids.push_back(it->value);
	for(unsigned e = 0; e < system->enums.size(); ++e) object->setInt((int)e, (int)e - 1);
	for(int sound : ids) object->play(sound);
	for(unsigned v = 0; v < system->variables.size(); ++v) {
		for(unsigned m = 0; m < system->mixers.size(); ++m) system->mixers[m].setVariable((int)v, 0.5f);
	}
	s_time = 1000000000;
	audio::runPass(*system);
	system->unloadBank(s_path.c_str());
	audio::destroySystem();
	return 0;
}
