#include "base/src/file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

// Copies, so callers need not keep their strings alive
static std::vector<std::string>& searchPaths() {
	static std::vector<std::string> paths;
	return paths;
}

static std::string toForwardSlashes(const char* path) {
	std::string result = path;
	std::replace(result.begin(), result.end(), '\\', '/');
	return result;
}

static bool isRegularFile(const char* path) {
	struct stat info;
	return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Why a path that exists is no file to open
static const char* describeNotRegular(mode_t mode) {
	if(S_ISDIR(mode)) return "a directory, not a file";
	if(S_ISFIFO(mode)) return "a named pipe, not a file";
	if(S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
	if(S_ISSOCK(mode)) return "a socket, not a file";
	return "not a regular file";
}

// Why stat or open failed with error; empty when there is nothing of that name to read
static std::string describeOpenFailure(const char* path, int error, bool creating) {
	if(!creating && (error == ENOENT || error == ENOTDIR)) {
		struct stat link;
		if(lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) return "a symbolic link to nothing";
		return std::string();
	}
	if(error == ELOOP) return "a loop of symbolic links";
	return strerror(error);
}

FILE* openRegularFile(const char* path, const char* mode, std::string* problem) {
	if(problem) problem->clear();
	if(!path || !mode) return nullptr;
	int flags;
	switch(mode[0]) {
		case 'r':
			flags = 0;
			break;
		case 'w':
			flags = O_CREAT | O_TRUNC;
			break;
		case 'a':
			flags = O_CREAT | O_APPEND;
			break;
		default:
			if(problem) *problem = "no such open mode";
			return nullptr;
	}
	flags |= strchr(mode, '+') ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;

	// Looked at before opening, so that nothing but a regular file is ever opened or truncated
	struct stat info;
	if(stat(path, &info) == 0) {
		if(!S_ISREG(info.st_mode)) {
			if(problem) *problem = describeNotRegular(info.st_mode);
			return nullptr;
		}
	} else if(!(flags & O_CREAT)) {
		if(problem) *problem = describeOpenFailure(path, errno, false);
		return nullptr;
	}
	// Without O_NONBLOCK, opening a FIFO waits for the other end; the name can change to one
	// between the look and the open
	const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
	if(fd < 0) {
		if(problem) *problem = describeOpenFailure(path, errno, flags & O_CREAT);
		return nullptr;
	}
	const bool measured = fstat(fd, &info) == 0;
	if(!measured || !S_ISREG(info.st_mode)) {
		if(problem) *problem = measured ? describeNotRegular(info.st_mode) : strerror(errno);
		close(fd);
		return nullptr;
	}
	// Regular files never block; the flag only matters to the open
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	FILE* stream = fdopen(fd, mode);
	if(!stream) {
		if(problem) *problem = strerror(errno);
		close(fd);
	}
	return stream;
}

int64_t remainingBytes(FILE* file) {
	const off_t here = ftello(file);
	if(here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
	const off_t end = ftello(file);
	if(fseeko(file, here, SEEK_SET) != 0 || end < here) return -1;
	return (int64_t)(end - here);
}

int64_t wholeReadSize(FILE* file, const char* path) {
	const int64_t size = remainingBytes(file);
	if(size > MAX_READ_SIZE) {
		printf("Error: File %s is too large to read (%lld bytes, at most %lld)\n", path ? path : "", (long long)size,
		       (long long)MAX_READ_SIZE);
		return -1;
	}
	return size;
}

char* readWholeFile(const char* path, size_t* size) {
	if(size) *size = 0;
	FILE* file = openRegularFile(path, "rb");
	if(!file) return nullptr;
	const int64_t length = wholeReadSize(file, path);
	char* data = length < 0 ? nullptr : (char*)malloc((size_t)length + 1);
	if(data) {
		const size_t got = fread(data, 1, (size_t)length, file);
		data[got] = 0;
		if(size) *size = got;
	}
	fclose(file);
	return data;
}

// Drops the CR of every CR LF pair in place; returns the new length
static size_t joinLineEnds(char* data, size_t size) {
	size_t out = 0;
	for(size_t i = 0; i < size; ++i) {
		if(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
		data[out++] = data[i];
	}
	return out;
}

// ---------------------------------------------------------------------------------

File::File() : m_data(nullptr), m_stream(nullptr), m_size(0), m_mode(DATA), m_count(nullptr) {}

File::File(const char* name, int mode)
    : m_name(name ? name : ""), m_data(nullptr), m_stream(nullptr), m_size(0), m_mode(mode), m_count(nullptr) {
	resolve();
	open();
}

File::File(const File& other)
    : m_name(other.m_name), m_path(other.m_path), m_data(other.m_data), m_stream(other.m_stream), m_size(other.m_size),
      m_mode(other.m_mode), m_count(other.m_count) {
	if(m_count) ++*m_count;
}

File& File::operator=(const File& other) {
	if(&other == this) return *this;
	release();
	m_name = other.m_name;
	m_path = other.m_path;
	m_data = other.m_data;
	m_stream = other.m_stream;
	m_size = other.m_size;
	m_mode = other.m_mode;
	m_count = other.m_count;
	if(m_count) ++*m_count;
	return *this;
}

File::~File() { release(); }

void File::release() {
	if(m_count && --*m_count == 0) {
		if(m_stream) fclose(m_stream);
		free(m_data);
		delete m_count;
	}
	m_count = nullptr;
	m_stream = nullptr;
	m_data = nullptr;
}

void File::resolve() {
	const std::string name = toForwardSlashes(m_name.c_str());
	for(const std::string& directory : searchPaths()) {
		std::string candidate = directory + "/" + name;
		if(isRegularFile(candidate.c_str())) {
			m_path = std::move(candidate);
			return;
		}
	}
	m_path = name;
}

void File::open() {
	if(m_path.empty()) return;
	const char* path = m_path.c_str();
	// Writing alone creates or truncates; reading and writing updates an existing file only
	const char* streamMode = !(m_mode & WRITE) ? "rb" : (m_mode & READ) ? "r+b" : "wb";
	FILE* stream = openRegularFile(path, streamMode);
	if(!stream) return;

	if(m_mode == DATA) {
		m_size = wholeReadSize(stream, path);
		if(m_size < 0) {
			fclose(stream);
			m_size = 0;
			return;
		}
	} else {
		fseeko(stream, 0, SEEK_END);
		m_size = (int64_t)ftello(stream);
		if(m_size < 0) m_size = 0;
		rewind(stream);
	}

	if(m_mode == DATA) {
		m_data = (char*)malloc((size_t)m_size + 1);
		if(!m_data) {
			fclose(stream);
			m_size = 0;
			return;
		}
		const size_t got = fread(m_data, 1, (size_t)m_size, stream);
		m_size = (int64_t)joinLineEnds(m_data, got);
		m_data[m_size] = 0;
		fclose(stream);
		stream = nullptr;
	}
	m_stream = stream;
	m_count = new int(1);
}

size_t File::read(void* buffer, size_t bytes) {
	if(!(m_mode & READ) || !m_stream) return 0;
	return fread(buffer, 1, bytes, m_stream);
}

size_t File::write(const void* data, size_t bytes) {
	if(!(m_mode & WRITE) || !m_stream) return 0;
	return fwrite(data, 1, bytes, m_stream);
}

int File::seek(int offset, int origin) {
	if(!(m_mode & (READ | WRITE)) || !m_stream) return 1;
	return fseek(m_stream, offset, origin);
}

void File::addSearchPath(const char* directory) { searchPaths().push_back(directory); }

void File::clearSearchPaths() { searchPaths().clear(); }

// ---------------------------------------------------------------------------------

Directory::Directory(const char* path) : m_path(normalise(path ? path : "")) {}

Directory::iterator Directory::begin() {
	scan();
	return m_entries.begin();
}

bool Directory::contains(const char* name) {
	if(m_entries.empty()) scan();
	for(const Entry& e : m_entries) {
		if(strcmp(e.name, name) == 0) return true;
	}
	return false;
}

static int upperByte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Directories first; then names with a-z read as A-Z, a prefix first; then byte order so
// names that differ only in case still have a fixed order
static bool entryBefore(const Directory::Entry& a, const Directory::Entry& b) {
	if(a.isDirectory != b.isDirectory) return a.isDirectory > b.isDirectory;
	const unsigned char* p = (const unsigned char*)a.name;
	const unsigned char* q = (const unsigned char*)b.name;
	for(; *p && *q; ++p, ++q) {
		const int x = upperByte(*p), y = upperByte(*q);
		if(x != y) return x < y;
	}
	if(*p || *q) return *q != 0;
	return strcmp(a.name, b.name) < 0;
}

void Directory::scan() {
	m_entries.clear();
	DIR* dir = opendir(m_path.c_str());
	if(!dir) return;
	while(const dirent* item = readdir(dir)) {
		Entry entry;
		const size_t length = strnlen(item->d_name, sizeof(entry.name) - 1);
		memcpy(entry.name, item->d_name, length);
		entry.name[length] = 0;
		const char* dot = strchr(entry.name, '.');
		entry.extension = dot ? (int)(dot - entry.name) + 1 : (int)length;
		if(item->d_type == DT_DIR)
			entry.isDirectory = 1;
		else if(item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
			// Follows links, as the listing reports what the name leads to
			struct stat info;
			const std::string full = m_path + "/" + entry.name;
			entry.isDirectory = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
		} else
			entry.isDirectory = 0;
		m_entries.push_back(entry);
	}
	closedir(dir);
	std::sort(m_entries.begin(), m_entries.end(), entryBefore);
}

// A ".." that has nothing before it to remove stays in the path
static bool canStepUp(const std::string& out) {
	if(out.empty() || out == "/" || out == "." || out == "..") return false;
	return !(out.size() >= 3 && out.compare(out.size() - 3, 3, "/..") == 0);
}

std::string Directory::normalise(const char* pathText) {
	const std::string path = toForwardSlashes(pathText);
	const size_t length = path.size();
	std::string out;
	size_t p = 0;
	while(p < length) {
		const char* rest = path.c_str() + p;
		if(rest[0] == '/' && rest[1] == '/') {
			++p;
		} else if((p == 0 || path[p - 1] == '/') && rest[0] == '.' && rest[1] == '/') {
			p += 2;
		} else if(strcmp(rest, "/.") == 0) {
			p += 2;
		} else if((strncmp(rest, "/../", 4) == 0 || strcmp(rest, "/..") == 0) && canStepUp(out)) {
			const size_t slash = out.rfind('/');
			if(slash == std::string::npos) {
				// The first component goes; so does the separator after the ".."
				out.clear();
				p += rest[3] == '/' ? 4 : 3;
			} else {
				out.resize(slash);
				p += 3;
			}
		} else {
			out += rest[0];
			++p;
		}
	}
	if(out.empty()) out = path.size() && path[0] == '/' ? "/" : ".";
	return out;
}

static int copyOut(const std::string& text, char* out, int size) {
	if(size > 0) {
		const size_t n = std::min(text.size(), (size_t)size - 1);
		memcpy(out, text.data(), n);
		out[n] = 0;
	}
	return (int)text.size();
}

int Directory::normalise(const char* path, char* out, int size) { return copyOut(normalise(path), out, size); }

const char* Directory::getCurrentDirectory() {
	static std::string current;
	char* text = getcwd(nullptr, 0);
	if(!text) return nullptr;
	current = text;
	free(text);
	return current.c_str();
}

int Directory::getAbsolutePath(const char* path, char* out, int size) {
	if(size <= 0) size = 2048;
	const std::string text = toForwardSlashes(path);
	if(!text.empty() && text[0] == '/') return copyOut(normalise(text.c_str()), out, size);
	const char* current = getCurrentDirectory();
	if(!current) return 0;
	return copyOut(normalise((std::string(current) + "/" + text).c_str()), out, size);
}

int Directory::getRelativePath(const char* path, char* out, int size) {
	const char* current = getCurrentDirectory();
	return getRelativePath(path, current ? current : "", out, size);
}

int Directory::getRelativePath(const char* pathText, const char* baseText, char* out, int size) {
	const std::string path = toForwardSlashes(pathText);
	if(path.empty() || path[0] != '/') return copyOut(normalise(path.c_str()), out, size);
	const std::string base = toForwardSlashes(baseText);
	size_t common = 0;
	while(common < path.size() && common < base.size() && path[common] == base[common]) ++common;
	size_t rest = common;
	if(common > 0)
		while(rest < path.size() && path[rest] == '/') ++rest;
	const int levels = (int)std::count(base.begin() + common, base.end(), '/');
	std::string result;
	for(int i = 0; i < levels; ++i) result += "../";
	if(levels == 0) result = "./";
	result += path.substr(rest);
	return copyOut(normalise(result.c_str()), out, size);
}

// ---------------------------------------------------------------------------------

static bool failReplace(std::string* problem, const std::string& step, int error, int fd, const std::string& temp) {
	if(problem) *problem = step + ": " + strerror(error);
	if(fd >= 0) close(fd);
	if(!temp.empty()) unlink(temp.c_str());
	return false;
}

bool replaceFile(const char* path, const void* data, size_t size, std::string* problem) {
	if(!path || !path[0]) {
		if(problem) *problem = "no file name";
		return false;
	}
	const std::string temp = std::string(path) + ".tmp";
	// The temporary is always a new file of our own: whatever stands at its name (a leftover, a
	// named pipe that would hold the open, a symbolic link that would lead the bytes into
	// another file) goes first, and the file is created without following a link. Something
	// put back in between makes the create fail; then it is not ours to remove.
	unlink(temp.c_str());
	const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
	if(fd < 0) return failReplace(problem, "cannot create " + temp, errno, -1, "");
	const char* bytes = static_cast<const char*>(data);
	size_t done = 0;
	while(done < size) {
		const ssize_t n = ::write(fd, bytes + done, size - done);
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) return failReplace(problem, "cannot write " + temp, n < 0 ? errno : ENOSPC, fd, temp);
		done += (size_t)n;
	}
	if(fsync(fd) != 0) return failReplace(problem, "cannot flush " + temp, errno, fd, temp);
	if(close(fd) != 0) return failReplace(problem, "cannot close " + temp, errno, -1, temp);
	if(rename(temp.c_str(), path) != 0) return failReplace(problem, "cannot rename " + temp, errno, -1, temp);
	// The rename itself reaches the disk with the directory; a failure here loses nothing
	const size_t slash = std::string(path).rfind('/');
	const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : std::string(path, slash);
	const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if(dir >= 0) {
		fsync(dir);
		close(dir);
	}
	return true;
}

bool pathExists(const char* path) {
	struct stat info;
	return path && lstat(path, &info) == 0;
}

bool keepAside(const char* path, const char* suffix, std::string& kept, std::string* problem) {
	if(!pathExists(path)) {
		if(problem) *problem = strerror(ENOENT);
		return false;
	}
	// A second name for the same file leaves the first in place until a save renames over it.
	// A folder, or a file system without hard links, moves to the new name instead; both ways
	// fail rather than replace what has the name.
	for(int n = 1; n < 1000; ++n) {
		kept = std::string(path) + suffix + (n > 1 ? std::to_string(n) : std::string());
		if(link(path, kept.c_str()) == 0) return true;
		if(errno == EEXIST) continue;
		if(renameat2(AT_FDCWD, path, AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return true;
		if(errno == EEXIST) continue;
		if(problem) *problem = strerror(errno);
		return false;
	}
	if(problem) *problem = "every name for it is taken";
	return false;
}

// ---------------------------------------------------------------------------------------------

namespace {
	bool outputPipeOpen = false;
	OutputPipe* openOutputPipe = nullptr;

	void closeDescriptor(int& fd) {
		if(fd >= 0) ::close(fd);
		fd = -1;
	}
} // namespace

OutputPipe::OutputPipe() : m_read(-1), m_real(-1), m_wakeRead(-1), m_wakeWrite(-1) {}

OutputPipe::~OutputPipe() {
	restore();
	close();
}

bool OutputPipe::open() {
	if(outputPipeOpen) return false;
	fflush(stdout);
	int data[2], wakeup[2];
	if(pipe2(data, O_CLOEXEC) != 0) return false;
	if(pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) {
		::close(data[0]);
		::close(data[1]);
		return false;
	}
	const int real = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
	// Readers never block: the owner waits in waitForData, where it can also be woken
	if(real < 0 || fcntl(data[0], F_SETFL, O_NONBLOCK) != 0 || dup2(data[1], STDOUT_FILENO) < 0) {
		if(real >= 0) ::close(real);
		for(int fd : {data[0], data[1], wakeup[0], wakeup[1]}) ::close(fd);
		return false;
	}
	// Standard output's descriptor is now the only write end, so restoring it ends the pipe
	::close(data[1]);
	m_read = data[0];
	m_real = real;
	m_wakeRead = wakeup[0];
	m_wakeWrite = wakeup[1];
	outputPipeOpen = true;
	openOutputPipe = this;
	return true;
}

void OutputPipe::restore() {
	if(m_real < 0) return;
	dup2(m_real, STDOUT_FILENO);
	closeDescriptor(m_real);
}

void OutputPipe::close() {
	if(m_read < 0) return;
	restore();
	closeDescriptor(m_read);
	closeDescriptor(m_wakeRead);
	closeDescriptor(m_wakeWrite);
	outputPipeOpen = false;
	openOutputPipe = nullptr;
}

bool OutputPipe::waitForData() {
	pollfd fds[2] = {{m_read, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
	for(;;) {
		const int ready = poll(fds, 2, -1);
		if(ready < 0 && errno == EINTR) continue;
		if(ready < 0 || fds[1].revents) return false;
		if(fds[0].revents) return true;
	}
}

void OutputPipe::wake() {
	if(m_wakeWrite < 0) return;
	const char byte = 1;
	// A full wake pipe already holds a wake-up
	while(write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
	}
}

int OutputPipe::readAvailable(char* buffer, int size) {
	if(m_read < 0) return -1;
	for(;;) {
		const ssize_t count = read(m_read, buffer, (size_t)size);
		if(count > 0) return (int)count;
		if(count == 0) return -1;
		if(errno == EINTR) continue;
		return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
	}
}

bool OutputPipe::writeThrough(const char* data, int size) {
	// The real output is restored before it is closed, so standard output holds it then
	const int fd = m_real >= 0 ? m_real : STDOUT_FILENO;
	while(size > 0) {
		const ssize_t count = write(fd, data, (size_t)size);
		if(count < 0 && errno == EINTR) continue;
		if(count <= 0) return false;
		data += count;
		size -= (int)count;
	}
	return true;
}

void OutputPipe::finishBeforeExit() {
	OutputPipe* pipe = openOutputPipe;
	if(!pipe || pipe->m_real < 0) return;
	fflush(stdout);
	const int real = pipe->m_real;
	// A copy of the write end stays open until the process ends: the reader thread keeps
	// waiting instead of finding the pipe's end and finishing, never to be joined
	fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
	dup2(real, STDOUT_FILENO);
	// The reader thread may take some of the bytes too; each byte is read once either way.
	// The pipe's reading end never waits: what is left is read once it reports nothing more.
	char chunk[4096];
	for(;;) {
		const ssize_t count = read(pipe->m_read, chunk, sizeof(chunk));
		if(count <= 0) break;
		for(ssize_t done = 0; done < count;) {
			const ssize_t n = write(STDOUT_FILENO, chunk + done, (size_t)(count - done));
			if(n <= 0) break;
			done += n;
		}
	}
}

} // namespace base
