// The values the renderer computes for programs: time, the model, view and projection
// matrices with their products and inverses, the viewport, camera values, skin matrices
// and a per-drawable custom vector. Material variables of type AUTO name them by index.
// Derived matrices are computed lazily, at most once per change of their inputs.
#pragma once

#include "base/src/math.h"

namespace base {
class Camera;
}

namespace scene {

// Name of automatic variable index (0 to 20), null outside
const char* autoVariableName(int index);

class AutoVariableSource {
public:
	enum {
		TIME,
		FRAME_TIME,
		MODEL_MATRIX,
		VIEW_MATRIX,
		PROJECTION_MATRIX,
		MODELVIEW_MATRIX,
		VIEWPROJECTION_MATRIX,
		MODELVIEWPROJECTION_MATRIX,
		INVERSE_MODEL_MATRIX,
		INVERSE_VIEW_MATRIX,
		INVERSE_PROJECTION_MATRIX,
		INVERSE_MODELVIEW_MATRIX,
		INVERSE_VIEWPROJECTION_MATRIX,
		INVERSE_MODELVIEWPROJECTION_MATRIX,
		VIEWPORT_SIZE,
		FAR_CLIP,
		NEAR_CLIP,
		CAMERA_POSITION,
		CAMERA_DIRECTION,
		SKIN_MATRICES,
		CUSTOM,
		COUNT
	};

	AutoVariableSource();
	virtual ~AutoVariableSource();
	AutoVariableSource(const AutoVariableSource&) = delete;
	AutoVariableSource& operator=(const AutoVariableSource&) = delete;

	// Writes the shape and a pointer to the current values; returns the kind (FLOAT or
	// MATRIX), or 0 for an unknown index (nothing written)
	virtual int getValue(int index, int* components, int* count, const float** data);
	virtual void setTime(float time, float frameTime);
	// Matrices, clip planes and camera values, then the current GL viewport's size
	virtual void setCamera(const base::Camera* camera);
	virtual void setModelMatrix(const Matrix& model);
	// Without indices the matrices are used in place; with indices element i is
	// matrices[indices[i]], copied into an own array
	virtual void setSkinMatrices(int count, const Matrix* matrices, const int* indices);
	// Four floats; null selects zeros
	virtual void setCustom(const float* value);
	virtual const char* getName(int index) const { return autoVariableName(index); }

	// Derived matrix of index 5 to 13
	const Matrix& getDerived(int index);
	// Stores a viewport size directly (setCamera reads it from GL)
	void setViewport(float width, float height);
	// Times a derived matrix was computed since construction
	int getComputeCount() const { return m_computeCount; }

private:
	Matrix m_projection;
	Matrix m_model;
	Matrix m_view;
	Matrix m_derived[9]; // indices 5 to 13
	unsigned m_valid;
	int m_skinCount;
	int m_skinCapacity;
	Matrix* m_skinArray;
	const Matrix* m_skinMatrices;
	float m_near;
	float m_far;
	float m_time;
	float m_frameTime;
	float m_viewport[4];
	vec3 m_cameraPosition;
	vec3 m_cameraDirection;
	const float* m_custom;
	int m_computeCount;
};

} // namespace scene
