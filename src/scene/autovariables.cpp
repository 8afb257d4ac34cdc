/*
 * Serves the renderer's automatic shader values from one object: setters store time, camera,
 * model, skin and custom inputs, and getValue hands back the shape, the kind and a pointer to the
 * current values. The nine derived matrices (products and inverses) sit in a cache with one
 * validity bit per variable index in m_valid. setCamera clears every bit, setModelMatrix clears
 * only the model-dependent ones, and getDerived fills a slot on its first request. getValue
 * returns pointers into the object's fields or into caller memory, not copies, so what is read
 * reflects the latest setters.
 */
#include "src/scene/autovariables.h"
#include "src/scene/shadervars.h"
#include "base/src/camera.h"
#include "base/src/geometry.h"
#include "base/src/opengl.h"

#include <cstdlib>

namespace scene {

namespace {
	// Indexed by the enum values, so the order must match the enum; the array is sized by COUNT,
	// so an extra name fails to compile while a missing one leaves a null at the end.
	const char* const autoNames[AutoVariableSource::COUNT] = {"time",
	                                                          "frame_time",
	                                                          "model_matrix",
	                                                          "view_matrix",
	                                                          "projection_matrix",
	                                                          "modelview_matrix",
	                                                          "viewprojection_matrix",
	                                                          "modelviewprojection_matrix",
	                                                          "inverse_model_matrix",
	                                                          "inverse_view_matrix",
	                                                          "inverse_projection_matrix",
	                                                          "inverse_modelview_matrix",
	                                                          "inverse_viewprojection_matrix",
	                                                          "inverse_modelviewprojection_matrix",
	                                                          "viewport_size",
	                                                          "far_clip",
	                                                          "near_clip",
	                                                          "camera_position",
	                                                          "camera_direction",
	                                                          "skin_matrices",
	                                                          "custom"};

	// Default custom vector, and what setCustom(null) selects.
	const float zeroVector[4] = {0, 0, 0, 0};

	// Derived matrices that depend on the model matrix: 5, 7, 8, 11 and 13
	const unsigned MODEL_DEPENDENT = 0x29A0;
} // namespace

// Bounds-checked lookup, e.g. 5 gives modelview_matrix and 21 (COUNT) gives null.
const char* autoVariableName(int index) {
	return index >= 0 && index < AutoVariableSource::COUNT ? autoNames[index] : nullptr;
}

// Frame time starts at one sixtieth of a second, m_valid 0 marks every derived matrix stale, and
// the custom value starts at zeroVector.
AutoVariableSource::AutoVariableSource()
    : m_valid(0), m_skinCount(0), m_skinCapacity(0), m_skinArray(nullptr), m_skinMatrices(nullptr), m_near(0), m_far(0),
      m_time(0), m_frameTime(1.0f / 60.0f), m_viewport{0, 0, 0, 0}, m_custom(zeroVector), m_computeCount(0) {}

AutoVariableSource::~AutoVariableSource() { delete[] m_skinArray; }

const Matrix& AutoVariableSource::getDerived(int index) {
	// Only indices 5 to 13 have a slot; anything else aborts instead of indexing past m_derived.
	if(index < MODELVIEW_MATRIX || index > INVERSE_MODELVIEWPROJECTION_MATRIX) abort();
	// Slot 0 is MODELVIEW_MATRIX, so INVERSE_MODELVIEWPROJECTION_MATRIX (13) lands in slot 8.
	Matrix& slot = m_derived[index - MODELVIEW_MATRIX];
	// Bit i is set once index i is computed and cleared again by setCamera or setModelMatrix.
	if(m_valid & (1u << index)) return slot;
	// Counted before any recursive call, so a cold INVERSE_MODELVIEW_MATRIX request adds two: one
	// for itself and one for the modelview it needs.
	++m_computeCount;
	switch(index) {
		case MODELVIEW_MATRIX:
			slot = m_view * m_model;
			break;
		case VIEWPROJECTION_MATRIX:
			slot = m_projection * m_view;
			break;
		case MODELVIEWPROJECTION_MATRIX:
			slot = (m_projection * m_view) * m_model;
			break;
		case INVERSE_MODEL_MATRIX:
			// Model, view and modelview use the rigid inverse, which treats them as rotation plus
			// translation; the projection-based matrices go through the general invertMatrix.
			slot.setRigidInverse(m_model);
			break;
		case INVERSE_VIEW_MATRIX:
			slot.setRigidInverse(m_view);
			break;
		case INVERSE_PROJECTION_MATRIX:
			invertMatrix(m_projection.m, slot.m);
			break;
		case INVERSE_MODELVIEW_MATRIX: {
			// Goes through the cache, so the product is computed at most once and is also reused
			// when MODELVIEW_MATRIX itself is requested.
			const Matrix modelview = getDerived(MODELVIEW_MATRIX);
			slot.setRigidInverse(modelview);
			break;
		}
		case INVERSE_VIEWPROJECTION_MATRIX: {
			const Matrix viewprojection = getDerived(VIEWPROJECTION_MATRIX);
			invertMatrix(viewprojection.m, slot.m);
			break;
		}
		case INVERSE_MODELVIEWPROJECTION_MATRIX: {
			const Matrix mvp = getDerived(MODELVIEWPROJECTION_MATRIX);
			invertMatrix(mvp.m, slot.m);
			break;
		}
	}
	m_valid |= 1u << index;
	return slot;
}

int AutoVariableSource::getValue(int index, int* components, int* count, const float** data) {
	// Scalars default to one component, one element and kind FLOAT; the cases below widen these.
	int c = 1, n = 1, kind = FLOAT;
	const float* values = nullptr;
	switch(index) {
		case TIME:
			values = &m_time;
			break;
		case FRAME_TIME:
			values = &m_frameTime;
			break;
		case MODEL_MATRIX:
			values = m_model.m;
			break;
		case VIEW_MATRIX:
			values = m_view.m;
			break;
		case PROJECTION_MATRIX:
			values = m_projection.m;
			break;
		case VIEWPORT_SIZE:
			// Four floats: width, height and their reciprocals, as stored by setViewport.
			values = m_viewport, c = 4;
			break;
		case FAR_CLIP:
			values = &m_far;
			break;
		case NEAR_CLIP:
			values = &m_near;
			break;
		case CAMERA_POSITION:
			values = &m_cameraPosition.x, c = 3;
			break;
		case CAMERA_DIRECTION:
			values = &m_cameraDirection.x, c = 3;
			break;
		case SKIN_MATRICES:
			// Null until setSkinMatrices has given matrices; the element count comes from its last
			// call.
			values = m_skinMatrices ? m_skinMatrices->m : nullptr;
			n = m_skinCount;
			break;
		case CUSTOM:
			values = m_custom, c = 4;
			break;
		default:
			if(index >= MODELVIEW_MATRIX && index <= INVERSE_MODELVIEWPROJECTION_MATRIX) {
				values = getDerived(index).m;
				break;
			}
			// Unknown index: the three outputs are left untouched.
			return 0;
	}
	// Covers the three base matrices and every derived one: 16 floats per element, kind MATRIX.
	if(index >= MODEL_MATRIX && index <= INVERSE_MODELVIEWPROJECTION_MATRIX) c = 16, kind = MATRIX;
	if(index == SKIN_MATRICES) c = 16, kind = MATRIX;
	*components = c;
	*count = n;
	*data = values;
	return kind;
}

void AutoVariableSource::setTime(float time, float frameTime) {
	m_time = time;
	m_frameTime = frameTime;
}

void AutoVariableSource::setCamera(const base::Camera* camera) {
	// A null camera keeps the previous camera values and the cache.
	if(!camera) return;
	m_projection = camera->getProjection();
	m_view = camera->getViewMatrix();
	m_near = camera->getNear();
	m_far = camera->getFar();
	// View and projection both change, so every derived matrix is stale.
	m_valid = 0;
	m_cameraDirection = camera->getDirection();
	m_cameraPosition = camera->getPosition();
	GLint viewport[4] = {0, 0, 0, 0};
	// Reads whatever viewport GL currently has, so the GL viewport must be set before the camera.
	glGetIntegerv(GL_VIEWPORT, viewport);
	setViewport((float)viewport[2], (float)viewport[3]);
}

void AutoVariableSource::setViewport(float width, float height) {
	m_viewport[0] = width;
	m_viewport[1] = height;
	m_viewport[2] = 1.0f / width;
	m_viewport[3] = 1.0f / height;
}

void AutoVariableSource::setModelMatrix(const Matrix& model) {
	m_model = model;
	// View, projection, viewprojection and their inverses stay cached across drawables under one
	// camera.
	m_valid &= ~MODEL_DEPENDENT;
}

void AutoVariableSource::setSkinMatrices(int count, const Matrix* matrices, const int* indices) {
	m_skinCount = count;
	// Without indices only the pointer is stored, so the caller's array must stay alive while the
	// values are read.
	if(!indices) {
		m_skinMatrices = matrices;
		return;
	}
	// The own array only grows; a smaller count reuses it.
	if(m_skinCapacity < count) {
		delete[] m_skinArray;
		m_skinArray = new Matrix[count];
		m_skinCapacity = count;
	}
	// Gathers by index, e.g. indices {4, 0, 2} give matrices[4], matrices[0], matrices[2].
	for(int i = 0; i < count; ++i) m_skinArray[i] = matrices[indices[i]];
	m_skinMatrices = m_skinArray;
}

// Stores the pointer, not the four floats, so the caller's array must outlive its use.
void AutoVariableSource::setCustom(const float* value) { m_custom = value ? value : zeroVector; }

} // namespace scene
