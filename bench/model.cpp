// Speed of the per-frame work of an animated worker: CPU skinning of the test figure's
// mesh (vertices per second) and animator updates (updates per second) while walking,
// acting and cross-fading.
#include "src/model/animationbank.h"
#include "src/model/animator.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/modelreader.h"
#include "src/model/skeleton.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace base;
using namespace base::bmodel;

namespace {
// The test figure with a bank of its clips, as the game sets up a worker
struct Worker {
	std::unique_ptr<Model> model;
	AnimationBank bank{"root"};
	Animator animator;

	Worker() {
		model.reset(readModelFile(BURROW_SOURCE_DIR "/tests/data/model/figure.bm"));
		if(!model) return;
		for(unsigned i = 0; i < model->getAnimationCount(); ++i) {
			Animation* a = model->getAnimation((int)i);
			const bool byParameter = strcmp(a->getName(), "Walk") == 0 || strcmp(a->getName(), "Run") == 0;
			bank.add(a->getName(), a, -1, 1, byParameter);
		}
		animator.setModel(model.get(), &bank, true);
		animator.setBaseAnimation("Idle");
		animator.update(1, true);
	}
};

// A mesh of copies of the figure's body, for skinning at a size where the per-call setup
// no longer counts
Mesh* tile(const Mesh* body, int copies) {
	const VertexBuffer* vb = body->getVertexBuffer();
	const VertexBuffer* sb = body->getSkinBuffer();
	const size_t count = vb->getVertexCount();
	char* vertices = new char[count * vb->getStride() * copies];
	char* skin = new char[count * sb->getStride() * copies];
	for(int c = 0; c < copies; ++c) {
		memcpy(vertices + c * count * vb->getStride(), vb->getData(), count * vb->getStride());
		memcpy(skin + c * count * sb->getStride(), sb->getData(), count * sb->getStride());
	}
	VertexBuffer* v = new VertexBuffer(0);
	v->attributes = vb->attributes;
	v->setData(vertices, count * copies, vb->getStride(), true);
	VertexBuffer* s = new VertexBuffer(0);
	s->attributes = sb->attributes;
	s->setData(skin, count * copies, sb->getStride(), true);
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(v);
	mesh->setSkinBuffer(s);
	mesh->setSkinGroups(body->getSkinGroupCount(), body->getWeightsPerVertex());
	for(int g = 0; g < body->getSkinGroupCount(); ++g) mesh->setSkinGroupName(g, body->getSkinGroupName(g));
	mesh->addRef();
	return mesh;
}
} // namespace

static void BM_CpuSkinning(benchmark::State& state) {
	Worker worker;
	if(!worker.model) {
		state.SkipWithError("figure.bm not found");
		return;
	}
	worker.animator.setParameter(3);
	worker.animator.update(0.5f, true);
	const Skeleton* skeleton = worker.animator.getSkeleton();
	Mesh* source = tile(worker.model->getMesh(0), (int)state.range(0));
	Mesh* target = source->createSkinnedCopy();
	target->addRef();
	const int* boneMap = worker.model->getBoneMap(0);
	for(auto _ : state) {
		source->skinPositions(skeleton, boneMap, target);
		benchmark::DoNotOptimize(target->getVertexBuffer()->getData());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * source->getVertexCount());
	state.counters["vertices"] = source->getVertexCount();
	target->release();
	source->release();
}
BENCHMARK(BM_CpuSkinning)->Arg(1)->Arg(50);

// One worker walking: every step advances, cross-fades and poses the skeleton copy and
// extracts root motion
static void BM_AnimatorUpdateWalking(benchmark::State& state) {
	Worker worker;
	if(!worker.model) {
		state.SkipWithError("figure.bm not found");
		return;
	}
	worker.animator.setParameter(3);
	float travelled = 0;
	for(auto _ : state) {
		worker.animator.update(1 / 60.f, true);
		travelled += worker.animator.getRootMotionTranslation().z;
	}
	benchmark::DoNotOptimize(travelled);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimatorUpdateWalking);

// A worker switching between one-shot actions, gaits and idling, so that channels fade in,
// finish, fade out and are compacted
static void BM_AnimatorUpdateActions(benchmark::State& state) {
	Worker worker;
	if(!worker.model) {
		state.SkipWithError("figure.bm not found");
		return;
	}
	worker.animator.setBlendTime(0.1f);
	int step = 0;
	for(auto _ : state) {
		switch(step++ % 90) {
			case 0:
				worker.animator.play("Dig", 2, 1, true);
				break;
			case 30:
				worker.animator.setParameter(3);
				break;
			case 50:
				worker.animator.play("Climb", 2, 1, true);
				break;
			case 70:
				worker.animator.setParameter(0);
				break;
			default:
				break;
		}
		worker.animator.update(1 / 60.f, true);
	}
	benchmark::DoNotOptimize(worker.animator.getRootMotionTranslation());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimatorUpdateActions);
