// Named, typed uniform values for GLSL programs.
// Every material pass owns one set; shared blocks are registered by name. A variable holds
// ints, floats or matrices, or is automatic: it names one of the values the renderer
// computes per frame and per drawable (AutoVariableSource). Each variable gets a slot the
// first time it is set; slots index the uniform-location tables of the passes that use the
// set and are never reused, so a removed variable leaves a gap. Single values are stored in
// place, everything else in an owned heap array.
#pragma once

#include "base/src/hashmap.h"
#include "base/src/math.h"
#include <cstdint>

namespace base {
class XMLElement;
}

namespace scene {
class Shader;
class AutoVariableSource;

// Variable type codes, also the result kinds of AutoVariableSource::getValue
enum ShaderVarType { AUTO = 0, FLOAT = 1, INT = 2, MATRIX = 3 };

class ShaderVars {
public:
	struct Variable {
		uint8_t type;
		uint8_t components; // per element; 255 for AUTO, 0 for a variable never set
		int16_t count;      // elements; 0 for AUTO
		int32_t slot;
		union {
			int i;   // single INT value, or the automatic variable's index
			float f; // single FLOAT value
			void* data;
		} value;

		int size() const { return components * count; }
		bool isInPlace() const { return type != MATRIX && type != AUTO && size() == 1; }
		const void* getData() const { return isInPlace() ? (const void*)&value : value.data; }
	};

	ShaderVars();
	virtual ~ShaderVars();
	ShaderVars(const ShaderVars&) = delete;
	ShaderVars& operator=(const ShaderVars&) = delete;

	void setInt(const char* name, int value);
	void setFloat(const char* name, float value);
	void setVec2(const char* name, float x, float y);
	void setVec3(const char* name, float x, float y, float z);
	void setVec4(const char* name, float x, float y, float z, float w);
	void setVec2(const char* name, const vec2& v) { setVec2(name, v.x, v.y); }
	void setVec3(const char* name, const vec3& v) { setVec3(name, v.x, v.y, v.z); }
	void setIntArray(const char* name, int components, int count, const int* data);
	void setFloatArray(const char* name, int components, int count, const float* data);
	void setMatrix(const char* name, const Matrix& matrix);
	void setAuto(const char* name, int index);

	bool remove(const char* name);
	bool contains(const char* name) const;
	// components x count; 0 for an absent or AUTO variable
	int getSize(const char* name) const;
	int* getIntData(const char* name);
	const int* getIntData(const char* name) const;
	// FLOAT or MATRIX values
	float* getFloatData(const char* name);
	const float* getFloatData(const char* name) const;
	// Null when absent
	const Variable* getVariable(const char* name) const;
	int getSlotCount() const { return m_slotCount; }
	// Sets every variable of other here; variables other lacks stay
	void copyFrom(const ShaderVars& other);

	// Reads one <variable> element into the set
	void readVariable(const base::XMLElement& element);

	// Fills locations[slot] for every variable whose slot is below length; returns the
	// number found. Missing uniforms are logged when report is set.
	int findLocations(Shader* shader, int* locations, int length, bool report);
	// Sends the located variables to the program in use; automatic values come from
	// autos. With autosOnly only automatic variables are sent. Returns the count sent.
	int upload(Shader* shader, const int* locations, int length, AutoVariableSource* autos, bool autosOnly) const;

	typedef base::HashMap<Variable>::const_iterator const_iterator;
	const_iterator begin() const { return m_vars.begin(); }
	const_iterator end() const { return m_vars.end(); }

private:
	// Reshapes the named variable (creating it) and returns it ready for its values
	Variable& reshape(const char* name, int type, int components, int count);
	static void freeData(Variable& v);

	base::HashMap<Variable> m_vars;
	int m_slotCount;
};

// Text helpers of the material reader
// Reads up to max numbers separated by blanks, tabs and line breaks; returns how many
int parseFloatList(const char* text, float* values, int max);
// Index of the name equal to text, or -1
int indexOfName(const char* text, int count, const char* const* names);
int parseEnum(const char* text, int count, const char* const* names, int fallback);

} // namespace scene
