// Debug geometry: coloured line segments drawn in the scene for tools and diagnostics.
// Code anywhere makes a DebugGeometry and adds lines to it; the one DebugGeometryManager
// attaches each geometry's drawable to its node "Debug Lines", uploads the lines once per
// update and draws them through the render queues with a built-in line material.
// Mode 1 geometries show what was added since the previous update, for one frame; mode 2
// geometries keep their lines until new ones are added. Registration and removal take effect
// at the next update. Colours are 0xRRGGBB. Main thread only.
#pragma once

#include "base/src/math.h"
#include "src/model/hardwarebuffer.h"
#include "src/scene/drawable.h"
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace scene {
class Material;
class RenderState;
class Scene;
class SceneNode;
} // namespace scene

// One end of a line: position, then red, green, blue and an opaque fourth byte
struct DebugVertex {
	vec3 position;
	uint8_t colour[4];

	void setColour(int rgb) {
		colour[0] = (uint8_t)((rgb >> 16) & 0xff);
		colour[1] = (uint8_t)((rgb >> 8) & 0xff);
		colour[2] = (uint8_t)(rgb & 0xff);
		colour[3] = 0xff;
	}
};
static_assert(sizeof(DebugVertex) == 16, "debug vertices are 16 bytes");

class DebugGeometryDrawable : public scene::Drawable {
public:
	explicit DebugGeometryDrawable(float lineWidth);
	~DebugGeometryDrawable() override;

	// Copies the vertices (pairs of line ends) and the bounds
	void setVertices(const DebugVertex* data, size_t count, const BoundingBox* bounds);
	void draw(scene::RenderState& state) override;

	size_t getVertexCount() const { return m_vertexCount; }
	float getLineWidth() const { return m_lineWidth; }
	const base::VertexBuffer& getVertexBuffer() const { return m_buffer; }

private:
	size_t m_vertexCount;
	float m_lineWidth;
	base::VertexBuffer m_buffer;
};

class DebugGeometry;

class DebugGeometryManager {
public:
	// Becomes the instance
	DebugGeometryManager();
	// Deletes the node's drawables and the node
	~DebugGeometryManager();
	DebugGeometryManager(const DebugGeometryManager&) = delete;
	DebugGeometryManager& operator=(const DebugGeometryManager&) = delete;

	static DebugGeometryManager* getInstance() { return s_instance; }
	// Makes the instance when there is none; a scene gets the node under its root
	static void create(scene::Scene* scene, int renderQueue, bool noDefaultMaterial);
	// The built-in line material, made once and kept
	static scene::Material* getDefaultMaterial();

	void add(DebugGeometry* geometry);
	// A geometry still waiting to be added is dropped at once
	void remove(DebugGeometry* geometry);
	// Applies removals, then additions, then uploads the lines
	void update();

	void setRenderQueue(int queue);
	int getRenderQueue() const { return m_renderQueue; }
	void setMaterial(scene::Material* material);
	scene::Material* getMaterial() const { return m_material; }
	scene::SceneNode* getNode() const { return m_node; }
	size_t getGeometryCount() const { return m_geometries.size(); }

private:
	static DebugGeometryManager* s_instance;

	int m_renderQueue;
	scene::SceneNode* m_node;
	scene::Material* m_material;
	std::map<DebugGeometry*, scene::Drawable*> m_geometries;
	std::vector<DebugGeometry*> m_additions;
	std::vector<DebugGeometry*> m_removals;
};

class DebugGeometry {
public:
	enum { PER_FRAME = 1, KEPT = 2 };

	// Registers with the instance
	DebugGeometry(int mode, float lineWidth = 1.0f);
	DebugGeometry(DebugGeometryManager* manager, int mode, float lineWidth = 1.0f);
	~DebugGeometry();
	DebugGeometry(const DebugGeometry&) = delete;
	DebugGeometry& operator=(const DebugGeometry&) = delete;

	// Hands the pending lines and bounds to the drawable, then empties them
	void flush();

	void addLine(const vec3& a, const vec3& b, int colour);
	// From start to start + offset
	void addLineOffset(const vec3& start, const vec3& offset, int colour);
	void addArrow(const vec3& from, const vec3& to, int colour);
	void addCross(const vec3& centre, float size, int colour);
	void addCross(const vec3& centre, const Quaternion& orientation, float size, int colour);
	// The matrix's axes from its translation: x red, y green, z blue
	void addAxes(const Matrix& m, float length);
	// At most 1024 segments
	void addCircle(const vec3& centre, const vec3& normal, float radius, int segments, int colour);
	void addBox(const BoundingBox& box, int colour);
	void addBox(const BoundingBox& box, const Matrix& m, int colour);
	void addBox(const BoundingBox& box, const vec3& position, const Quaternion& q, int colour);
	void addBox(const vec3& half, const Matrix& m, int colour);
	void addBox(const vec3& half, const vec3& position, const Quaternion& q, int colour);
	void addBox(const vec3& half, const vec3& position, int colour);
	// Each point joined to the next
	void addLineStrip(int count, const vec3* points, int colour);
	// Consecutive pairs; an odd last point is left out
	void addLines(int count, const vec3* points, int colour);

	int getMode() const { return m_mode; }
	size_t getPendingCount() const { return m_pending.size(); }
	const DebugVertex* getPending() const { return m_pending.data(); }
	BoundingBox& getBounds() { return m_bounds; }
	DebugGeometryDrawable* getDrawable() const { return m_drawable; }
	DebugGeometryManager* getManager() const { return m_manager; }

private:
	friend class DebugGeometryManager;
	void push(const vec3& p, int colour);
	void addBoxEdges(const vec3* corners, int colour);

	DebugGeometryManager* m_manager;
	int m_mode;
	std::vector<DebugVertex> m_pending;
	BoundingBox m_bounds;
	DebugGeometryDrawable* m_drawable;
};

// Corner i has + for x when bit 0 is set, for y bit 1, for z bit 2
void getBoxCorners(const vec3& centre, const vec3& half, vec3 corners[8]);
