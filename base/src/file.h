// Files and directories.
// File opens a regular file by name, trying the search directories first, and gives stream
// access or, in DATA mode, reads the entire file into a NUL-terminated buffer (CR LF read as
// LF) and closes the stream at once; a file of more than MAX_READ_SIZE bytes is refused then,
// with an error. Copies share one open stream and buffer through a
// reference count. A file that cannot be opened says nothing: reads and writes give 0, seek
// gives 1 and getData null.
// Directory holds a normalised path ('\' read as '/', a leading '/' is absolute) and lists
// its entries: directories first, then by name with a-z read as A-Z, ties byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace base {

class File {
public:
	enum Mode {
		READ = 1,
		WRITE = 2, // alone creates or truncates; with READ updates an existing file only
		DATA = 8,  // the entire file, read at opening
	};

	File();
	File(const char* name, int mode = READ);
	File(const File& other);
	File& operator=(const File& other);
	~File();

	size_t read(void* buffer, size_t bytes);
	size_t write(const void* data, size_t bytes);
	// fseek's result, or 1 when the file is not open for reading or writing
	int seek(int offset, int origin);
	// The entire-file buffer; null unless a DATA opening succeeded
	char* getData() const { return m_data; }
	// Length at opening; in DATA mode the bytes in the buffer
	int64_t getSize() const { return m_size; }
	bool isOpen() const { return m_count != nullptr; }
	const char* getName() const { return m_name.c_str(); }
	// The path actually opened (the name, or a search directory joined with it)
	const char* getPath() const { return m_path.c_str(); }

	// Directories tried, in order, before the name itself; copied
	static void addSearchPath(const char* directory);
	static void clearSearchPaths();

private:
	void resolve();
	void open();
	void release();

	std::string m_name;
	std::string m_path;
	char* m_data;
	FILE* m_stream;
	int64_t m_size;
	int m_mode;
	int* m_count;
};

// Opens a path as fopen would with the same mode, but only when it names a regular file (or,
// for a mode that creates, nothing yet). The open never waits: a FIFO without a writer, a
// device or a directory gives null at once, without a message, as a missing file does.
// When problem is given, a refusal leaves the reason there in words ("a named pipe, not a
// file", "a symbolic link to nothing", the system's reason for the rest), for the caller's
// message; it is left empty when nothing at all has that name.
FILE* openRegularFile(const char* path, const char* mode, std::string* problem = nullptr);

// Largest file that is read into memory whole
const int64_t MAX_READ_SIZE = int64_t(1) << 30;

// Bytes from the current position of a seekable stream to its end, the position kept; -1
// when the stream cannot seek
int64_t remainingBytes(FILE* file);

// The size of an open file that is about to be read whole, from its current position to its
// end, with the position kept. -1 when it cannot be measured, and -1 with an error naming the
// path when it holds more than MAX_READ_SIZE bytes.
int64_t wholeReadSize(FILE* file, const char* path);

// A regular file's bytes with a NUL after them (malloc'd, the caller frees); size gets the
// byte count. Null when the path is no regular file, cannot be read or is too large.
char* readWholeFile(const char* path, size_t* size);

class Directory {
public:
	struct Entry {
		char name[256]; // a whole file name: Linux names hold at most 255 bytes
		int extension;  // index after the first '.', or the name's length
		int isDirectory;
	};
	typedef std::vector<Entry>::const_iterator iterator;

	Directory(const char* path);

	// Lists the directory again, then its first entry
	iterator begin();
	iterator end() const { return m_entries.end(); }
	// Lists the directory when nothing is listed yet; exact, case-sensitive match
	bool contains(const char* name);
	const char* getPath() const { return m_path.c_str(); }

	// Writes at most size - 1 characters and a NUL; returns the whole length, which is
	// size or more when the result did not fit
	static int normalise(const char* path, char* out, int size);
	static std::string normalise(const char* path);
	// The working directory, or null when it cannot be read
	static const char* getCurrentDirectory();
	// size 0 or less means 2048. Returns the whole length, 0 when the working
	// directory cannot be read (nothing is written then)
	static int getAbsolutePath(const char* path, char* out, int size);
	static int getRelativePath(const char* path, char* out, int size);
	static int getRelativePath(const char* path, const char* base, char* out, int size);

private:
	void scan();

	std::string m_path;
	std::vector<Entry> m_entries;
};

// Replaces the file at path with size bytes of data: they go to a temporary file beside it
// ("<path>.tmp"), every write checked, are flushed to the disk and only then renamed over
// the path. The path therefore holds the old content or the new one, whenever the process
// is stopped. The temporary is always a new regular file: what stood at its name is removed
// first and the create follows no link, so a named pipe there cannot hold the save and a
// link cannot lead it into another file. False (the old file untouched, the temporary
// removed) when any step fails, with the failed step and the system's reason in problem.
bool replaceFile(const char* path, const void* data, size_t size, std::string* problem = nullptr);

// True when anything at all has the name: a file, a folder, a named pipe, a symbolic link (even
// one to nothing)
bool pathExists(const char* path);

// Keeps what stands at path under a name of its own beside it, "<path><suffix>", or
// "<path><suffix>2", "<path><suffix>3" ... when that is taken, so that a later replaceFile
// of the path cannot lose it. Nothing of another name is replaced; a symbolic link is kept as
// the link. The name used goes to kept. False, with the reason in problem, when nothing could
// be kept.
bool keepAside(const char* path, const char* suffix, std::string& kept, std::string* problem = nullptr);

// Standard output's descriptor pointed at the write end of a pipe, so that everything any
// thread prints can be read back here, while the real output stays reachable for copying the
// bytes on. Only one can be open at a time. waitForData and readAvailable may run on another
// thread than open and restore; close runs after that thread has finished.
class OutputPipe {
public:
	OutputPipe();
	~OutputPipe();
	OutputPipe(const OutputPipe&) = delete;
	OutputPipe& operator=(const OutputPipe&) = delete;

	// Flushes standard output and points its descriptor at a new pipe; false, changing
	// nothing, when the system refuses or another pipe is open
	bool open();
	// Points standard output's descriptor back at the real output; the pipe's reader then
	// finds its end once it has read what is left. Text still in standard output's buffer
	// goes to wherever the descriptor points when it is flushed: flush first to capture it.
	void restore();
	// Closes what is left open: after restore and once nothing waits or reads any more
	void close();
	bool isOpen() const { return m_read >= 0; }

	// Blocks until bytes wait in the pipe or its end is reached (true) or until wake (false)
	bool waitForData();
	void wake();
	// Never blocks: the bytes read, 0 when none wait, -1 at the pipe's end
	int readAvailable(char* buffer, int size);
	// The whole of the data to the real output; false when that refuses it
	bool writeThrough(const char* data, int size);
	// For a process about to end without running its exit handlers (_exit): points standard
	// output back at the real output and copies on whatever still waits in the open pipe
	static void finishBeforeExit();

private:
	int m_read;
	int m_real;
	int m_wakeRead;
	int m_wakeWrite;
};

} // namespace base
