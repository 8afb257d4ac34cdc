// Tile chunk meshes: each chunk of the grid is one mesh pasted together from the small piece
// meshes of the tile types' tilesets (autotiling by the open neighbours), with walls closing
// the grid's sides. Only dirty chunks are rebuilt, reusing their mesh, buffers and drawable.
#include "game/tilemap.h"

#include "base/src/log.h"
#include "base/src/opengl.h"
#include "base/src/texture.h"
#include "src/model/hardwarebuffer.h"
#include "src/model/mesh.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/drawablemesh.h"

#include <algorithm>
#include <cstring>

const char* const TileGrid::PIECE_TABLE_BUFFER = "tilepieces";

namespace {
const int VERTEX_FLOATS = 11;
// Piece table: vertices per texture row, texels per vertex
const int TABLE_ROW = 256, TABLE_TEXELS = 3;
// What the numbers of a compact vertex hold
const int MAX_TABLE_VERTICES = 65536, MAX_COMPACT_CHUNK = 255;
// The custom value of a compact chunk's drawable: the tile material reads the table
const float COMPACT_CHUNK[4] = {1, 0, 0, 0};
// Vertices 16-bit indices can address
const size_t MAX_SHORT_VERTICES = 65536;

// By side mask (bit 1 left, 2 below, 4 right, 8 above open): the edge pieces of a SOLID tile
// and the diagonals (bit 1 below-left, 2 below-right, 4 above-left, 8 above-right) whose two
// neighbouring sides are both closed
const int8_t FIRST_EDGE[16] = {-1, 1, 2, 5, 3, 1, 6, 10, 4, 7, 2, 9, 8, 12, 11, 13};
const int8_t SECOND_EDGE[16] = {-1, -1, -1, -1, -1, 3, -1, -1, -1, -1, 4, -1, -1, -1, -1, -1};
const uint8_t CORNER_BITS[16] = {15, 10, 12, 8, 5, 0, 4, 0, 3, 2, 0, 0, 1, 0, 0, 0};

size_t pieceIndexCount(const base::bmodel::Mesh* piece) {
	return piece->getIndexBuffer() ? piece->getIndexBuffer()->getIndexCount() : (size_t)piece->getVertexCount();
}

// Appends the piece's indices offset by base
template <class Index> Index* copyIndices(const base::bmodel::Mesh* piece, Index* out, uint32_t base) {
	const base::IndexBuffer* indices = piece->getIndexBuffer();
	if(!indices) {
		const int n = piece->getVertexCount();
		for(int i = 0; i < n; ++i) *out++ = (Index)(base + i);
		return out;
	}
	const size_t n = indices->getIndexCount();
	if(indices->getIndexType() == 2) {
		const uint16_t* src = indices->getShorts();
		for(size_t i = 0; i < n; ++i) *out++ = (Index)(base + src[i]);
	} else {
		for(size_t i = 0; i < n; ++i) *out++ = (Index)(base + indices->getIndex((int)i));
	}
	return out;
}
} // namespace

int TileGrid::choosePieces(size_t index, base::bmodel::Mesh** out) const {
	int slots[4];
	const int count = chooseSlots(index, slots);
	if(count == 0) return 0;
	base::bmodel::Mesh* const* pieces = getTileset(m_types[index])->pieces;
	for(int i = 0; i < count; ++i) out[i] = pieces[slots[i]];
	return count;
}

int TileGrid::chooseSlots(size_t index, int* out) const {
	const int kind = m_kinds[index];
	if(kind == 0 || !getTileset(m_types[index])) return 0;
	if(kind == EMPTY) {
		out[0] = 0;
		return 1;
	}
	const int x = (int)(index % m_width), y = (int)(index / m_width);
	auto open = [this](int nx, int ny) { return inBounds(nx, ny) && m_kinds[nx + (size_t)ny * m_width] <= EMPTY; };
	const int m =
	    (open(x - 1, y) ? 1 : 0) | (open(x, y - 1) ? 2 : 0) | (open(x + 1, y) ? 4 : 0) | (open(x, y + 1) ? 8 : 0);
	const int g = (open(x - 1, y - 1) ? 1 : 0) | (open(x + 1, y - 1) ? 2 : 0) | (open(x - 1, y + 1) ? 4 : 0) |
	              (open(x + 1, y + 1) ? 8 : 0);
	if(kind == SLOPE && (m == 3 || m == 6 || m == 9 || m == 12)) {
		const int n = m / 3 - 1;
		const bool diagonalOpen = g & (1 << (3 - n));
		out[0] = (diagonalOpen ? 18 : 14) + n;
		out[1] = 0;
		return 2;
	}
	// SOLID, and a slope away from a corner (only a damaged save has one), drawn as rock
	int count = 0;
	if(FIRST_EDGE[m] >= 0) out[count++] = FIRST_EDGE[m];
	if(SECOND_EDGE[m] >= 0) out[count++] = SECOND_EDGE[m];
	for(int n = 0; n < 4; ++n) {
		if(CORNER_BITS[m] & (1 << n)) out[count++] = ((g & (1 << n)) ? 26 : 22) + n;
	}
	if(m != 0) out[count++] = 0;
	return count;
}

void TileGrid::updateMeshes() {
	// Generation workers may still be writing the layers: the end of the run dirties every chunk
	if(!m_meshesDirty || isWriting()) return;
	if(!m_pieceTableTried) preparePieceTable();
	for(Chunk& chunk : m_chunks)
		if(chunk.dirty) buildChunkMesh(&chunk);
	m_meshesDirty = false;
}

bool TileGrid::buildChunkMesh(Chunk* chunk) {
	if(chunk->mesh && chunk->compact != (m_pieceTable != nullptr)) {
		// Built the other way before the table was there: a plain mesh cannot become compact
		removeDrawable(chunk->drawable);
		delete chunk->drawable;
		chunk->mesh->release();
		if(chunk->typeBuffer) chunk->typeBuffer->release();
		chunk->drawable = nullptr;
		chunk->mesh = nullptr;
		chunk->typeBuffer = nullptr;
		chunk->compact = false;
	}
	if(m_pieceTable) return buildCompactChunk(chunk);
	const int s = m_chunkSize;
	const int ox = chunk->origin.x, oy = chunk->origin.y;
	// A last chunk column or row reaching past the grid draws only the tiles inside it
	const int x1 = std::min(ox + s, m_width), y1 = std::min(oy + s, m_height);
	base::bmodel::Mesh* pieces[4];

	size_t vertexCount = 0, indexCount = 0;
	const base::bmodel::Mesh* formatPiece = nullptr;
	for(int x = ox; x < x1; ++x)
		for(int y = oy; y < y1; ++y) {
			const int n = choosePieces(x + (size_t)y * m_width, pieces);
			for(int i = 0; i < n; ++i) {
				if(!pieces[i]) continue;
				vertexCount += pieces[i]->getVertexCount();
				indexCount += pieceIndexCount(pieces[i]);
				formatPiece = pieces[i];
			}
		}
	const int edges =
	    (ox == 0 ? 1 : 0) | (oy == 0 ? 2 : 0) | (oy + s >= m_height ? 4 : 0) | (ox + s >= m_width ? 8 : 0);
	for(int k = 0; k < 4; ++k) {
		if(edges & (1 << k)) vertexCount += 4, indexCount += 6;
	}
	// Nothing to draw, or walls without a piece to take a vertex format from
	if(indexCount == 0 || !formatPiece) return false;

	const bool wide = vertexCount > MAX_SHORT_VERTICES;
	if(wide && !chunk->wideIndices) {
		logPrint("Warning: Chunk at (%d,%d) has %zu vertices, drawn with 32-bit indices\n", ox, oy, vertexCount);
	}

	float* vertices = new float[vertexCount * VERTEX_FLOATS];
	float* types = new float[vertexCount];
	uint16_t* shortIndices = wide ? nullptr : new uint16_t[indexCount];
	uint32_t* longIndices = wide ? new uint32_t[indexCount] : nullptr;
	uint16_t* shortOut = shortIndices;
	uint32_t* longOut = longIndices;
	float* vertexOut = vertices;
	float* typeOut = types;
	uint32_t written = 0;

	for(int x = ox; x < x1; ++x)
		for(int y = oy; y < y1; ++y) {
			const size_t index = x + (size_t)y * m_width;
			const int n = choosePieces(index, pieces);
			const float type = (float)m_types[index];
			const float dx = (float)(x - ox), dy = (float)(y - oy);
			for(int i = 0; i < n; ++i) {
				const base::bmodel::Mesh* piece = pieces[i];
				if(!piece) continue;
				const int count = piece->getVertexCount();
				memcpy(vertexOut, piece->getVertexBuffer()->getData(), (size_t)count * VERTEX_FLOATS * sizeof(float));
				for(int v = 0; v < count; ++v, vertexOut += VERTEX_FLOATS) {
					vertexOut[0] += dx;
					vertexOut[1] += dy;
					*typeOut++ = type;
				}
				if(wide)
					longOut = copyIndices(piece, longOut, written);
				else
					shortOut = copyIndices(piece, shortOut, written);
				written += count;
			}
		}

	for(int k = 0; k < 4; ++k) {
		if(!(edges & (1 << k))) continue;
		// The far walls stand where the grid ends, which is the chunk's far edge unless the
		// grid's size is no multiple of the chunk size
		const float w = (float)(x1 - ox), h = (float)(y1 - oy);
		const float ax = (k & 2) ? w : 0, ay = (k & 2) ? h : 0;
		const float bx = (k & 1) ? w : 0, by = (k & 1) ? 0 : h;
		const bool flip = ((k & 1) != 0) != ((k & 2) / 2 != 0);
		const float z0 = flip ? 0.0f : -3.0f, z1 = flip ? -3.0f : 0.0f;
		const float corners[4][3] = {{ax, ay, z0}, {ax, ay, z1}, {bx, by, z0}, {bx, by, z1}};
		for(const float* c : corners) {
			memset(vertexOut, 0, VERTEX_FLOATS * sizeof(float));
			memcpy(vertexOut, c, 3 * sizeof(float));
			vertexOut += VERTEX_FLOATS;
			*typeOut++ = 0;
		}
		const uint32_t wall[6] = {written, written + 1, written + 2, written + 2, written + 1, written + 3};
		for(uint32_t i : wall) {
			if(wide)
				*longOut++ = i;
			else
				*shortOut++ = (uint16_t)i;
		}
		written += 4;
	}

	if(!chunk->mesh) {
		chunk->mesh = new base::bmodel::Mesh();
		chunk->mesh->addRef();
		base::VertexBuffer* vertexBuffer = new base::VertexBuffer(0);
		vertexBuffer->attributes = formatPiece->getVertexBuffer()->attributes;
		chunk->mesh->setVertexBuffer(vertexBuffer);
		chunk->mesh->setIndexBuffer(new base::IndexBuffer(wide ? 32 : 16));
		vertexBuffer->createBuffer();
		chunk->mesh->getIndexBuffer()->createBuffer();
		chunk->typeBuffer = new base::VertexBuffer(0);
		chunk->typeBuffer->addRef();
		chunk->typeBuffer->attributes.addAttribute(base::VA_WEIGHTS, base::VT_FLOAT, 0, 0);
		chunk->typeBuffer->createBuffer();
		chunk->drawable = new scene::DrawableMesh(chunk->mesh, nullptr, 0);
		addDrawable(chunk->drawable);
		chunk->drawable->setExternalTransform(nullptr);
		chunk->drawable->setTransform(vec3((float)ox, (float)oy, 0), Quaternion());
		const Tileset* first = getTileset(0);
		chunk->drawable->setMaterial(first ? first->material : nullptr);
		chunk->drawable->bindVertexBuffer(chunk->typeBuffer);
		// A chunk stays where it is and its bounds follow every rebuild, so it can be left out
		// of a pass when it is outside the view
		chunk->drawable->setCullable(true);
	} else if(wide != chunk->wideIndices) {
		// The drawable binds the mesh's index buffer at every draw, so a swap needs no re-recording
		base::IndexBuffer* indexBuffer = new base::IndexBuffer(wide ? 32 : 16);
		chunk->mesh->setIndexBuffer(indexBuffer);
		indexBuffer->createBuffer();
	}
	chunk->wideIndices = wide;

	chunk->mesh->getVertexBuffer()->setData(vertices, vertexCount, VERTEX_FLOATS * sizeof(float), true);
	if(wide)
		chunk->mesh->getIndexBuffer()->HardwareBuffer::setData(longIndices, indexCount * sizeof(uint32_t), true);
	else
		chunk->mesh->getIndexBuffer()->setData(shortIndices, indexCount, true);
	chunk->typeBuffer->setData(types, vertexCount, sizeof(float), true);
	chunk->mesh->calculateBounds();
	chunk->drawable->updateBounds();
	chunk->dirty = false;
	++m_meshBuilds;
	return true;
}

// ---------------------------------------------------------------------------------------------
// Compact chunks

void TileGrid::setCompactMeshes(bool allowed) {
	if(allowed == m_compactAllowed) return;
	m_compactAllowed = allowed;
	releaseMeshes();
	m_pieceTableTried = false;
	for(Chunk& c : m_chunks) c.dirty = true;
	m_meshesDirty = true;
}

void TileGrid::preparePieceTable() {
	m_pieceTableTried = true;
	if(!m_compactAllowed) return;
	// Texel fetches need GL 3.0 and a current context; the numbers need chunks of at most 255
	// tiles a side
	if(m_chunkSize > MAX_COMPACT_CHUNK || !glGetString(GL_VERSION) || !base::hasGLVersion(3, 0)) return;
	const size_t slots = m_tilesets.size() * 32;
	m_pieceFirst.assign(slots, -1);
	m_pieceBounds.assign(slots, BoundingBox());
	int count = 0;
	for(size_t i = 0; i < slots; ++i) {
		const base::bmodel::Mesh* piece = m_tilesets[i / 32]->pieces[i % 32];
		if(!piece || !piece->getVertexBuffer() || !piece->getVertexBuffer()->getData()) continue;
		m_pieceFirst[i] = count;
		count += piece->getVertexCount();
	}
	m_wallVertex = count;
	count += 2;
	if(count > MAX_TABLE_VERTICES) return;
	const int rows = (count + TABLE_ROW - 1) / TABLE_ROW;
	std::vector<float> texels((size_t)rows * TABLE_ROW * TABLE_TEXELS * 4, 0.0f);
	for(size_t i = 0; i < slots; ++i) {
		if(m_pieceFirst[i] < 0) continue;
		const base::bmodel::Mesh* piece = m_tilesets[i / 32]->pieces[i % 32];
		const base::VertexBuffer* vb = piece->getVertexBuffer();
		const int normal = vb->getAttributeOffset(base::VA_NORMAL) / 4;
		const int texCoord = vb->getAttributeOffset(base::VA_TEXCOORD) / 4;
		BoundingBox& bounds = m_pieceBounds[i];
		bounds.reset();
		for(int k = 0; k < piece->getVertexCount(); ++k) {
			const float* v = static_cast<const float*>(vb->getVertex(k));
			float* t = texels.data() + (size_t)(m_pieceFirst[i] + k) * TABLE_TEXELS * 4;
			t[0] = v[0], t[1] = v[1], t[2] = v[2];
			// What the plain mesh's attributes give: a missing one reads as zeros
			if(normal >= 0) t[3] = v[normal], t[4] = v[normal + 1], t[5] = v[normal + 2];
			if(texCoord >= 0) t[6] = v[texCoord], t[7] = v[texCoord + 1];
			t[8] = (float)(i / 32);
			bounds.add(vec3(v[0], v[1], v[2]));
		}
	}
	// The walls' corners: at the front and the back of the chunk's origin, the rest zero
	texels[(size_t)(m_wallVertex + 1) * TABLE_TEXELS * 4 + 2] = -3.0f;
	m_pieceTable = new base::Texture(base::Texture::create2D(TABLE_ROW * TABLE_TEXELS, rows, RGBA32F, texels.data()));
	if(!m_pieceTable->getID()) {
		releasePieceTable();
		return;
	}
	*scene::CompositorBufferRegistry::getInstance()->getTexture(PIECE_TABLE_BUFFER, 0) = *m_pieceTable;
}

void TileGrid::releasePieceTable() {
	if(!m_pieceTable) return;
	// The buffer name must not keep showing a texture that is about to go
	base::Texture* shown = scene::CompositorBufferRegistry::getInstance()->getTexture(PIECE_TABLE_BUFFER, 0);
	if(shown->getID() == m_pieceTable->getID()) *shown = base::Texture();
	m_pieceTable->destroy();
	delete m_pieceTable;
	m_pieceTable = nullptr;
}

// The same pieces in the same order as a plain chunk, each vertex named by its table place
bool TileGrid::buildCompactChunk(Chunk* chunk) {
	const int s = m_chunkSize;
	const int ox = chunk->origin.x, oy = chunk->origin.y;
	const int x1 = std::min(ox + s, m_width), y1 = std::min(oy + s, m_height);
	int slots[4];

	size_t vertexCount = 0, indexCount = 0;
	bool anyPiece = false;
	for(int x = ox; x < x1; ++x)
		for(int y = oy; y < y1; ++y) {
			const size_t index = x + (size_t)y * m_width;
			const int n = chooseSlots(index, slots);
			for(int i = 0; i < n; ++i) {
				if(m_pieceFirst[m_types[index] * 32 + slots[i]] < 0) continue;
				const base::bmodel::Mesh* piece = m_tilesets[m_types[index]]->pieces[slots[i]];
				vertexCount += piece->getVertexCount();
				indexCount += pieceIndexCount(piece);
				anyPiece = true;
			}
		}
	const int edges =
	    (ox == 0 ? 1 : 0) | (oy == 0 ? 2 : 0) | (oy + s >= m_height ? 4 : 0) | (ox + s >= m_width ? 8 : 0);
	for(int k = 0; k < 4; ++k) {
		if(edges & (1 << k)) vertexCount += 4, indexCount += 6;
	}
	if(indexCount == 0 || !anyPiece) return false;

	const bool wide = vertexCount > MAX_SHORT_VERTICES;
	if(wide && !chunk->wideIndices) {
		logPrint("Warning: Chunk at (%d,%d) has %zu vertices, drawn with 32-bit indices\n", ox, oy, vertexCount);
	}
	uint32_t* vertices = new uint32_t[vertexCount];
	uint16_t* shortIndices = wide ? nullptr : new uint16_t[indexCount];
	uint32_t* longIndices = wide ? new uint32_t[indexCount] : nullptr;
	uint16_t* shortOut = shortIndices;
	uint32_t* longOut = longIndices;
	uint32_t* vertexOut = vertices;
	uint32_t written = 0;
	BoundingBox bounds;
	bounds.reset();

	for(int x = ox; x < x1; ++x)
		for(int y = oy; y < y1; ++y) {
			const size_t index = x + (size_t)y * m_width;
			const int n = chooseSlots(index, slots);
			const uint32_t offset = (uint32_t)(x - ox) << 16 | (uint32_t)(y - oy) << 24;
			for(int i = 0; i < n; ++i) {
				const int slot = m_types[index] * 32 + slots[i];
				const int first = m_pieceFirst[slot];
				if(first < 0) continue;
				const base::bmodel::Mesh* piece = m_tilesets[m_types[index]]->pieces[slots[i]];
				const int count = piece->getVertexCount();
				for(int v = 0; v < count; ++v) *vertexOut++ = (uint32_t)(first + v) | offset;
				const vec3 d((float)(x - ox), (float)(y - oy), 0);
				const BoundingBox& b = m_pieceBounds[slot];
				bounds.add(vec3(b.min.x + d.x, b.min.y + d.y, b.min.z));
				bounds.add(vec3(b.max.x + d.x, b.max.y + d.y, b.max.z));
				if(wide)
					longOut = copyIndices(piece, longOut, written);
				else
					shortOut = copyIndices(piece, shortOut, written);
				written += count;
			}
		}

	for(int k = 0; k < 4; ++k) {
		if(!(edges & (1 << k))) continue;
		const uint32_t w = (uint32_t)(x1 - ox), h = (uint32_t)(y1 - oy);
		const uint32_t ax = (k & 2) ? w : 0, ay = (k & 2) ? h : 0;
		const uint32_t bx = (k & 1) ? w : 0, by = (k & 1) ? 0 : h;
		const bool flip = ((k & 1) != 0) != ((k & 2) / 2 != 0);
		// The front corner is the table's wall vertex, the back one the next
		const uint32_t front = (uint32_t)m_wallVertex, back = front + 1;
		const uint32_t z0 = flip ? front : back, z1 = flip ? back : front;
		const uint32_t corners[4] = {z0 | ax << 16 | ay << 24, z1 | ax << 16 | ay << 24, z0 | bx << 16 | by << 24,
		                             z1 | bx << 16 | by << 24};
		for(uint32_t c : corners) *vertexOut++ = c;
		bounds.add(vec3((float)ax, (float)ay, -3.0f));
		bounds.add(vec3((float)bx, (float)by, 0.0f));
		const uint32_t wall[6] = {written, written + 1, written + 2, written + 2, written + 1, written + 3};
		for(uint32_t i : wall) {
			if(wide)
				*longOut++ = i;
			else
				*shortOut++ = (uint16_t)i;
		}
		written += 4;
	}

	if(!chunk->mesh) {
		chunk->mesh = new base::bmodel::Mesh();
		chunk->mesh->addRef();
		base::VertexBuffer* vertexBuffer = new base::VertexBuffer(0);
		vertexBuffer->attributes.addAttribute(base::VA_INDICES, base::VT_INT);
		chunk->mesh->setVertexBuffer(vertexBuffer);
		chunk->mesh->setIndexBuffer(new base::IndexBuffer(wide ? 32 : 16));
		vertexBuffer->createBuffer();
		chunk->mesh->getIndexBuffer()->createBuffer();
		chunk->drawable = new scene::DrawableMesh(chunk->mesh, nullptr, 0);
		addDrawable(chunk->drawable);
		chunk->drawable->setExternalTransform(nullptr);
		chunk->drawable->setTransform(vec3((float)ox, (float)oy, 0), Quaternion());
		const Tileset* firstTileset = getTileset(0);
		chunk->drawable->setMaterial(firstTileset ? firstTileset->material : nullptr);
		chunk->drawable->setCustom(COMPACT_CHUNK);
		chunk->drawable->setCullable(true);
		chunk->compact = true;
	} else if(wide != chunk->wideIndices) {
		base::IndexBuffer* indexBuffer = new base::IndexBuffer(wide ? 32 : 16);
		chunk->mesh->setIndexBuffer(indexBuffer);
		indexBuffer->createBuffer();
	}
	chunk->wideIndices = wide;

	base::VertexBuffer* vertexBuffer = chunk->mesh->getVertexBuffer();
	base::IndexBuffer* indexBuffer = chunk->mesh->getIndexBuffer();
	vertexBuffer->setData(vertices, vertexCount, sizeof(uint32_t), true);
	if(wide)
		indexBuffer->HardwareBuffer::setData(longIndices, indexCount * sizeof(uint32_t), true);
	else
		indexBuffer->setData(shortIndices, indexCount, true);
	// The GL buffers hold the data now; the copies the CPU would keep are what made chunk
	// meshes cost more than the tiles themselves
	if(vertexBuffer->isCreated()) vertexBuffer->freeData();
	if(indexBuffer->isCreated()) indexBuffer->freeData();
	chunk->mesh->setBounds(bounds);
	chunk->drawable->updateBounds();
	chunk->dirty = false;
	++m_meshBuilds;
	return true;
}

void TileGrid::releaseMeshes() {
	for(Chunk& chunk : m_chunks) {
		if(chunk.drawable) {
			removeDrawable(chunk.drawable);
			delete chunk.drawable;
		}
		if(chunk.mesh) chunk.mesh->release();
		if(chunk.typeBuffer) chunk.typeBuffer->release();
		chunk.drawable = nullptr;
		chunk.mesh = nullptr;
		chunk.typeBuffer = nullptr;
		chunk.compact = false;
	}
	releasePieceTable();
}
