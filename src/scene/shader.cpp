/*
 * Fetches the OpenGL entry points that shaders need, turns one source text into a compilable
 * stage, and compiles and links programs. A ShaderPart keeps source text (shared between copies)
 * and a list of defines; compile sends GL two strings, a header built from the version, the
 * defines and the stage name, and a body that splitStages cuts from the source. A Shader keeps a
 * list of part pointers; link compiles only the stale parts, attaches those the program lacks and
 * links. use tracks the current shader in s_current so repeated calls skip glUseProgram, and falls
 * back to nullShader when linking failed. The function pointers stay null until loadGLExtensions
 * runs.
 */
#include "src/scene/shader.h"
#include "base/src/log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Hands checkGLError a fixed file tag and the line where the check sits.
#define SHADER_CHECK_ERROR() base::checkGLError("src/scene/shader", __LINE__)

namespace scene {

// Each pointer stays null until loadGLExtensions fills it; several methods below test a pointer
// first and give up quietly when it is still null.
PFNGLCREATESHADERPROC glCreateShader = nullptr;
PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
PFNGLATTACHSHADERPROC glAttachShader = nullptr;
PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
PFNGLDELETESHADERPROC glDeleteShader = nullptr;
PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;
PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog = nullptr;
PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog = nullptr;
PFNGLGETATTACHEDSHADERSPROC glGetAttachedShaders = nullptr;
PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
PFNGLGETATTRIBLOCATIONPROC glGetAttribLocation = nullptr;
PFNGLBINDATTRIBLOCATIONPROC glBindAttribLocation = nullptr;
PFNGLBINDFRAGDATALOCATIONPROC glBindFragDataLocation = nullptr;
PFNGLUNIFORM1IVPROC glUniform1iv = nullptr;
PFNGLUNIFORM2IVPROC glUniform2iv = nullptr;
PFNGLUNIFORM3IVPROC glUniform3iv = nullptr;
PFNGLUNIFORM4IVPROC glUniform4iv = nullptr;
PFNGLUNIFORM1FVPROC glUniform1fv = nullptr;
PFNGLUNIFORM2FVPROC glUniform2fv = nullptr;
PFNGLUNIFORM3FVPROC glUniform3fv = nullptr;
PFNGLUNIFORM4FVPROC glUniform4fv = nullptr;
PFNGLUNIFORMMATRIX2FVPROC glUniformMatrix2fv = nullptr;
PFNGLUNIFORMMATRIX3FVPROC glUniformMatrix3fv = nullptr;
PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv = nullptr;
PFNGLUNIFORMMATRIX3X4FVPROC glUniformMatrix3x4fv = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer = nullptr;
PFNGLVERTEXATTRIBIPOINTERPROC glVertexAttribIPointer = nullptr;
PFNGLVERTEXATTRIBDIVISORPROC glVertexAttribDivisor = nullptr;
PFNGLDRAWELEMENTSINSTANCEDPROC glDrawElementsInstanced = nullptr;
PFNGLDRAWARRAYSINSTANCEDPROC glDrawArraysInstanced = nullptr;
PFNGLGENVERTEXARRAYSPROC glGenVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYPROC glBindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays = nullptr;

// A shader with no program; use returns it in place of a shader that is not linked, so callers
// always get a non-null shader back.
Shader nullShader;
// The shader whose program use last made current; the destructor and use both rely on it.
Shader* Shader::s_current = nullptr;

namespace {
	// Together these make loadGLExtensions do its work once; a glslVersion of -1 means the version
	// string has not been read yet.
	bool extensionsLoaded = false;
	bool shadersSupported = false;
	int glslVersion = -1;

	// Casts the platform's address to the pointer's own type, so one template serves every entry
	// point.
	template <class F> void fetch(F& pointer, const char* name) {
		pointer = reinterpret_cast<F>(base::getGLProcAddress(name));
	}

	// Both tables are indexed by stage number; compile only accepts stages 0 to 2, so only the
	// first three stageTypes entries are reached.
	const char* const stageDefines[] = {"VERTEX_SHADER", "FRAGMENT_SHADER", "GEOMETRY_SHADER"};
	const GLenum stageTypes[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER,
	                             GL_TESS_EVALUATION_SHADER};

	// Only space and tab count, so a newline ends the backward scan in findLineDirective and marks
	// a line start.
	bool isBlank(char c) { return c == ' ' || c == '\t'; }
} // namespace

// Later calls return the stored result without fetching again.
bool loadGLExtensions() {
	if(extensionsLoaded) return shadersSupported;
	logPrint("SETUP OPENGL EXTENSIONS\n");
	fetch(glCreateShader, "glCreateShader");
	fetch(glShaderSource, "glShaderSource");
	fetch(glCompileShader, "glCompileShader");
	fetch(glCreateProgram, "glCreateProgram");
	fetch(glAttachShader, "glAttachShader");
	fetch(glLinkProgram, "glLinkProgram");
	fetch(glDeleteShader, "glDeleteShader");
	fetch(glDeleteProgram, "glDeleteProgram");
	fetch(glUseProgram, "glUseProgram");
	fetch(glGetProgramiv, "glGetProgramiv");
	fetch(glGetShaderiv, "glGetShaderiv");
	fetch(glGetProgramInfoLog, "glGetProgramInfoLog");
	fetch(glGetShaderInfoLog, "glGetShaderInfoLog");
	fetch(glGetAttachedShaders, "glGetAttachedShaders");
	fetch(glGetUniformLocation, "glGetUniformLocation");
	fetch(glGetAttribLocation, "glGetAttribLocation");
	fetch(glBindAttribLocation, "glBindAttribLocation");
	fetch(glBindFragDataLocation, "glBindFragDataLocation");
	fetch(glUniform1iv, "glUniform1iv");
	fetch(glUniform2iv, "glUniform2iv");
	fetch(glUniform3iv, "glUniform3iv");
	fetch(glUniform4iv, "glUniform4iv");
	fetch(glUniform1fv, "glUniform1fv");
	fetch(glUniform2fv, "glUniform2fv");
	fetch(glUniform3fv, "glUniform3fv");
	fetch(glUniform4fv, "glUniform4fv");
	fetch(glUniformMatrix2fv, "glUniformMatrix2fv");
	fetch(glUniformMatrix3fv, "glUniformMatrix3fv");
	fetch(glUniformMatrix4fv, "glUniformMatrix4fv");
	fetch(glUniformMatrix3x4fv, "glUniformMatrix3x4fv");
	fetch(glEnableVertexAttribArray, "glEnableVertexAttribArray");
	fetch(glDisableVertexAttribArray, "glDisableVertexAttribArray");
	fetch(glVertexAttribPointer, "glVertexAttribPointer");
	fetch(glVertexAttribIPointer, "glVertexAttribIPointer");
	fetch(glVertexAttribDivisor, "glVertexAttribDivisor");
	fetch(glDrawElementsInstanced, "glDrawElementsInstanced");
	fetch(glDrawArraysInstanced, "glDrawArraysInstanced");
	fetch(glGenVertexArrays, "glGenVertexArrays");
	fetch(glBindVertexArray, "glBindVertexArray");
	fetch(glDeleteVertexArrays, "glDeleteVertexArrays");
	extensionsLoaded = true;
	// The renderer needs vertex attribute divisors (GL 3.3); the pointers alone prove nothing
	shadersSupported = base::hasGLVersion(3, 3);
	return shadersSupported;
}

// The leading integer of GL's version string, 0 when GL returns null; kept after the first call.
int getGLSLVersion() {
	if(glslVersion < 0) {
		const char* text = (const char*)glGetString(GL_SHADING_LANGUAGE_VERSION);
		glslVersion = text ? atoi(text) : 0;
		loadGLExtensions();
	}
	return glslVersion;
}

// Returns the offset of the first "#version" that only blanks separate from the line start,
// storing its number in version; -1 leaves version untouched. For "  #version 330\n" it returns 2
// with version 330, while "// #version" is skipped.
int findLineDirective(const char* source, int& version) {
	if(!source) return -1;
	for(const char* p = strstr(source, "#version"); p; p = strstr(p + 1, "#version")) {
		const char* q = p;
		while(q > source && isBlank(q[-1])) --q;
		if(q == source || q[-1] == '\n') {
			// Skips the eight characters of "#version" and any blanks before the number.
			const char* n = p + 8;
			while(isBlank(*n)) ++n;
			version = atoi(n);
			return (int)(p - source);
		}
	}
	return -1;
}

// ---------------------------------------------------------------------------------

ShaderPart::ShaderPart(int stage, const char* source, const char* defines)
    : m_stage(stage), m_name(0), m_compiled(0), m_needsCompile(false) {
	// Without source the part is not marked for compiling.
	if(source) setSource(source);
	if(defines) setDefines(defines);
}

// The copy points at the same source string but has no GL object of its own, so it must compile
// before use.
ShaderPart::ShaderPart(const ShaderPart& other)
    : m_stage(other.m_stage), m_name(0), m_compiled(0), m_needsCompile(true), m_source(other.m_source),
      m_defines(other.m_defines) {}

void ShaderPart::setSource(const char* text) {
	m_source.reset();
	if(text) m_source = std::make_shared<const std::string>(text);
	m_needsCompile = true;
}

// Items split at ',' or ';', with leading spaces dropped and empty items skipped: "A, B=2;;C"
// gives A, B=2 and C.
void ShaderPart::setDefines(const char* list) {
	m_defines.clear();
	if(!list || !list[0]) return;
	std::string item;
	auto finish = [&]() {
		if(!item.empty()) m_defines.push_back(item);
		item.clear();
	};
	for(const char* c = list; *c; ++c) {
		if(*c == ',' || *c == ';')
			finish();
		else if(item.empty() && *c == ' ')
			continue;
		else
			item += *c;
	}
	finish();
	m_needsCompile = true;
}

// A define matches when the name is followed by its end, a blank or '=': "FOO" finds "FOO=1" but
// not "FOOD".
int ShaderPart::findDefine(const char* name) const {
	if(!name) return -1;
	const size_t length = strlen(name);
	for(size_t i = 0; i < m_defines.size(); ++i) {
		const std::string& d = m_defines[i];
		if(d.compare(0, length, name) != 0 || d.size() < length) continue;
		const char next = d.c_str()[length];
		if(next == 0 || next == '\t' || next == ' ' || next == '=') return (int)i;
	}
	return -1;
}

// The last define takes the removed one's place, so the order of the list changes.
void ShaderPart::removeDefine(const char* name) {
	const int index = findDefine(name);
	if(index < 0) return;
	m_defines[index] = m_defines.back();
	m_defines.pop_back();
	m_needsCompile = true;
}

// Example: adding "LIGHTS=4" first drops any "LIGHTS" or "LIGHTS=2", then appends the new text.
void ShaderPart::addDefine(const char* text) {
	if(!text) return;
	// NAME=VALUE replaces any define of NAME: a second #define of it would not compile
	const std::string name(text, strcspn(text, "= \t"));
	removeDefine(name.c_str());
	m_defines.push_back(text);
	m_needsCompile = true;
}

bool ShaderPart::splitStages(std::string& body, int& version) const {
	version = 0;
	body.clear();
	const char* source = getSource();
	if(!source) return false;
	const int directive = findLineDirective(source, version);

	struct Pragma {
		size_t position;
		int stage;
		int line;
	};
	static const char* const stageWords[] = {"vertex_shader", "fragment_shader", "geometry_shader"};
	std::vector<Pragma> pragmas;
	for(const char* p = strstr(source, "#pragma"); p; p = strstr(p, "#pragma")) {
		const char* word = p + 7;
		if(!isBlank(*word)) {
			p = word;
			continue;
		}
		while(isBlank(*word)) ++word;
		int stage = -1;
		for(int s = 0; s < 3 && stage < 0; ++s) {
			if(strncmp(word, stageWords[s], strlen(stageWords[s])) == 0) stage = s;
		}
		if(stage >= 0) {
			const int line = (int)std::count(source, p, '\n');
			pragmas.push_back({(size_t)(p - source), stage, line});
		}
		p = word;
	}
	if(directive < 0 && pragmas.empty()) return false;

	const size_t length = strlen(source);
	const size_t headEnd = pragmas.empty() ? length : pragmas[0].position;
	body.assign(source, headEnd);
	for(size_t k = 0; k < pragmas.size(); ++k) {
		if(pragmas[k].stage != m_stage) continue;
		const size_t end = k + 1 < pragmas.size() ? pragmas[k + 1].position : length;
		body += "#line " + std::to_string(pragmas[k].line) + "\n//";
		const size_t bodyStart = body.size();
		body.append(source + pragmas[k].position + 7, end - pragmas[k].position - 7);
		// A directive inside this stage's section must not follow other lines either
		if(directive > (int)pragmas[k].position && directive < (int)end) {
			// Maps the directive's offset into this section's copy; the eight replacement
			// characters exactly cover "#version", leaving the rest of that line as comment text.
			memcpy(&body[bodyStart + (directive - pragmas[k].position - 7)], "//  --  ", 8);
		}
	}
	// The header re-emits the version, so the original line only stays as a comment
	if(directive >= 0 && (size_t)directive < headEnd) memcpy(&body[directive], "//  --  ", 8);
	return true;
}

// Example: version 330, defines A and B=2, stage 1 give "#version 330\n#define A\n#define B
// 2\n#define FRAGMENT_SHADER\n"; every '=' in the header becomes a space.
std::string ShaderPart::buildHeader(int version) const {
	std::string header;
	if(version > 0) header += "#version " + std::to_string(version) + "\n";
	for(const std::string& d : m_defines) header += "#define " + d + "\n";
	std::replace(header.begin(), header.end(), '=', ' ');
	if(m_stage >= 0 && m_stage < 3) header += std::string("#define ") + stageDefines[m_stage] + "\n";
	return header;
}

// The flag is cleared first, so a part that fails is not compiled again until its source or
// defines change. The GL shader object is made once and reused.
bool ShaderPart::compile() {
	m_needsCompile = false;
	m_compiled = 0;
	if(!m_source) return false;
	if(m_stage < 0 || m_stage > 2) return false;
	std::string body;
	int version = 0;
	const bool split = splitStages(body, version);
	const std::string header = buildHeader(version);
	if(!m_name) {
		if(!glCreateShader) return false;
		m_name = glCreateShader(stageTypes[m_stage]);
		if(!m_name) return false;
	}
	// When splitStages returned false the source has no version line, so the header carries none
	// either.
	const char* strings[2] = {header.c_str(), split ? body.c_str() : m_source->c_str()};
	glShaderSource(m_name, 2, strings, nullptr);
	glCompileShader(m_name);
	glGetShaderiv(m_name, GL_COMPILE_STATUS, &m_compiled);
	SHADER_CHECK_ERROR();
	return m_compiled != 0;
}

// GL's length counts the terminator; resizing to the written count drops it.
std::string ShaderPart::getInfoLog() const {
	if(!m_name || !glGetShaderiv) return "Error: program not created\n";
	GLint length = 0;
	glGetShaderiv(m_name, GL_INFO_LOG_LENGTH, &length);
	if(length <= 0) return std::string();
	std::string log((size_t)length, '\0');
	GLsizei written = 0;
	glGetShaderInfoLog(m_name, length, &written, &log[0]);
	log.resize((size_t)written);
	return log;
}

namespace {
	// Copies at most size - 1 characters and terminates them: "error" into a buffer of 4 gives
	// "err" and returns 3. Returns 0 with no buffer or a size of 0 or less.
	int copyLog(const std::string& text, char* buffer, int size) {
		if(!buffer || size <= 0) return 0;
		const int n = std::min((int)text.size(), size - 1);
		memcpy(buffer, text.data(), (size_t)n);
		buffer[n] = 0;
		return n;
	}
} // namespace

int ShaderPart::getInfoLog(char* buffer, int size) const { return copyLog(getInfoLog(), buffer, size); }

// ---------------------------------------------------------------------------------

Shader::Shader() : m_program(0), m_linked(0), m_needsLink(false) {}

// Only a shader that is current has anything to undo here.
Shader::~Shader() {
	if(s_current != this) return;
	// Its program would stay in use: what is drawn next without a shader (the GUI's fixed
	// pipeline) would run through it
	if(glUseProgram) glUseProgram(0);
	s_current = nullptr;
}

// Each part is copied into a new part sharing its source text; the copy has no program and must
// link.
Shader* Shader::clone() const {
	Shader* copy = new Shader();
	for(const ShaderPart* part : m_parts) copy->attach(new ShaderPart(*part));
	return copy;
}

void Shader::attach(ShaderPart* part) {
	m_parts.push_back(part);
	m_needsLink = true;
}

// Replaces the list of every part.
void Shader::setDefines(const char* list) {
	for(ShaderPart* part : m_parts) part->setDefines(list);
	m_needsLink = true;
}

// A shader that is not linked reports no need from its parts, only from its own flag.
bool Shader::needsLink() const {
	if(m_needsLink) return true;
	if(!isLinked()) return false;
	for(const ShaderPart* part : m_parts) {
		if(part->needsCompile()) return true;
	}
	return false;
}

// Both flags clear first; a part that fails to compile stops the link with m_linked at 0.
bool Shader::link() {
	m_linked = 0;
	m_needsLink = false;
	bool compiled = true;
	for(ShaderPart* part : m_parts) {
		if(part->needsCompile() && !part->compile()) compiled = false;
	}
	if(!compiled) return false;
	if(!m_program) {
		if(!glCreateProgram) return false;
		m_program = glCreateProgram();
		SHADER_CHECK_ERROR();
		if(!m_program) return false;
	}
	// Attached shaders are looked up so each part's object is attached once, even when the program
	// is linked again; the extra slot keeps the array non-empty when none are attached.
	GLint attachedCount = 0;
	glGetProgramiv(m_program, GL_ATTACHED_SHADERS, &attachedCount);
	std::vector<GLuint> attached((size_t)std::max(attachedCount, 0) + 1);
	GLsizei got = 0;
	glGetAttachedShaders(m_program, (GLsizei)attached.size(), &got, attached.data());
	attached.resize((size_t)got);
	for(ShaderPart* part : m_parts) {
		if(std::find(attached.begin(), attached.end(), part->getGLName()) == attached.end()) {
			glAttachShader(m_program, part->getGLName());
			attached.push_back(part->getGLName());
			SHADER_CHECK_ERROR();
		}
	}
	glLinkProgram(m_program);
	SHADER_CHECK_ERROR();
	glGetProgramiv(m_program, GL_LINK_STATUS, &m_linked);
	SHADER_CHECK_ERROR();
	return m_linked != 0;
}

// Makes the program current only when it is not already; without a link it clears the program and
// hands back nullShader.
Shader* Shader::use() {
	if(isLinked()) {
		if(s_current != this) {
			glUseProgram(m_program);
			s_current = this;
		}
		return this;
	}
	if(glUseProgram) glUseProgram(0);
	s_current = &nullShader;
	return &nullShader;
}

// The program is made here if needed, since a binding only takes effect at the next link, which
// the flags ask for.
void Shader::bindAttribute(const char* name, unsigned location) {
	if(!glCreateProgram) return;
	if(!m_program) m_program = glCreateProgram();
	glBindAttribLocation(m_program, location, name);
	m_linked = 0;
	m_needsLink = true;
	SHADER_CHECK_ERROR();
}

// Needs an existing program; only clears the linked state.
void Shader::bindFragData(const char* name, unsigned index) {
	if(!glBindFragDataLocation || !m_program) return;
	glBindFragDataLocation(m_program, index, name);
	m_linked = 0;
	SHADER_CHECK_ERROR();
}

// -1 without a program, matching GL's value for a name it cannot find.
int Shader::getUniformLocation(const char* name) const {
	if(!m_program || !glGetUniformLocation) return -1;
	return glGetUniformLocation(m_program, name);
}

// Returns 0, not -1, when there is no program.
int Shader::getAttribLocation(const char* name) const {
	if(!m_program || !glGetAttribLocation) return 0;
	return glGetAttribLocation(m_program, name);
}

// Empty once linked; otherwise the logs of the parts that did not compile, then the program's own
// log.
std::string Shader::getInfoLog() const {
	if(isLinked()) return std::string();
	std::string log;
	for(const ShaderPart* part : m_parts) {
		if(!part->isCompiled()) log += part->getInfoLog();
	}
	if(m_program && glGetProgramInfoLog) {
		GLint length = 0;
		glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
		if(length > 0) {
			std::string programLog((size_t)length, '\0');
			GLsizei written = 0;
			glGetProgramInfoLog(m_program, length, &written, &programLog[0]);
			programLog.resize((size_t)written);
			log += programLog;
		}
		SHADER_CHECK_ERROR();
	}
	return log;
}

int Shader::getInfoLog(char* buffer, int size) const { return copyLog(getInfoLog(), buffer, size); }

void Shader::setUniform1iv(int location, int count, const int* data) const { glUniform1iv(location, count, data); }
void Shader::setUniform2iv(int location, int count, const int* data) const { glUniform2iv(location, count, data); }
void Shader::setUniform3iv(int location, int count, const int* data) const { glUniform3iv(location, count, data); }
void Shader::setUniform4iv(int location, int count, const int* data) const { glUniform4iv(location, count, data); }
void Shader::setUniform1fv(int location, int count, const float* data) const { glUniform1fv(location, count, data); }
void Shader::setUniform2fv(int location, int count, const float* data) const { glUniform2fv(location, count, data); }
void Shader::setUniform3fv(int location, int count, const float* data) const { glUniform3fv(location, count, data); }
void Shader::setUniform4fv(int location, int count, const float* data) const { glUniform4fv(location, count, data); }
void Shader::setUniformMatrix2fv(int location, int count, const float* data) const {
	glUniformMatrix2fv(location, count, GL_FALSE, data);
}
void Shader::setUniformMatrix3fv(int location, int count, const float* data) const {
	glUniformMatrix3fv(location, count, GL_FALSE, data);
}
void Shader::setUniformMatrix4fv(int location, int count, const float* data) const {
	glUniformMatrix4fv(location, count, GL_FALSE, data);
}
void Shader::setUniformMatrix3x4fv(int location, int count, const float* data) const {
	glUniformMatrix3x4fv(location, count, GL_FALSE, data);
}

void Shader::enableAttribute(unsigned index) { glEnableVertexAttribArray(index); }
void Shader::disableAttribute(unsigned index) { glDisableVertexAttribArray(index); }

// Mode 0 passes values as floats, 1 normalises them, 2 keeps them integer; any other mode sets
// nothing.
void Shader::setAttributePointer(unsigned index, int size, GLenum type, int stride, int mode, const void* pointer) {
	switch(mode) {
		case 0:
			glVertexAttribPointer(index, size, type, GL_FALSE, stride, pointer);
			break;
		case 1:
			glVertexAttribPointer(index, size, type, GL_TRUE, stride, pointer);
			break;
		case 2:
			glVertexAttribIPointer(index, size, type, stride, pointer);
			break;
		default:
			break;
	}
}

// Links, logs the combined messages under the given name on failure, and returns whether the
// shader is linked.
bool compileAndReport(Shader* shader, const char* name) {
	if(!shader) return false;
	if(!shader->link()) {
		logPrint("Errors compiling %s:\n%s", name ? name : "", shader->getInfoLog().c_str());
	}
	return shader->isLinked();
}

} // namespace scene
