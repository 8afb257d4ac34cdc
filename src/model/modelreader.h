// Reader of model files (".bm", XML): meshes with interleaved vertex, skin and index
// buffers, at most one effective skeleton, keyframe animations, and elements handed to
// registered extension readers. The reader checks what it reads: a mesh with an unusable
// size or out-of-range indices is dropped with an error line, bad skin data leaves the mesh
// unskinned, and numbers missing from a list read as zeros.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {
class XMLElement;

namespace bmodel {
	class Model;
	class ModelExtension;

	// Makes an extension from an element of the model file; null when it cannot
	typedef ModelExtension* (*ModelExtensionReaderFunction)(const XMLElement& element);

	struct ModelExtensionReader {
		const char* name; // the pointer is stored, not a copy
		ModelExtensionReaderFunction read;
	};

	// Null (with a message) when the file is missing or its root is not <model>
	Model* readModelFile(const char* path);
	Model* readModelString(const char* text);
	// Never null
	Model* readModel(const XMLElement& root);

	void registerModelExtensionReader(const char* name, ModelExtensionReaderFunction reader);

	// Up to count numbers separated by white space, stopping at the first text that is
	// not a number; returns how many were read. A null text holds no numbers.
	size_t parseFloats(float* out, size_t count, const char* text);
	// Base-10 integers stored in 16 bits
	size_t parseShorts(int16_t* out, size_t count, const char* text);

	// Limits on what one mesh may ask for, so that a damaged file cannot exhaust memory
	const int MAX_MESH_VERTICES = 1 << 20;
	const int MAX_MESH_TRIANGLES = 1 << 21;
	const int MAX_SKIN_GROUPS = 32767;
	const size_t MAX_MESH_BYTES = 64u << 20;
} // namespace bmodel
} // namespace base
