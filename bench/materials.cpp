// Per-drawable costs on the CPU side of materials: refreshing the automatic variables after a
// new model matrix, finding a resource by name, and reshaping uniform values.
#include "src/scene/autovariables.h"
#include "src/scene/resourcemanager.h"
#include "src/scene/shadervars.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// A new model matrix per drawable, then the values a typical pass sends: the model-view-
// projection product and the model matrix's rigid inverse
void BM_AutoVariablesPerDrawable(benchmark::State& state) {
	scene::AutoVariableSource autos;
	Matrix model;
	int components = 0, count = 0;
	const float* data = nullptr;
	float x = 0;
	for(auto _ : state) {
		model.setTranslation(vec3(x, 1, 2));
		x += 1;
		autos.setModelMatrix(model);
		autos.getValue(scene::AutoVariableSource::MODELVIEWPROJECTION_MATRIX, &components, &count, &data);
		autos.getValue(scene::AutoVariableSource::INVERSE_MODEL_MATRIX, &components, &count, &data);
		benchmark::DoNotOptimize(data);
	}
}
BENCHMARK(BM_AutoVariablesPerDrawable);

struct Item {};
class ItemLoader : public ResourceLoader<Item> {
public:
	Item* load(const char*, ResourceManager<Item>*) override { return new Item(); }
	void unload(Item* item) override { delete item; }
};

// Lookup of registered names in a manager holding state.range(0) of them
void BM_ResourceManagerFind(benchmark::State& state) {
	ItemLoader loader;
	ResourceManager<Item> manager(&loader);
	std::vector<std::string> names;
	for(int i = 0; i < state.range(0); ++i) {
		names.push_back("materials/object" + std::to_string(i) + ".mat");
		manager.get(names.back().c_str());
	}
	size_t i = 0;
	for(auto _ : state) {
		benchmark::DoNotOptimize(manager.find(names[i].c_str()));
		if(++i == names.size()) i = 0;
	}
}
BENCHMARK(BM_ResourceManagerFind)->Arg(16)->Arg(1024);

// Setting a colour and a matrix on a pass's own variables, as game code does per frame
void BM_ShaderVarsSet(benchmark::State& state) {
	scene::ShaderVars vars;
	Matrix m;
	float f = 0;
	for(auto _ : state) {
		vars.setVec4("colour", f, 1, 1, 1);
		vars.setMatrix("transform", m);
		f += 1;
	}
	benchmark::DoNotOptimize(vars.getFloatData("colour"));
}
BENCHMARK(BM_ShaderVarsSet);

} // namespace
