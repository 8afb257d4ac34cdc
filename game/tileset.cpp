// Tilesets: the look and hardness of each tile type, from the "tiles" definitions.
#include "game/tilemap.h"

#include "base/src/log.h"
#include "script/variable.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/scene/resources.h"

#include <cstdlib>

namespace {
const int VERTEX_FLOATS = 11;

// The definition keeps pointing at the tileset's hardness while it is bound: the binding
// goes with the tileset, so the console never writes into a freed grid
void releaseDefinition(script::Variable* definition) {
	if(definition->getChild("hardness").isBound()) (*definition)["hardness"].unbind();
	delete definition;
}
} // namespace

int TileGrid::addTileset(const script::Variable& definition) {
	Resources* resources = Resources::getInstance();
	const char* name = definition.getChild("tileset").getString();
	base::bmodel::Model* model = resources && name ? resources->models.get(name) : nullptr;
	scene::Material* material = resources && model ? resources->materials.get("tiles.mat") : nullptr;
	return addTileset(definition, model, material);
}

int TileGrid::addTileset(const script::Variable& definition, base::bmodel::Model* model, scene::Material* material) {
	const script::String modelName = definition.getChild("tileset").format(1, false, true, 0);
	if(!model) {
		const script::String tileName = definition.getChild("name").format(1, false, true, 0);
		logPrint("Error: Failed to load '%s' for tileset %s\n", modelName.c_str(), tileName.c_str());
		return -1;
	}
	Tileset* tileset = new Tileset();
	m_tilesets.emplace_back(tileset);
	tileset->definition.reset(new script::Variable(definition), releaseDefinition);
	tileset->material = material;
	script::Variable& def = *tileset->definition;
	def["hardness"].bind(&tileset->hardness, 2);
	const int index = (int)m_tilesets.size() - 1;
	script::Variable& indexKey = def["index"];
	indexKey.setInt(index);
	indexKey.setReadOnly();

	for(int i = 0; i < model->getMeshCount(); ++i) {
		const char* meshName = model->getMeshName(i);
		base::bmodel::Mesh* mesh = model->getMesh(i);
		if(!meshName || !meshName[0] || !mesh) continue;
		const base::VertexBuffer* vertices = mesh->getVertexBuffer();
		if(!vertices || vertices->getStrideInFloats() != VERTEX_FLOATS) {
			logPrint("Error: Invalid vertex size for mesh %s in %s\n", meshName, modelName.c_str());
			continue;
		}
		const long slot = strtol(meshName + 1, nullptr, 10);
		if(slot >= 0 && slot < 32) tileset->pieces[slot] = mesh;
	}
	// Compact chunks name the table's vertices: a table made before this tileset is made anew
	if(m_pieceTableTried) {
		releaseMeshes();
		m_pieceTableTried = false;
		for(Chunk& c : m_chunks) c.dirty = true;
		m_meshesDirty = true;
	}
	return index;
}

const script::Variable& TileGrid::getTileDefinition(unsigned type) const {
	return type < m_tilesets.size() && m_tilesets[type]->definition ? *m_tilesets[type]->definition
	                                                                : script::nullVariable;
}
