// Reading the "map" definition's layers for world generation.
#include "game/generator.h"
#include "game/tilemap.h"

#include "base/src/log.h"
#include "script/variable.h"

void GenerationLayer::load(const script::Variable& layer, int position) {
	const script::Variable& seed = layer.getChild("seed");
	setSeed(seed.isNull() ? position : (int)seed.getFloat());
	scale = layer.getChild("scale").getVec2();
	threshold = layer.getChild("threshold").getFloat();
	// Only a vector keeps its second component as the exponent; a number or an object gives
	// the factor alone
	const script::Variable& d = layer.getChild("depth");
	depth = d.isVector() ? d.getVec2() : vec2(d.getVec2().x, 1);
	special = layer.getChild("special").getBool();
	turbulent = layer.getChild("turbulent").getBool();
}

bool TileGrid::generate(const script::Variable& map, int seed, int threads) {
	if(!beginGeneration(seed)) return false;
	m_context->clear.load(map.getChild("clear"), 0);
	const script::Variable& types = map.getChild("types");
	for(script::Variable::Iterator i = types.begin(); i != types.end(); ++i) {
		// Looked up creating, as the game reads its definitions: an entry without a type gains
		// an empty "type" object (the copy shares the entry's children)
		script::Variable entry = *i->value;
		const script::Variable& type = entry.createPath("type.index");
		if(type.isNull()) {
			logPrint("Error: Map layer %u has no type\n", i->key);
			continue;
		}
		GenerationLayer layer;
		layer.load(entry, -(int)(m_context->types.size() + 1));
		layer.type = type.getInt();
		m_context->types.push_back(layer);
	}
	return startWorkers(threads);
}
