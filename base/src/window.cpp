/*
 * Settings shared by every platform window: the constructor stores them, centre places the window,
 * initGL sets the first GL state, and changes to full screen or sampling recreate a live window.
 */
#include "base/src/window.h"
#include "base/src/opengl.h"
#include "base/src/sdlwindow.h"

#include <cstdio>

namespace base {

Window::Window(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples)
    : m_samples(samples), m_position(0, 0), m_size(width, height), m_colourBits(colourBits), m_depthBits(depthBits),
      m_fullscreen(fullscreen) {}

void Window::centre() {
	if(m_fullscreen) return;
	const Point desktop = getDesktopSize();
	// For a 1920x1080 desktop and an 800x600 window the corner lands at (560, 240).
	setPosition(desktop.x / 2 - m_size.x / 2, desktop.y / 2 - m_size.y / 2);
}

void Window::initGL() {
	if(!isCreated()) return;
	glClearColor(0, 0, 0.1f, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glClearDepth(1.0);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	glCullFace(GL_BACK);
	glEnable(GL_CULL_FACE);
	glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// Odd-width single-channel and RGB rows are tightly packed everywhere in the engine
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	const GLenum error = glGetError();
	// The error is only printed; the buffers are still swapped.
	if(error != GL_NO_ERROR) printf("An OpenGL error occured: %#x\n", error);
	swapBuffers();
}

bool Window::setFullscreen(bool fullscreen) {
	// Before creation the setting is only recorded and always succeeds.
	if(!isCreated()) {
		m_fullscreen = fullscreen;
		return true;
	}
	if(fullscreen == m_fullscreen) return true;
	// A live window is torn down and built again; on success the new window is made current and
	// initGL applies the first GL state again.
	destroy();
	m_fullscreen = fullscreen;
	const bool result = create();
	if(result) {
		makeCurrent();
		initGL();
	}
	return result;
}

bool Window::setAntialiasing(int samples) {
	// An unchanged sample count keeps the window as it is.
	if(samples == m_samples) return true;
	m_samples = samples;
	if(!isCreated()) return true;
	destroy();
	const bool result = create();
	if(result) {
		makeCurrent();
		initGL();
	}
	return result;
}

Point Window::getDesktopSize() { return SDLWindow::getDesktopSize(); }

const std::vector<Point>& Window::getDisplayModes() { return SDLWindow::getDisplayModes(); }

} // namespace base
