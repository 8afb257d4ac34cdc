// OpenGL for the engine: the 1.1 API from the system header, the enumerations and
// function-pointer types of later versions, and the one way to fetch an entry point.
// Entry points beyond 1.1 are fetched by name once a context is current. Whether a
// feature exists is decided from the GL version and extension strings, never from a
// non-null pointer (some drivers hand out pointers for names they do not have).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace base {
// Address of a GL entry point of the current context; null when unknown.
void* getGLProcAddress(const char* name);
// True when the current context's GL version is at least major.minor.
bool hasGLVersion(int major, int minor);
// True when the current context lists the extension.
bool hasGLExtension(const char* name);
// Reads the GL error; if one is set prints "OpenGL Error 0x%x: %s:%d\n". Always flushes
// standard output. Returns true when an error was set.
bool checkGLError(const char* file, int line);
} // namespace base

#define GL_CHECK_ERROR() base::checkGLError(__FILE__, __LINE__)
