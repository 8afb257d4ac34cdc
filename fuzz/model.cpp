// Fuzz target: the model reader over arbitrary bytes, then everything a loaded model is
// put through: bounds, CPU skinning, and an animator playing every clip through a bank.
#include "src/model/animationbank.h"
#include "src/model/animator.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/modelreader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace base::bmodel;

// Runs once before any input and sends standard output away for the whole run; both paths return
// 0, so a failed reopen does not stop fuzzing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// The reader reports damaged data on standard output
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// The reader takes a zero-terminated string, so the input is copied into a buffer one byte
	// longer with a zero at the end.
	char* text = (char*)malloc(size + 1);
	if(!text) return 0;
	memcpy(text, data, size);
	text[size] = 0;
	Model* model = readModelString(text);
	// Because the text is freed before the model is used, the address sanitizer reports any model
	// data that still points into it.
	free(text);
	if(!model) return 0;

	for(int i = 0; i < model->getMeshCount(); ++i) model->getMesh(i)->calculateBounds();

	AnimationBank* bank = new AnimationBank("root");
	// At most 16 clips are registered, and the last argument of add is true only for odd indices,
	// so both settings of that flag are exercised.
	for(unsigned i = 0; i < model->getAnimationCount() && i < 16; ++i) {
		Animation* a = model->getAnimation((int)i);
		bank->add(a->getName(), a, -1, 1, i % 2 == 1);
	}
	model->addExtension(new AnimationBankExtension(bank));

	Animator animator;
	animator.setModel(model, bank, true);
	// Every animator call below needs a clip name, so they run only when the model has at least
	// one animation.
	if(model->getAnimationCount() > 0) {
		const Animation* first = model->getAnimation(0);
		animator.setBaseAnimation(first->getName());
		animator.update(1, true);
		animator.setParameter(2);
		animator.update(0.1f, true);
		for(unsigned i = 0; i < model->getAnimationCount() && i < 16; ++i) {
			// Clip i plays with mode i % 6 and speed -1 when i is a multiple of 3 (1 otherwise),
			// with the flag set on even i; for i = 3 that gives mode 3, speed -1 and flag false.
			animator.play(model->getAnimation((int)i)->getName(), (int)(i % 6), i % 3 ? 1.f : -1.f, i % 2 == 0);
			animator.update(0.25f, true);
		}
		animator.addLayer(first->getName(), 2, true);
		animator.playOnChannel(first->getName(), 1, 0.5f, 0.5f, true);
		animator.update(0.5f, true);
		animator.setParameter(0);
		animator.stopAll();
		animator.update(0.1f, true);
	}

	int user = 1;
	model->setUserData(&user);
	// Skinning runs twice, so the second pass starts from whatever state the first one left.
	model->applySkinning();
	model->applySkinning();
	delete model;
	return 0;
}
