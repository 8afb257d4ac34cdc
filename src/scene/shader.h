// GLSL shader stages and programs, and the GL entry points they need.
// A ShaderPart compiles one stage from a source text that may hold several stages, each
// section starting at a "#pragma vertex_shader", "#pragma fragment_shader" or
// "#pragma geometry_shader" line; the text before the first section is common to all.
// Parts share their source text. A Shader links parts into a program lazily (a material
// pass links it on its first compile) and tracks the program in use: only Shader::use
// changes the current shader. Destroying a part or a shader deletes no GL object.
// Main thread only, with the GL context current.
#pragma once

#include "base/src/opengl.h"
#include <memory>
#include <string>
#include <vector>

namespace scene {

// Entry points beyond OpenGL 1.1, fetched once by loadGLExtensions; null until then
extern PFNGLCREATESHADERPROC glCreateShader;
extern PFNGLSHADERSOURCEPROC glShaderSource;
extern PFNGLCOMPILESHADERPROC glCompileShader;
extern PFNGLCREATEPROGRAMPROC glCreateProgram;
extern PFNGLATTACHSHADERPROC glAttachShader;
extern PFNGLLINKPROGRAMPROC glLinkProgram;
extern PFNGLDELETESHADERPROC glDeleteShader;
extern PFNGLDELETEPROGRAMPROC glDeleteProgram;
extern PFNGLUSEPROGRAMPROC glUseProgram;
extern PFNGLGETPROGRAMIVPROC glGetProgramiv;
extern PFNGLGETSHADERIVPROC glGetShaderiv;
extern PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog;
extern PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog;
extern PFNGLGETATTACHEDSHADERSPROC glGetAttachedShaders;
extern PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation;
extern PFNGLGETATTRIBLOCATIONPROC glGetAttribLocation;
extern PFNGLBINDATTRIBLOCATIONPROC glBindAttribLocation;
extern PFNGLBINDFRAGDATALOCATIONPROC glBindFragDataLocation;
extern PFNGLUNIFORM1IVPROC glUniform1iv;
extern PFNGLUNIFORM2IVPROC glUniform2iv;
extern PFNGLUNIFORM3IVPROC glUniform3iv;
extern PFNGLUNIFORM4IVPROC glUniform4iv;
extern PFNGLUNIFORM1FVPROC glUniform1fv;
extern PFNGLUNIFORM2FVPROC glUniform2fv;
extern PFNGLUNIFORM3FVPROC glUniform3fv;
extern PFNGLUNIFORM4FVPROC glUniform4fv;
extern PFNGLUNIFORMMATRIX2FVPROC glUniformMatrix2fv;
extern PFNGLUNIFORMMATRIX3FVPROC glUniformMatrix3fv;
extern PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv;
extern PFNGLUNIFORMMATRIX3X4FVPROC glUniformMatrix3x4fv;
extern PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray;
extern PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray;
extern PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer;
extern PFNGLVERTEXATTRIBIPOINTERPROC glVertexAttribIPointer;
extern PFNGLVERTEXATTRIBDIVISORPROC glVertexAttribDivisor;
extern PFNGLDRAWELEMENTSINSTANCEDPROC glDrawElementsInstanced;
extern PFNGLDRAWARRAYSINSTANCEDPROC glDrawArraysInstanced;
extern PFNGLGENVERTEXARRAYSPROC glGenVertexArrays;
extern PFNGLBINDVERTEXARRAYPROC glBindVertexArray;
extern PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays;

// Fetches the 40 entry points once. True when the context supports GLSL programs
// (decided from its version, not from the pointers).
bool loadGLExtensions();
// GLSL version as an integer (atoi of the version string, so "4.60" gives 4); the first
// call reads it and fetches the entry points
int getGLSLVersion();

// Position of the first "#version" with only blanks and tabs before it on its line, or
// -1; version receives its number
int findLineDirective(const char* source, int& version);

class ShaderPart {
public:
	enum Stage { VERTEX = 0, FRAGMENT = 1, GEOMETRY = 2, TESS_CONTROL = 3, TESS_EVALUATION = 4 };

	ShaderPart(int stage, const char* source = nullptr, const char* defines = nullptr);
	// Same stage, shared source text, copied defines; needs compiling
	ShaderPart(const ShaderPart& other);
	ShaderPart& operator=(const ShaderPart&) = delete;

	void setSource(const char* text);
	// Replaces the defines with a list separated by ',' or ';'
	void setDefines(const char* list);
	// Index of the define NAME or NAME=VALUE, -1 when none
	int findDefine(const char* name) const;
	bool hasDefine(const char* name) const { return findDefine(name) >= 0; }
	void removeDefine(const char* name);
	void addDefine(const char* text);

	bool compile();
	// The compiler's log; "Error: program not created\n" without a GL shader
	std::string getInfoLog() const;
	// The same into a buffer of size characters; returns the characters written
	int getInfoLog(char* buffer, int size) const;

	// The text compiled for this part's stage: true with body set when the source has a
	// "#version" directive or stage pragmas; false when it compiles unchanged
	bool splitStages(std::string& body, int& version) const;
	// The lines put before the body: version, defines ('=' read as a blank), stage define
	std::string buildHeader(int version) const;

	int getStage() const { return m_stage; }
	unsigned getGLName() const { return m_name; }
	bool isCompiled() const { return m_compiled != 0; }
	bool needsCompile() const { return m_needsCompile; }
	const char* getSource() const { return m_source ? m_source->c_str() : nullptr; }
	// Number of parts holding this part's source text
	long getSourceShares() const { return m_source.use_count(); }
	const std::vector<std::string>& getDefines() const { return m_defines; }

private:
	int m_stage;
	unsigned m_name;
	int m_compiled;
	bool m_needsCompile;
	std::shared_ptr<const std::string> m_source;
	std::vector<std::string> m_defines;
};

class Shader {
public:
	Shader();
	// A destroyed shader stops being the current one, so a later shader at the same address
	// is never taken for it
	~Shader();
	// Shares the other's parts and GL program
	Shader(const Shader& other) = default;
	Shader& operator=(const Shader&) = delete;

	// New copies of the parts (sharing their texts), no program, no bindings
	Shader* clone() const;
	void attach(ShaderPart* part);
	void setDefines(const char* list);
	bool isLinked() const { return m_program && m_linked; }
	// A failed link is not retried until the shader changes
	bool needsLink() const;
	bool link();
	// Puts the program in use; an unlinked shader selects no program and returns nullShader
	Shader* use();
	static Shader* getCurrent() { return s_current; }

	void bindAttribute(const char* name, unsigned location);
	void bindFragData(const char* name, unsigned index);
	int getUniformLocation(const char* name) const;
	int getAttribLocation(const char* name) const;
	// Logs of the parts that did not compile, then the program's; empty when linked
	std::string getInfoLog() const;
	int getInfoLog(char* buffer, int size) const;

	// Uniform setters act on the program in use
	void setUniform1iv(int location, int count, const int* data) const;
	void setUniform2iv(int location, int count, const int* data) const;
	void setUniform3iv(int location, int count, const int* data) const;
	void setUniform4iv(int location, int count, const int* data) const;
	void setUniform1fv(int location, int count, const float* data) const;
	void setUniform2fv(int location, int count, const float* data) const;
	void setUniform3fv(int location, int count, const float* data) const;
	void setUniform4fv(int location, int count, const float* data) const;
	void setUniformMatrix2fv(int location, int count, const float* data) const;
	void setUniformMatrix3fv(int location, int count, const float* data) const;
	void setUniformMatrix4fv(int location, int count, const float* data) const;
	void setUniformMatrix3x4fv(int location, int count, const float* data) const;

	static void enableAttribute(unsigned index);
	static void disableAttribute(unsigned index);
	// mode 0 floats, 1 normalised, 2 integers; other modes do nothing
	static void setAttributePointer(unsigned index, int size, GLenum type, int stride, int mode, const void* pointer);

	const std::vector<ShaderPart*>& getParts() const { return m_parts; }
	unsigned getProgram() const { return m_program; }

private:
	static Shader* s_current;

	std::vector<ShaderPart*> m_parts; // not owned
	unsigned m_program;
	int m_linked;
	bool m_needsLink;
};

// Stands for no program in use
extern Shader nullShader;

// Links the shader; a failed link logs "Errors compiling <name>:" and the info log
bool compileAndReport(Shader* shader, const char* name);

} // namespace scene
