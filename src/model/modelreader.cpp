/*
 * Parses XML model documents into Model objects. readModelFile and readModelString check that the
 * root is <model> and pass it to readModel. readModel walks the top-level elements in document
 * order: meshes go through readMesh and then addMesh with their name, parent bone and material;
 * skeletons go through readSkeleton and setSkeleton; animations go through readAnimation. Other
 * tags go to each registered extension reader with a matching name. readMesh checks vertex,
 * triangle and skin-group counts against the header limits before it allocates, and it builds an
 * interleaved vertex buffer, an index buffer and a separate skin buffer.
 */
#include "src/model/modelreader.h"
#include "src/model/animation.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "base/src/log.h"
#include "base/src/xml.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace base {
namespace bmodel {

	namespace {
		// The list is a function-local static, so it exists on first use even when a reader
		// registers during another file's static initialisation.
		std::vector<ModelExtensionReader>& extensionReaders() {
			static std::vector<ModelExtensionReader> readers;
			return readers;
		}

		// Text and other non-tag nodes never match.
		bool isTag(const XMLElement& e, const char* name) {
			return e.type() == XML::TAG && e.name() && strcmp(e.name(), name) == 0;
		}

		const char* nameOf(const XMLElement& mesh) {
			const char* name = mesh.attribute("name", "");
			return name && name[0] ? name : "(unnamed)";
		}

		// One vertex array to copy: the element whose text holds the numbers, and the array's byte
		// offset within an interleaved vertex.
		struct VertexArray {
			const XMLElement* element;
			int semantic;
			int components;
			size_t offset;
		};

		// Zero-filled, so that numbers a short list does not supply read as 0
		template <class T> T* allocateZeroed(size_t count) { return new T[count ? count : 1](); }

		// Returns null after logging when the vertex count, triangle count or an index is
		// unusable. Bad skin data only leaves the mesh without a skin buffer.
		Mesh* readMesh(const XMLElement& e) {
			// 1. Vertex arrays in document order, interleaved
			VertexBuffer* vertices = new VertexBuffer(0);
			std::vector<VertexArray> arrays;
			size_t stride = 0;
			for(const XMLElement& c : e) {
				int semantic = -1, components = 0;
				// Unknown child tags add no array and leave the stride unchanged.
				if(isTag(c, "vertices"))
					semantic = VA_VERTEX, components = 3;
				else if(isTag(c, "normals"))
					semantic = VA_NORMAL, components = 3;
				else if(isTag(c, "texcoords"))
					semantic = VA_TEXCOORD, components = 2;
				else if(isTag(c, "tangents"))
					semantic = VA_TANGENT, components = 3;
				else if(isTag(c, "colours")) {
					const char* type = c.attribute("type", "rgba");
					if(strcmp(type, "rgb") == 0)
						semantic = VA_COLOUR, components = 3;
					else if(strcmp(type, "rgba") == 0)
						semantic = VA_COLOUR, components = 4;
					else {
						logPrint("Error: invalid vertex colour format\n");
						continue;
					}
				} else
					continue;
				// Offsets follow document order. Vertices, normals and texcoords give offsets 0,
				// 12 and 24 and a stride of 32 bytes.
				vertices->attributes.addAttribute(semantic, components, stride, 0);
				arrays.push_back(VertexArray{&c, semantic, components, stride});
				stride += 4 * components;
			}

			// 2. Storage for the declared vertex count, checked before anything is allocated
			const int size = e.attribute("size", 0);
			// The division form checks size * stride against MAX_MESH_BYTES without overflowing.
			// With a stride of 32, at most 2,097,152 vertices pass that test, so the 1 << 20
			// vertex limit is the one that binds.
			if(size < 0 || size > MAX_MESH_VERTICES || (stride && (size_t)size > MAX_MESH_BYTES / stride)) {
				logPrint("Error: Invalid vertex count %d in mesh '%s'\n", size, nameOf(e));
				delete vertices;
				return nullptr;
			}
			const size_t count = (size_t)size;
			const size_t floatsPerVertex = stride / 4;
			// A count of 0 still allocates one float.
			float* data = allocateZeroed<float>(count * floatsPerVertex);

			// 3. Arrays with too few numbers are skipped and stay zero
			std::vector<float> values;
			for(const VertexArray& a : arrays) {
				const size_t wanted = count * a.components;
				// The buffer holds at least one element, so data() points to storage even for zero
				// vertices. Numbers beyond the wanted count are ignored.
				values.assign(wanted ? wanted : 1, 0.f);
				if(parseFloats(values.data(), wanted, a.element->text()) < wanted) continue;
				for(size_t v = 0; v < count; ++v) {
					// a.offset / 4 is the array's float index inside a vertex. For normals at
					// offset 12 with 8 floats per vertex, vertex 2 writes at data + 16 + 3.
					float* out = data + v * floatsPerVertex + a.offset / 4;
					for(int k = 0; k < a.components; ++k) out[k] = values[v * a.components + k];
				}
			}

			// 4. The mesh
			vertices->setData(data, count, stride, true);
			Mesh* mesh = new Mesh();
			mesh->setVertexBuffer(vertices);

			// 5. Triangles
			const XMLElement& polygons = e.child("polygons");
			// A child with a null name marks a missing element; a mesh without <polygons> gets no
			// index buffer.
			if(polygons.name()) {
				const int triangles = polygons.attribute("size", 0);
				if(triangles < 0 || triangles > MAX_MESH_TRIANGLES) {
					logPrint("Error: Invalid polygon count %d in mesh '%s'\n", triangles, nameOf(e));
					delete mesh;
					return nullptr;
				}
				// Three indices per triangle, so size="2" reads 6 indices.
				const size_t indexCount = (size_t)triangles * 3;
				uint16_t* indices = allocateZeroed<uint16_t>(indexCount);
				// Missing numbers stay 0. Negative numbers wrap to large unsigned values (-1
				// becomes 65535) and then fail the range check.
				parseShorts(reinterpret_cast<int16_t*>(indices), indexCount, polygons.text());
				for(size_t i = 0; i < indexCount; ++i) {
					// With 4 vertices, index 4 is rejected. With 0 vertices, even the zero left by
					// a short list is rejected.
					if(indices[i] >= count) {
						logPrint("Error: Polygon index %u out of range in mesh '%s'\n", (unsigned)indices[i],
						         nameOf(e));
						delete[] indices;
						delete mesh;
						return nullptr;
					}
				}
				IndexBuffer* buffer = new IndexBuffer(16);
				buffer->setData(indices, indexCount, true);
				mesh->setIndexBuffer(buffer);
			}

			// 6. Skin
			const XMLElement& skin = e.child("skin");
			// Only a skin element that has content is read.
			if(skin.name() && skin.size() > 0) {
				int groups = skin.attribute("size", 0);
				const int weightsPerVertex = skin.attribute("weightspervertex", 0);
				if(groups < 0 || groups > MAX_SKIN_GROUPS) {
					logPrint("Error: Invalid skin group count %d in mesh '%s'\n", groups, nameOf(e));
					// A rejected group count becomes 0. Every group index then fails the range
					// check below, so no skin buffer is made.
					groups = 0;
				}
				mesh->setSkinGroups(groups, weightsPerVertex);
				const XMLElement* weights = nullptr;
				const XMLElement* groupIndices = nullptr;
				int group = 0;
				for(const XMLElement& c : skin) {
					if(isTag(c, "group")) {
						// Group elements beyond the declared count are counted but not named.
						if(group < groups) mesh->setSkinGroupName(group, c.attribute("name", ""));
						++group;
					} else if(isTag(c, "weights"))
						weights = &c;
					else if(isTag(c, "indices"))
						groupIndices = &c;
				}
				// More than four weights cannot be described by the skin attribute types
				if(!weights || !groupIndices || weightsPerVertex < 1 || weightsPerVertex > 4) {
					logPrint("Error: Skin data missing\n");
				} else {
					const size_t W = (size_t)weightsPerVertex;
					const size_t skinStride = 6 * W;
					// The extra element keeps data() valid for zero vertices. Numbers missing from
					// the lists stay weight 0 and group 0.
					std::vector<float> w(count * W + 1, 0.f);
					std::vector<int16_t> g(count * W + 1, 0);
					parseFloats(w.data(), count * W, weights->text());
					parseShorts(g.data(), count * W, groupIndices->text());
					bool valid = true;
					for(size_t i = 0; i < count * W && valid; ++i) {
						// One bad group index discards the whole skin, not just that vertex.
						if(g[i] < 0 || g[i] >= groups) {
							logPrint("Error: Skin group %d out of range in mesh '%s'\n", g[i], nameOf(e));
							valid = false;
						}
					}
					if(valid) {
						// Each vertex holds W floats of weights followed by W 16-bit group
						// indices, 6 * W bytes in all. With W = 4, the weights take bytes 0 to 15,
						// the indices take bytes 16 to 23, and the stride is 24.
						char* skinData = allocateZeroed<char>(count * skinStride);
						for(size_t v = 0; v < count; ++v) {
							char* out = skinData + v * skinStride;
							memcpy(out, &w[v * W], 4 * W);
							memcpy(out + 4 * W, &g[v * W], 2 * W);
						}
						VertexBuffer* skinBuffer = new VertexBuffer(0);
						skinBuffer->attributes.addAttribute(VA_WEIGHTS, (int)W, (size_t)0, 0);
						skinBuffer->attributes.addAttribute(VA_INDICES, (int)W + 4, (size_t)(4 * W), 0);
						skinBuffer->setData(skinData, count, skinStride, true);
						mesh->setSkinBuffer(skinBuffer);
					}
				}
			}
			return mesh;
		}

		// Bones are added in pre-order, so each parent gets a lower index than its children.
		// Skeleton::update relies on that ordering. A bone without <matrix> is skipped together
		// with its whole subtree.
		void readBone(const XMLElement& e, Skeleton* skeleton, Bone* parent) {
			const XMLElement& matrixElement = e.child("matrix");
			if(!matrixElement.name()) {
				logPrint("BM Error: bone has no matrix\n");
				return;
			}
			// Numbers missing from the matrix read as 0.
			float values[16] = {0};
			parseFloats(values, 16, matrixElement.text());
			const Matrix local(values);
			// Bone length defaults to 1.
			const float length = (float)e.attribute("length", 1.0);
			Bone* bone = skeleton->addBone(parent, e.attribute("name", ""), &local, length);
			for(const XMLElement& c : e) {
				if(isTag(c, "bone")) readBone(c, skeleton, bone);
			}
		}

		Skeleton* readSkeleton(const XMLElement& e) {
			Skeleton* skeleton = new Skeleton();
			for(const XMLElement& c : e) {
				if(isTag(c, "bone")) readBone(c, skeleton, nullptr);
			}
			// This runs after every bone is added, because addBone discards any stored rest pose.
			skeleton->storeRestPose();
			return skeleton;
		}

		// Rate defaults to 10. Each keyset becomes one track named by its target. Rotation keys
		// read 4 numbers in Quaternion constructor order; position and scale keys read 3. Missing
		// numbers are 0 and a missing frame is 0.
		Animation* readAnimation(const XMLElement& e) {
			Animation* animation = new Animation();
			animation->setName(e.attribute("name", ""));
			animation->setRate(e.attribute("rate", 10.f));
			for(const XMLElement& keyset : e) {
				if(!isTag(keyset, "keyset")) continue;
				const int track = animation->addTrack(keyset.attribute("target", ""));
				for(const XMLElement& kind : keyset) {
					const bool rotation = isTag(kind, "rotation");
					const bool position = isTag(kind, "position");
					const bool scale = isTag(kind, "scale");
					if(!rotation && !position && !scale) continue;
					for(const XMLElement& key : kind) {
						if(key.type() != XML::TAG) continue;
						const int frame = key.attribute("frame", 0);
						float v[4] = {0, 0, 0, 0};
						if(rotation) {
							parseFloats(v, 4, key.attribute("value", ""));
							animation->setRotationKey(track, frame, Quaternion(v[0], v[1], v[2], v[3]));
						} else {
							parseFloats(v, 3, key.attribute("value", ""));
							if(position)
								animation->setPositionKey(track, frame, vec3(v[0], v[1], v[2]));
							else
								animation->setScaleKey(track, frame, vec3(v[0], v[1], v[2]));
						}
					}
				}
			}
			return animation;
		}
	} // namespace

	// strtof skips leading white space. For example, "1 2 x 3" with a count of 4 returns 2 and
	// leaves out[2] and out[3] untouched.
	size_t parseFloats(float* out, size_t count, const char* text) {
		if(!text) return 0;
		size_t read = 0;
		const char* p = text;
		while(read < count) {
			char* end = nullptr;
			const float value = strtof(p, &end);
			if(end == p) break;
			out[read++] = value;
			p = end;
		}
		return read;
	}

	size_t parseShorts(int16_t* out, size_t count, const char* text) {
		if(!text) return 0;
		size_t read = 0;
		const char* p = text;
		while(read < count) {
			char* end = nullptr;
			const long value = strtol(p, &end, 10);
			if(end == p) break;
			// Values wrap modulo 65536: 65535 is stored as -1 and 70000 as 4464.
			out[read++] = (int16_t)(uint16_t)(unsigned long)value;
			p = end;
		}
		return read;
	}

	// Duplicate names are kept, and each matching reader runs.
	void registerModelExtensionReader(const char* name, ModelExtensionReaderFunction reader) {
		extensionReaders().push_back(ModelExtensionReader{name, reader});
	}

	Model* readModel(const XMLElement& root) {
		Model* model = new Model();
		const float version = root.attribute("version", 1.f);
		// An old version only triggers a warning; the animations are still read.
		if(version < 2 && root.child("animation").name())
			logPrint("Warning: Old model version. Animations wil be broken\n");

		for(const XMLElement& e : root) {
			if(e.type() != XML::TAG || !e.name()) continue;
			if(isTag(e, "mesh")) {
				Mesh* mesh = readMesh(e);
				if(!mesh) continue;
				const int index =
				    model->addMesh(mesh, e.attribute("name", ""), e.child("parent").attribute("bone", ""));
				// An empty material name is stored as none, so getMaterialName returns "".
				model->setMaterialName(index, e.child("material").attribute("name", ""));
			} else if(isTag(e, "skeleton")) {
				// A second skeleton element replaces the first, which setSkeleton deletes, and
				// each mesh's bone map and parent bone are rebuilt.
				model->setSkeleton(readSkeleton(e));
			} else if(isTag(e, "animation")) {
				model->addAnimation(readAnimation(e));
			} else if(isTag(e, "material")) {
				continue; // registered by the model loader
			} else {
				for(const ModelExtensionReader& reader : extensionReaders()) {
					if(reader.name && strcmp(reader.name, e.name()) == 0) {
						// Every reader whose name matches is tried, so one element can add several
						// extensions.
						if(ModelExtension* extension = reader.read(e)) model->addExtension(extension);
					}
				}
			}
		}
		return model;
	}

	Model* readModelFile(const char* path) {
		const XML xml = XML::load(path);
		const char* name = xml.getRoot().name();
		// A load failure and a different root tag are treated the same way.
		if(!name || strcmp(name, "model") != 0) {
			logPrint("Invalid model file '%s'\n", path);
			return nullptr;
		}
		return readModel(xml.getRoot());
	}

	Model* readModelString(const char* text) {
		// Null text is parsed as an empty document, which then fails the root check.
		const XML xml = XML::parse(text ? text : "");
		const char* name = xml.getRoot().name();
		if(!name || strcmp(name, "model") != 0) {
			logPrint("Invalid model data\n");
			return nullptr;
		}
		return readModel(xml.getRoot());
	}
} // namespace bmodel
} // namespace base
