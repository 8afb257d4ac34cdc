/*
 * Stores named, typed uniform values in a hash map and sends them to GLSL programs. Each setter
 * goes through reshape, which keeps a variable's storage when its shape is unchanged and otherwise
 * frees and reallocates it. findLocations puts the shader in use and fills a slot-indexed table of
 * uniform locations. upload then takes that same table and sends each located value through the
 * matching Shader setter, and setters act on the program in use. readVariable and the text helpers
 * turn material XML into calls to these setters.
 */
#include "src/scene/shadervars.h"
#include "src/scene/autovariables.h"
#include "src/scene/shader.h"
#include "base/src/log.h"
#include "base/src/opengl.h"
#include "base/src/xml.h"

#include <cstdlib>
#include <cstring>

#define MATERIAL_CHECK_ERROR() base::checkGLError("src/scene/material", __LINE__)

namespace scene {

ShaderVars::ShaderVars() : m_vars(8), m_slotCount(0) {}

ShaderVars::~ShaderVars() {
	for(auto it = m_vars.begin(); it != m_vars.end(); ++it) freeData(it->value);
}

// Only heap arrays are freed. In-place values and AUTO indices live in the union, and a never-set
// variable (components 0) has nothing to free. Nulling data also clears any in-place value.
void ShaderVars::freeData(Variable& v) {
	if(v.type != AUTO && !v.isInPlace() && v.components) free(v.value.data);
	v.value.data = nullptr;
}

// A variable set again with the same type and shape keeps its buffer and slot, so the caller just
// overwrites the values. For example, setVec3 after setVec3 reuses the 12-byte array, while
// setFloat after setVec3 frees it and stores the value in place.
ShaderVars::Variable& ShaderVars::reshape(const char* name, int type, int components, int count) {
	Variable& v = m_vars[name];
	// A fresh map entry has components 0, so it takes the next slot. Slots are never handed back,
	// so a name removed and set again gets a new one.
	if(v.components == 0) v.slot = m_slotCount++;
	if(v.type == type && v.components == components && v.count == count) return v;
	freeData(v);
	const int size = components * count;
	// Each element is 4 bytes, as both int and float are stored that way. A vec4 array of 3 gives
	// size 12 and a 48-byte block, and a single int or float (size 1) stays in the union.
	if(type != AUTO && (size > 1 || type == MATRIX)) v.value.data = calloc((size_t)size, 4);
	v.type = (uint8_t)type;
	v.components = (uint8_t)components;
	v.count = (int16_t)count;
	return v;
}

void ShaderVars::setInt(const char* name, int value) { reshape(name, INT, 1, 1).value.i = value; }
void ShaderVars::setFloat(const char* name, float value) { reshape(name, FLOAT, 1, 1).value.f = value; }

void ShaderVars::setVec2(const char* name, float x, float y) {
	const float v[2] = {x, y};
	setFloatArray(name, 2, 1, v);
}
void ShaderVars::setVec3(const char* name, float x, float y, float z) {
	const float v[3] = {x, y, z};
	setFloatArray(name, 3, 1, v);
}
void ShaderVars::setVec4(const char* name, float x, float y, float z, float w) {
	const float v[4] = {x, y, z, w};
	setFloatArray(name, 4, 1, v);
}

void ShaderVars::setIntArray(const char* name, int components, int count, const int* data) {
	// The limits match the stored fields: components is a uint8_t with 255 kept for AUTO, and
	// count is an int16_t. Out-of-range or null input is ignored without a message.
	if(!name || components < 1 || components > 254 || count < 1 || count > 32767 || !data) return;
	Variable& v = reshape(name, INT, components, count);
	memcpy(v.isInPlace() ? (void*)&v.value.i : v.value.data, data, (size_t)(components * count) * 4);
}

void ShaderVars::setFloatArray(const char* name, int components, int count, const float* data) {
	if(!name || components < 1 || components > 254 || count < 1 || count > 32767 || !data) return;
	Variable& v = reshape(name, FLOAT, components, count);
	memcpy(v.isInPlace() ? (void*)&v.value.f : v.value.data, data, (size_t)(components * count) * 4);
}

void ShaderVars::setMatrix(const char* name, const Matrix& matrix) {
	// Always a 4x4 matrix of 16 floats, held on the heap even though count is 1.
	Variable& v = reshape(name, MATRIX, 16, 1);
	memcpy(v.value.data, matrix.m, sizeof(matrix.m));
}

// 255 components with count 0 gives size 0, so no array is allocated and value.i holds the
// automatic variable's index.
void ShaderVars::setAuto(const char* name, int index) { reshape(name, AUTO, 255, 0).value.i = index; }

bool ShaderVars::remove(const char* name) {
	auto it = m_vars.find(name);
	if(it == m_vars.end()) return false;
	// The heap array must be released before the entry goes, or it would leak.
	freeData(it->value);
	m_vars.erase(name);
	return true;
}

bool ShaderVars::contains(const char* name) const { return name && m_vars.contains(name); }

const ShaderVars::Variable* ShaderVars::getVariable(const char* name) const {
	if(!name) return nullptr;
	auto it = m_vars.find(name);
	return it == m_vars.end() ? nullptr : &it->value;
}

int ShaderVars::getSize(const char* name) const {
	const Variable* v = getVariable(name);
	return v && v->type != AUTO ? v->size() : 0;
}

const int* ShaderVars::getIntData(const char* name) const {
	const Variable* v = getVariable(name);
	if(!v || v->type != INT) return nullptr;
	return static_cast<const int*>(v->getData());
}
// Reuses the const lookup so both overloads apply the same type check.
int* ShaderVars::getIntData(const char* name) {
	return const_cast<int*>(static_cast<const ShaderVars*>(this)->getIntData(name));
}

const float* ShaderVars::getFloatData(const char* name) const {
	const Variable* v = getVariable(name);
	if(!v || (v->type != FLOAT && v->type != MATRIX)) return nullptr;
	return static_cast<const float*>(v->getData());
}
float* ShaderVars::getFloatData(const char* name) {
	return const_cast<float*>(static_cast<const ShaderVars*>(this)->getFloatData(name));
}

// Copying through the setters gives this set its own copies. Names new here get slots in this
// set's numbering, and existing names keep theirs.
void ShaderVars::copyFrom(const ShaderVars& other) {
	if(&other == this) return;
	for(auto it = other.m_vars.begin(); it != other.m_vars.end(); ++it) {
		const Variable& v = it->value;
		switch(v.type) {
			case AUTO:
				setAuto(it->key, v.value.i);
				break;
			case INT:
				setIntArray(it->key, v.components, v.count, (const int*)v.getData());
				break;
			case FLOAT:
				setFloatArray(it->key, v.components, v.count, (const float*)v.getData());
				break;
			case MATRIX:
				setMatrix(it->key, Matrix((const float*)v.value.data));
				break;
		}
	}
}

int ShaderVars::findLocations(Shader* shader, int* locations, int length, bool report) {
	// An unlinked shader's use() returns nullShader, so nothing is located. Otherwise the shader
	// is left as the current one.
	if(!shader || shader->use() != shader) return 0;
	int found = 0;
	for(auto it = m_vars.begin(); it != m_vars.end(); ++it) {
		// Slots at or beyond the table length are skipped and their entries stay untouched.
		if(it->value.slot >= length) continue;
		const int location = shader->getUniformLocation(it->key);
		locations[it->value.slot] = location;
		if(location >= 0)
			++found;
		else if(report)
			logPrint("Missing shader variable %s\n", it->key);
	}
	return found;
}

// Expects locations from findLocations on the same set and the shader already in use. The setters
// write to the current program.
int ShaderVars::upload(Shader* shader, const int* locations, int length, AutoVariableSource* autos,
                       bool autosOnly) const {
	if(!shader || !locations) return 0;
	MATERIAL_CHECK_ERROR();
	int sent = 0;
	for(auto it = m_vars.begin(); it != m_vars.end(); ++it) {
		const Variable& v = it->value;
		if(v.slot >= length) continue;
		const int location = locations[v.slot];
		if(location < 0) continue;
		++sent;
		// These are copied into locals so an automatic variable can replace the stored type, shape
		// and data with the source's values.
		int kind = v.type, components = v.components, count = v.count;
		const void* data = v.getData();
		if(autos && v.type == AUTO) {
			const float* values = nullptr;
			// The source reports the kind and fills components, count and the value pointer. For
			// example, MATRIX with 12 components goes to setUniformMatrix3x4fv.
			kind = autos->getValue(v.value.i, &components, &count, &values);
			data = values;
		} else if(autosOnly) {
			continue;
		}
		if(kind != AUTO && !data) continue; // a source without values (no skin matrices yet)
		bool uploaded = true;
		if(kind == FLOAT) {
			const float* f = (const float*)data;
			switch(components) {
				case 1:
					shader->setUniform1fv(location, count, f);
					break;
				case 2:
					shader->setUniform2fv(location, count, f);
					break;
				case 3:
					shader->setUniform3fv(location, count, f);
					break;
				case 4:
					shader->setUniform4fv(location, count, f);
					break;
				default:
					uploaded = false;
			}
		} else if(kind == INT) {
			const int* n = (const int*)data;
			switch(components) {
				case 1:
					shader->setUniform1iv(location, count, n);
					break;
				case 2:
					shader->setUniform2iv(location, count, n);
					break;
				case 3:
					shader->setUniform3iv(location, count, n);
					break;
				case 4:
					shader->setUniform4iv(location, count, n);
					break;
				default:
					uploaded = false;
			}
		} else if(kind == MATRIX) {
			const float* f = (const float*)data;
			// The component count picks the matrix shape: 4 for 2x2, 9 for 3x3, 16 for 4x4 and 12
			// for 3x4.
			switch(components) {
				case 4:
					shader->setUniformMatrix2fv(location, count, f);
					break;
				case 9:
					shader->setUniformMatrix3fv(location, count, f);
					break;
				case 16:
					shader->setUniformMatrix4fv(location, count, f);
					break;
				case 12:
					shader->setUniformMatrix3x4fv(location, count, f);
					break;
				default:
					uploaded = false;
			}
		}
		// A variable whose component count has no setter was counted above, so it is taken back
		// here.
		if(!uploaded) --sent;
	}
	MATERIAL_CHECK_ERROR();
	return sent;
}

// ---------------------------------------------------------------------------------

int parseFloatList(const char* text, float* values, int max) {
	// For example, "1 2.5 x" gives 1 and 2.5 and returns 2. "1,2" stops at the comma and returns
	// 1.
	if(!text) return 0;
	int n = 0;
	const char* p = text;
	while(n < max) {
		while(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
		if(!*p) break;
		char* end = nullptr;
		const double value = strtod(p, &end);
		if(end == p) break;
		values[n++] = (float)value;
		p = end;
	}
	return n;
}

int indexOfName(const char* text, int count, const char* const* names) {
	if(!text) return -1;
	for(int i = 0; i < count; ++i) {
		if(strcmp(text, names[i]) == 0) return i;
	}
	return -1;
}

// Text that matches no name, or null text, yields fallback.
int parseEnum(const char* text, int count, const char* const* names, int fallback) {
	const int index = indexOfName(text, count, names);
	return index < 0 ? fallback : index;
}

void ShaderVars::readVariable(const base::XMLElement& element) {
	const char* name = element.attribute("name", "");
	const char* type = element.attribute("type", "");
	if(!name) name = "";
	if(!type) type = "";
	if(strcmp(type, "int") == 0) {
		setInt(name, element.attribute("value", 0));
	} else if(strcmp(type, "float") == 0) {
		setFloat(name, element.attribute("value", 0.0f));
	} else if(strlen(type) == 4 && strncmp(type, "vec", 3) == 0) {
		// For example, "vec3" gives 3, while "vec5" or "vecx" falls outside 2..4 and is rejected.
		const int n = type[3] - '0';
		if(n < 2 || n > 4) {
			logPrint("Material Error: Invalid variable type '%s'\n", type);
			return;
		}
		float v[4] = {0, 0, 0, 0};
		// Without a number list, the components come from separate attributes, each read with the
		// current value as its default. r/g/b/a are read after x/y/z/w. A short list such as "1 2"
		// for vec4 leaves the rest 0.
		if(parseFloatList(element.attribute("value", ""), v, n) == 0) {
			static const char* const xyzw[4] = {"x", "y", "z", "w"};
			static const char* const rgba[4] = {"r", "g", "b", "a"};
			for(int i = 0; i < 4; ++i) {
				v[i] = element.attribute(xyzw[i], v[i]);
				v[i] = element.attribute(rgba[i], v[i]);
			}
		}
		setFloatArray(name, n, 1, v);
	} else if(strcmp(type, "mat4") == 0) {
		Matrix m;
		// Starts from zeros, not the identity, so a short or missing list leaves those entries 0.
		for(float& f : m.m) f = 0;
		parseFloatList(element.attribute("value", ""), m.m, 16);
		setMatrix(name, m);
	} else if(strcmp(type, "auto") == 0) {
		const char* value = element.attribute("value", "");
		// The name list ends at the first null name, and the matching position is stored as the
		// automatic index.
		for(int i = 0; autoVariableName(i); ++i) {
			if(strcmp(autoVariableName(i), value ? value : "") == 0) {
				setAuto(name, i);
				return;
			}
		}
		logPrint("Material Error: No such auto variable '%s'\n", value ? value : "");
	} else {
		logPrint("Error: Invalid shader variable type %s for %s\n", type, name);
	}
}

} // namespace scene
