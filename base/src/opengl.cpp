/*
 * Queries the current GL context: it parses the version string, searches the extension list and
 * reports a pending error. hasGLExtension relies on hasGLVersion to choose between the indexed
 * list of 3.0 and later and the single space-separated string of older contexts.
 */
#include "base/src/opengl.h"

#include <cstdio>
#include <cstring>

namespace base {

bool hasGLVersion(int major, int minor) {
	const char* version = (const char*)glGetString(GL_VERSION);
	if(!version) return false;
	int ma = 0, mi = 0;
	// A string that gives only a major number leaves mi at 0, so "4" counts as 4.0; for "4.6.0
	// ..." a query for 3.3 is true.
	if(sscanf(version, "%d.%d", &ma, &mi) < 1) return false;
	return ma > major || (ma == major && mi >= minor);
}

bool hasGLExtension(const char* name) {
	if(!name || !name[0]) return false;
	const size_t length = strlen(name);
	// Core and compatibility contexts of 3.0 and later list extensions one by one
	if(hasGLVersion(3, 0)) {
		typedef const GLubyte*(APIENTRY * GetStringi)(GLenum, GLuint);
		// The pointer is cached for the whole process after the first successful lookup.
		static GetStringi getStringi = nullptr;
		if(!getStringi) getStringi = (GetStringi)getGLProcAddress("glGetStringi");
		if(getStringi) {
			GLint count = 0;
			glGetIntegerv(GL_NUM_EXTENSIONS, &count);
			for(GLint i = 0; i < count; ++i) {
				const char* ext = (const char*)getStringi(GL_EXTENSIONS, i);
				if(ext && strcmp(ext, name) == 0) return true;
			}
			return false;
		}
	}
	const char* list = (const char*)glGetString(GL_EXTENSIONS);
	// strstr also matches inside longer names; "GL_EXT_foo" found in "GL_EXT_foo_bar" fails endOk,
	// and the search resumes length characters further on.
	for(const char* p = list; p && (p = strstr(p, name)); p += length) {
		const bool startOk = p == list || p[-1] == ' ';
		const bool endOk = p[length] == ' ' || p[length] == 0;
		if(startOk && endOk) return true;
	}
	return false;
}

bool checkGLError(const char* file, int line) {
	const GLenum error = glGetError();
	if(error != GL_NO_ERROR) printf("OpenGL Error 0x%x: %s:%d\n", error, file, line);
	fflush(stdout);
	return error != GL_NO_ERROR;
}

} // namespace base
