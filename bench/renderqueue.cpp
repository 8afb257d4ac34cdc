// One frame of the render queue: the scene collects its mesh drawables into the queues, the
// queues are sorted and every drawable is submitted to OpenGL through its material.
// Needs a display (run under Xvfb); without a GL context the GL benchmarks are skipped.
#include "src/scene/autovariables.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/loaders.h"
#include "src/scene/material.h"
#include "src/scene/renderqueue.h"
#include "src/scene/scene.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "src/model/mesh.h"
#include "base/src/camera.h"
#include "base/src/framebuffer.h"
#include "base/src/opengl.h"
#include "base/src/random.h"
#include "base/src/sdlwindow.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Builds the hidden 64x64 window and its GL context on the first call only; the static keeps that
// result, so every later benchmark reuses the same context or is skipped alike.
bool makeContext() {
	static bool ready = [] {
		base::SDLWindow* window = new base::SDLWindow(64, 64, false, 32, 24, 0);
		window->setHidden(true);
		const bool ok = window->create() && window->makeCurrent();
		if(ok) window->initGL();
		return ok;
	}();
	return ready;
}

const char* const source = "#version 130\n"
                           "#pragma vertex_shader\n"
                           "in vec4 vertex;\nuniform mat4 transform;\n"
                           "void main() { gl_Position = transform * vertex; }\n"
                           "#pragma fragment_shader\n"
                           "uniform vec4 colour;\nout vec4 buf0;\n"
                           "void main() { buf0 = colour; }\n";

// Does nothing when drawn: measures collection, sorting and the queue walk alone
class NullDrawable : public scene::Drawable {
public:
	// Drawing nothing leaves only the collection, sort and queue walk in the timing.
	void draw(scene::RenderState&) override {}
};

// A scene of count drawables spread over 8 queues (half of them sorted by distance), 4
// materials and nodes three levels deep
struct World {
	// With meshes false no GL object is made and each drawable is a NullDrawable. Odd-numbered
	// queues sort ascending, so 4 of the 8 are sorted.
	World(int count, bool meshes) {
		queue.reset(new scene::RenderQueue());
		for(int q = 0; q < 8; ++q) queue->setSortMode((uint8_t)q, q % 2 ? scene::RenderQueue::SORT_ASCENDING : 0);
		camera.setPosition(vec3(0, 0, 5));
		if(meshes) {
			vertex.reset(new scene::ShaderPart(scene::ShaderPart::VERTEX, source));
			fragment.reset(new scene::ShaderPart(scene::ShaderPart::FRAGMENT, source));
			shader.attach(vertex.get());
			shader.attach(fragment.get());
			ShaderLoader::bindStandardLocations(&shader);
			// The red channel steps 0, 0.25, 0.5, 0.75, so the four materials differ and their
			// passes can't be merged.
			for(int m = 0; m < 4; ++m) {
				materials.emplace_back(new scene::Material());
				scene::Pass* pass = materials.back()->addPass();
				pass->setShader(&shader);
				pass->getShaderVars()->setAuto("transform", scene::AutoVariableSource::MODELVIEWPROJECTION_MATRIX);
				pass->getShaderVars()->setVec4("colour", 0.25f * (float)m, 1, 0, 1);
				pass->compile();
			}
			// One tiny triangle of three float3 vertices; the stride of 12 is 3 floats of 4 bytes.
			const float v[9] = {0, 0, 0, 0.01f, 0, 0, 0, 0.01f, 0};
			base::VertexBuffer* vb = new base::VertexBuffer();
			vb->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
			vb->copyData(v, 3, 12);
			vb->createBuffer();
			mesh = new base::bmodel::Mesh();
			mesh->setVertexBuffer(vb);
			// This reference is dropped in the destructor, after the drawables that use the mesh
			// are deleted.
			mesh->addRef();
		}
		// A fixed seed gives the same positions in every run, so results can be compared.
		base::srand(7);
		scene::SceneNode* groups[16];
		// Root, 16 groups, then one node per drawable: the three levels.
		for(scene::SceneNode*& g : groups) g = scene.add(new scene::SceneNode("group"));
		for(int i = 0; i < count; ++i) {
			scene::SceneNode* node = groups[i % 16]->createChild(
			    nullptr, vec3((float)(base::rand() % 200) / 100 - 1, (float)(base::rand() % 200) / 100 - 1, 0));
			scene::Drawable* d;
			// i / 64 % 4 gives runs of 64 drawables per material: 0 to 63 use material 0, 64 to
			// 127 material 1, and 256 wraps back to 0. The queue is i % 8.
			if(meshes)
				d = new scene::DrawableMesh(mesh, materials[(size_t)(i / 64 % 4)].get(), i % 8);
			else {
				d = new NullDrawable();
				d->setRenderQueue(i % 8);
			}
			node->addDrawable(d);
		}
		// World transforms must be current before the first collect culls or sorts by them.
		scene.updateTransforms();
	}
	~World() {
		scene.getRoot()->deleteDrawables(true);
		if(mesh) mesh->release();
	}

	std::unique_ptr<scene::RenderQueue> queue;
	base::Camera camera;
	scene::Scene scene;
	std::unique_ptr<scene::ShaderPart> vertex, fragment;
	scene::Shader shader;
	std::vector<std::unique_ptr<scene::Material>> materials;
	base::bmodel::Mesh* mesh = nullptr;
};

// Clearing first keeps drawables from piling up across frames; queues 0 to 255 are both collected
// and rendered.
void frame(World& world) {
	world.queue->clear();
	world.scene.collect(world.queue.get(), &world.camera, 0, 255);
	world.queue->render(0, 255);
}

void BM_CollectSortWalk(benchmark::State& state) {
	if(!makeContext()) {
		state.SkipWithError("no OpenGL context");
		return;
	}
	World world((int)state.range(0), false);
	world.queue->getState().setCamera(&world.camera);
	for(auto _ : state) frame(world);
	state.counters["drawables"] = (double)world.queue->getState().getStats().drawables / (double)state.iterations();
}

void BM_FrameSubmission(benchmark::State& state) {
	if(!makeContext()) {
		state.SkipWithError("no OpenGL context");
		return;
	}
	World world((int)state.range(0), true);
	base::FrameBuffer target(64, 64, base::FrameBuffer::COLOUR);
	scene::RenderState& rs = world.queue->getState();
	rs.setCamera(&world.camera);
	rs.setTarget(&target);
	// This warm-up frame runs untimed, and resetStats then makes the counters count only timed
	// frames.
	frame(world); // first use compiles and uploads
	glFinish();
	rs.resetStats();
	for(auto _ : state) {
		frame(world);
		// glFinish waits for the GL work, so each iteration includes it rather than just queueing
		// commands.
		glFinish();
	}
	const double frames = (double)state.iterations();
	state.counters["draw_calls"] = (double)rs.getStats().drawables / frames;
	state.counters["pass_binds"] = (double)rs.getStats().passBinds / frames;
	rs.reset();
}

BENCHMARK(BM_CollectSortWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSubmission)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
