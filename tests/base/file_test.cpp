/*
 * Tests the base file layer against a real filesystem in scratch directories. It covers File in
 * stream and whole-file modes, copies sharing one open stream, and search paths. It also covers
 * Directory listing, entry names and path normalisation, and the helpers openRegularFile,
 * readWholeFile, replaceFile, keepAside and pathExists. The helpers at the top write and read raw
 * bytes with stdio, count open descriptors through /proc/self/fd, and collect a Directory walk
 * into names, so the code under test is checked by independent means. Named-pipe fixtures report
 * whether anything opened them, which lets tests show a reader neither waited on a pipe nor
 * touched it. Symbolic links, chmod and device files give the refusal cases their inputs.
 */
#include "base/src/dds.h"
#include "base/src/file.h"
#include "base/src/image.h"
#include "base/src/xml.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"
#include "tests/support/watched_fifo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using base::Directory;
using base::File;

namespace {
void writeBytes(const std::string& path, const std::string& bytes) {
	FILE* f = fopen(path.c_str(), "wb");
	// An ASSERT in a void helper returns only from the helper, not from the calling test.
	ASSERT_NE(f, nullptr) << path;
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

std::string readBytes(const std::string& path) {
	std::string bytes;
	FILE* f = fopen(path.c_str(), "rb");
	// A marker rather than an empty string, so a missing file never compares equal to an empty
	// one.
	if(!f) return "<missing>";
	char buffer[256];
	size_t n;
	while((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
	fclose(f);
	return bytes;
}

// The count includes the descriptor opendir itself holds, but that is the same on every call, so
// differences between two calls count only the files opened in between.
int openDescriptors() {
	int count = 0;
	DIR* dir = opendir("/proc/self/fd");
	while(dirent* e = readdir(dir))
		if(e->d_name[0] != '.') ++count;
	closedir(dir);
	return count;
}

std::vector<std::string> listing(Directory& dir) {
	std::vector<std::string> names;
	for(Directory::iterator it = dir.begin(); it != dir.end(); ++it) names.push_back(it->name);
	return names;
}
} // namespace

TEST(File, WholeFileReadJoinsLineEnds) {
	const std::string dir = testing_paths::scratch("file_data");
	const struct {
		const char* what;
		std::string bytes;
		std::string expected;
	} cases[] = {
	    {"two CR LF pairs", "ab\r\ncd\r\nef", "ab\ncd\nef"},
	    {"empty", "", ""},
	    {"lone CR kept", "a\rb\r", "a\rb\r"},
	    {"CR CR LF", "a\r\r\nb", "a\r\nb"},
	    {"plain LF", "x\ny\n", "x\ny\n"},
	    {"NUL inside", std::string("a\0b", 3), std::string("a\0b", 3)},
	};
	int n = 0;
	for(const auto& c : cases) {
		const std::string path = dir + "/f" + std::to_string(n++) + ".txt";
		writeBytes(path, c.bytes);
		// DATA reads the whole file at construction and turns each CR LF pair into LF while
		// keeping a lone CR; for example, CR CR LF becomes CR LF.
		const File file(path.c_str(), File::DATA);
		ASSERT_NE(file.getData(), nullptr) << c.what;
		EXPECT_EQ(file.getSize(), (int64_t)c.expected.size()) << c.what;
		EXPECT_EQ(std::string(file.getData(), (size_t)file.getSize()), c.expected) << c.what;
		// The buffer holds one NUL past getSize(), so the data works as a C string even though
		// embedded NULs are kept.
		EXPECT_EQ(file.getData()[file.getSize()], 0) << c.what;
	}
}

TEST(File, WhatDoesNotOpen) {
	const std::string dir = testing_paths::scratch("file_missing");
	const std::string missing = dir + "/none.def";
	const std::string folder = dir + "/folder.def";
	// A directory with a file-like name must fail in every mode, just as a missing path does.
	mkdir(folder.c_str(), 0755);
	for(const std::string& name : {missing, folder}) {
		for(int mode : {(int)File::READ, (int)File::DATA, File::READ | File::WRITE}) {
			File file(name.c_str(), mode);
			char buffer[4];
			EXPECT_FALSE(file.isOpen()) << name << " mode " << mode;
			EXPECT_EQ(file.getData(), nullptr);
			EXPECT_EQ(file.read(buffer, sizeof(buffer)), 0u);
			EXPECT_EQ(file.write("x", 1), 0u);
			// seek reports failure with 1; the later tests show success as 0.
			EXPECT_EQ(file.seek(0, SEEK_SET), 1);

			// Copies and assignments of a file that did not open own nothing to share
			File copy(file);
			File assigned;
			assigned = file;
			assigned = copy;
			EXPECT_FALSE(copy.isOpen());
			// The name is kept even when the open fails, so a caller can report which path it was.
			EXPECT_STREQ(copy.getName(), name.c_str());
		}
	}
	struct stat info;
	EXPECT_NE(stat(missing.c_str(), &info), 0) << "reading must not create the file";
}

TEST(File, CopiesShareOneStream) {
	const std::string path = testing_paths::scratch("file_share") + "/shared.bin";
	writeBytes(path, "0123456789");
	// Measured before opening, so later counts compare against the descriptors the process already
	// had.
	const int before = openDescriptors();
	File* first = new File(path.c_str(), File::READ);
	ASSERT_TRUE(first->isOpen());
	EXPECT_EQ(first->getSize(), 10);
	File* second = new File(*first);
	File third;
	third = *second;
	// Three File objects but one descriptor: both copy construction and assignment share the
	// stream.
	EXPECT_EQ(openDescriptors(), before + 1);

	char buffer[4] = {};
	EXPECT_EQ(first->read(buffer, 3), 3u);
	EXPECT_EQ(std::string(buffer, 3), "012");
	// Deleting the original leaves the stream open for the copies still using it.
	delete first;
	// The shared stream keeps its position
	EXPECT_EQ(second->read(buffer, 3), 3u);
	EXPECT_EQ(std::string(buffer, 3), "345");
	delete second;
	EXPECT_EQ(openDescriptors(), before + 1);
	// Seeking 2 back from the end of a 10-byte file lands at 8, so a 4-byte read yields only the 2
	// bytes at 8 and 9.
	EXPECT_EQ(third.seek(-2, SEEK_END), 0);
	EXPECT_EQ(third.read(buffer, 4), 2u);
	EXPECT_EQ(std::string(buffer, 2), "89");
	// Assigning an empty File drops the last share, which closes the descriptor.
	third = File();
	EXPECT_EQ(openDescriptors(), before);
}

TEST(File, WritingModes) {
	const std::string dir = testing_paths::scratch("file_write");
	const std::string path = dir + "/out.bin";
	{
		File out(path.c_str(), File::WRITE);
		ASSERT_TRUE(out.isOpen());
		EXPECT_EQ(out.write("hello world", 11), 11u);
		char buffer[2];
		EXPECT_EQ(out.read(buffer, 2), 0u) << "write-only";
	}
	EXPECT_EQ(readBytes(path), "hello world");
	{
		// Reading and writing updates the file in place
		File update(path.c_str(), File::READ | File::WRITE);
		ASSERT_TRUE(update.isOpen());
		EXPECT_EQ(update.getSize(), 11);
		// The update mode keeps the existing bytes, so writing at offset 6 overwrites bytes 6 to
		// 10 in place.
		EXPECT_EQ(update.seek(6, SEEK_SET), 0);
		EXPECT_EQ(update.write("WORLD", 5), 5u);
	}
	EXPECT_EQ(readBytes(path), "hello WORLD");
	{
		File truncated(path.c_str(), File::WRITE);
		// WRITE without READ empties an existing file when it opens, so the size is 0.
		EXPECT_EQ(truncated.getSize(), 0);
		EXPECT_EQ(truncated.write("n", 1), 1u);
	}
	EXPECT_EQ(readBytes(path), "n");
	{
		File data(path.c_str(), File::DATA);
		EXPECT_STREQ(data.getData(), "n");
		EXPECT_EQ(data.write("x", 1), 0u);
		EXPECT_EQ(data.seek(0, SEEK_SET), 1) << "the stream is closed after a whole-file read";
	}
}

TEST(File, SearchPathsAndSeparators) {
	const std::string dir = testing_paths::scratch("file_search");
	mkdir((dir + "/one").c_str(), 0755);
	mkdir((dir + "/two").c_str(), 0755);
	mkdir((dir + "/two/sub").c_str(), 0755);
	writeBytes(dir + "/two/sub/x.txt", "two");
	writeBytes(dir + "/one/y.txt", "one");
	writeBytes(dir + "/two/y.txt", "second");

	// Search paths are tried in the order they were added, so one/y.txt wins over two/y.txt.
	File::addSearchPath((dir + "/one").c_str());
	File::addSearchPath((dir + "/two").c_str());
	const struct {
		const char* name;
		std::string path;
		const char* text;
	} cases[] = {
	    {"sub/x.txt", dir + "/two/sub/x.txt", "two"},
	    {"sub\\x.txt", dir + "/two/sub/x.txt", "two"},
	    {"y.txt", dir + "/one/y.txt", "one"},
	    // A directory of the same name in an earlier search directory does not count as found
	    {"sub", "sub", nullptr},
	};
	for(const auto& c : cases) {
		const File file(c.name, File::DATA);
		// getPath gives the path that was found; when nothing is found it stays the name as given,
		// as in the sub case.
		EXPECT_EQ(file.getPath(), c.path) << c.name;
		if(c.text) {
			ASSERT_NE(file.getData(), nullptr) << c.name;
			EXPECT_STREQ(file.getData(), c.text);
		} else
			EXPECT_EQ(file.getData(), nullptr) << c.name;
	}
	// Once the search paths are cleared, the bare relative name is no longer found.
	File::clearSearchPaths();
	EXPECT_EQ(File("y.txt", File::DATA).getData(), nullptr);
	const std::string absolute = dir + "\\one\\y.txt";
	// Backslashes are read as separators in an absolute path as well.
	EXPECT_STREQ(File(absolute.c_str(), File::DATA).getData(), "one");
}

TEST(Directory, ListingOrder) {
	const std::string dir = testing_paths::scratch("dir_order");
	for(const char* name : {"items.def", "Map.def", "tiles.def", "a.txt", "b", "B", "ab", "A", "Zed"})
		writeBytes(dir + "/" + name, "");
	mkdir((dir + "/sub").c_str(), 0755);
	mkdir((dir + "/Alpha").c_str(), 0755);

	Directory directory(dir.c_str());
	// Lists . and .. first, then directories, then files. Each group is sorted ignoring case, with
	// the uppercase name first on a tie, as in B before b.
	EXPECT_EQ(listing(directory), (std::vector<std::string>{".", "..", "Alpha", "sub", "A", "a.txt", "ab", "B", "b",
	                                                        "items.def", "Map.def", "tiles.def", "Zed"}));
	// Every walk lists again
	writeBytes(dir + "/0", "");
	// The 13 earlier entries plus the new file 0 give 14.
	EXPECT_EQ(listing(directory).size(), 14u);
	for(const Directory::Entry& e : directory) {
		const bool folder = e.name[0] == '.' || !strcmp(e.name, "sub") || !strcmp(e.name, "Alpha");
		// isDirectory is compared with 1 and 0, so . and .. count as directories too.
		EXPECT_EQ(e.isDirectory, folder ? 1 : 0) << e.name;
	}
}

TEST(Directory, EntryExtensionsAndLongNames) {
	const std::string dir = testing_paths::scratch("dir_names");
	const std::string longName = std::string(200, 'n') + ".def";
	const struct {
		std::string name;
		const char* extension;
	} cases[] = {
	    {"x.y.def", "y.def"}, {".def", "def"}, {"plain", ""}, {"items.def", "def"}, {longName, "def"},
	};
	for(const auto& c : cases) writeBytes(dir + "/" + c.name, "");

	Directory directory(dir.c_str());
	int matched = 0;
	for(const Directory::Entry& e : directory) {
		for(const auto& c : cases) {
			if(c.name != e.name) continue;
			++matched;
			// extension is an offset into name just past the first dot. So x.y.def gives y.def,
			// .def gives def, and a name without a dot gives the empty tail.
			EXPECT_STREQ(e.name + e.extension, c.extension) << c.name;
		}
	}
	EXPECT_EQ(matched, 5);
	EXPECT_TRUE(directory.contains(longName.c_str()));
	EXPECT_TRUE(directory.contains(".."));
	// contains compares case-sensitively: items.def is present but ITEMS.DEF is not.
	EXPECT_FALSE(directory.contains("ITEMS.DEF"));

	// A long path joins with a long name and still opens
	const std::string deep = dir + "/" + std::string(250, 'd');
	mkdir(deep.c_str(), 0755);
	// A 250-character directory and a 244-character file name join into a path of over 490
	// characters.
	const std::string deepFile = deep + "/" + std::string(240, 'f') + ".def";
	writeBytes(deepFile, "deep");
	EXPECT_STREQ(File(deepFile.c_str(), File::DATA).getData(), "deep");
}

TEST(Directory, MissingDirectoryListsNothing) {
	Directory directory((testing_paths::scratch("dir_missing") + "/none").c_str());
	// A directory that does not exist walks as empty, not even listing . or ..
	EXPECT_TRUE(directory.begin() == directory.end());
	EXPECT_FALSE(directory.contains("."));
}

TEST(Directory, Normalise) {
	const struct {
		const char* path;
		const char* expected;
	} cases[] = {
	    {"data", "data"},
	    {"a\\b", "a/b"},
	    {"a//b", "a/b"},
	    {"./a/./b/.", "a/b"},
	    {"../x", "../x"},
	    {"../../x", "../../x"},
	    {"", "."},
	    {".", "."},
	    {"./", "."},
	    {"a/b/../c", "a/c"},
	    {"a/b/..", "a"},
	    {"data/../x", "x"},
	    {"/a/../b", "/b"},
	    {"/a/..", "/"},
	    {"/usr//lib/", "/usr/lib/"},
	    {"a/../../x", "../x"},
	    {"..\\..\\x", "../../x"},
	};
	for(const auto& c : cases) {
		char out[64];
		// The cases show backslashes made into slashes, empty and . segments dropped, and a name
		// followed by .. folded away. For example, in a/../../x, a and the first .. cancel and the
		// second stays, giving ../x.
		const int length = Directory::normalise(c.path, out, sizeof(out));
		EXPECT_STREQ(out, c.expected) << c.path;
		EXPECT_EQ(length, (int)strlen(c.expected)) << c.path;
	}

	// A result longer than the buffer is cut, still terminated, and its whole length returned
	char small[5];
	memset(small, 'x', sizeof(small));
	// The full result abc/def/ghi is 11 characters; the 5-byte buffer takes the first 4 plus a
	// NUL.
	EXPECT_EQ(Directory::normalise("abc/def/ghi", small, sizeof(small)), 11);
	EXPECT_STREQ(small, "abc/");

	const std::string longPath = std::string(3000, 'p') + "/./q";
	// With no buffer given, a 3000-character path comes back whole, and the Directory constructor
	// normalises its path the same way.
	EXPECT_EQ(Directory::normalise(longPath.c_str()), std::string(3000, 'p') + "/q");
	EXPECT_STREQ(Directory((std::string(3000, 'p') + "\\q").c_str()).getPath(),
	             (std::string(3000, 'p') + "/q").c_str());
}

TEST(Directory, AbsoluteAndRelativePaths) {
	const char* current = Directory::getCurrentDirectory();
	ASSERT_NE(current, nullptr);
	const std::string cwd = current;

	char out[4096];
	// An absolute input is only normalised, and the return is its length, 6.
	EXPECT_EQ(Directory::getAbsolutePath("/x/./y//z", out, sizeof(out)), 6);
	EXPECT_STREQ(out, "/x/y/z");
	// A relative input is joined to the current directory before normalising.
	Directory::getAbsolutePath("data/./gui.xml", out, sizeof(out));
	EXPECT_EQ(std::string(out), cwd + "/data/gui.xml");
	Directory::getAbsolutePath("a\\b", out, 0);
	EXPECT_EQ(std::string(out), cwd + "/a/b");

	const struct {
		const char* path;
		const char* base;
		const char* expected;
	} cases[] = {
	    {"a/./b", "/anything", "a/b"},
	    {"/home/user/game/data/x.png", "/home/user/game/", "data/x.png"},
	    {"/home/user/other/x.png", "/home/user/game/", "../other/x.png"},
	    {"/srv/x", "/home/user/", "../../srv/x"},
	};
	// A relative path is only normalised. An absolute one climbs with .. from base to the shared
	// prefix, so /srv/x seen from /home/user/ goes up two levels.
	for(const auto& c : cases) {
		Directory::getRelativePath(c.path, c.base, out, sizeof(out));
		EXPECT_STREQ(out, c.expected) << c.path << " from " << c.base;
	}
	// This form measures from the current directory.
	Directory::getRelativePath((cwd + "/data/x").c_str(), out, sizeof(out));
	EXPECT_STREQ(out, "data/x");
}

TEST(File, ReadersOpenOnlyRegularFilesAndNeverWait) {
	const std::string dir = testing_paths::scratch("file_fifo");
	// Each reader reports whether it got anything from the path
	const struct {
		const char* what;
		std::function<bool(const char*)> read;
	} readers[] = {
	    {"File READ", [](const char* p) { return File(p, File::READ).isOpen(); }},
	    {"File DATA", [](const char* p) { return File(p, File::DATA).isOpen(); }},
	    {"File READ | WRITE", [](const char* p) { return File(p, File::READ | File::WRITE).isOpen(); }},
	    {"XML::load",
	     [](const char* p) {
		     const base::XML document = base::XML::load(p);
		     const char* name = document.getRoot().name();
		     return name && name[0];
	     }},
	    {"Image::loadPNG", [](const char* p) { return !base::Image::loadPNG(p).isEmpty(); }},
	    {"DDSImage::load", [](const char* p) { return base::DDSImage::load(p).m_format != 0; }},
	    {"openRegularFile rb",
	     [](const char* p) {
		     FILE* f = base::openRegularFile(p, "rb");
		     if(f) fclose(f);
		     return f != nullptr;
	     }},
	    {"readWholeFile",
	     [](const char* p) {
		     char* data = base::readWholeFile(p, nullptr);
		     free(data);
		     return data != nullptr;
	     }},
	};
	int n = 0;
	for(const auto& r : readers) {
		// Each reader gets its own pipe, so opened() reflects only that reader.
		testing_fifo::WatchedFifo fifo(dir + "/pipe" + std::to_string(n++));
		ASSERT_TRUE(fifo.made());
		EXPECT_FALSE(r.read(fifo.path())) << r.what;
		// Opening a FIFO for reading waits for a writer, so the check is that it was never opened
		// at all.
		EXPECT_FALSE(fifo.opened()) << r.what << " opened a FIFO";
		EXPECT_FALSE(r.read(dir.c_str())) << r.what << " on a directory";
		// /dev/zero never reaches an end, so a whole-file reader that accepted it would not stop.
		EXPECT_FALSE(r.read("/dev/zero")) << r.what << " on a device";
	}
}

TEST(File, OpenRegularFileModes) {
	const std::string dir = testing_paths::scratch("file_modes");
	const std::string path = dir + "/made.bin";
	// Writing creates; reading a missing name does not
	EXPECT_EQ(base::openRegularFile(path.c_str(), "rb"), nullptr);
	FILE* out = base::openRegularFile(path.c_str(), "wb");
	ASSERT_NE(out, nullptr);
	fputs("abc", out);
	fclose(out);
	FILE* append = base::openRegularFile(path.c_str(), "ab");
	ASSERT_NE(append, nullptr);
	fputs("de", append);
	fclose(append);
	EXPECT_EQ(readBytes(path), "abcde");
	// r+b writes at the start without truncating, turning abcde into Xbcde.
	FILE* update = base::openRegularFile(path.c_str(), "r+b");
	ASSERT_NE(update, nullptr);
	fputs("X", update);
	fclose(update);
	EXPECT_EQ(readBytes(path), "Xbcde");

	// A FIFO is neither opened nor waited on for writing either
	testing_fifo::WatchedFifo fifo(dir + "/pipe");
	ASSERT_TRUE(fifo.made());
	for(const char* mode : {"wb", "ab", "r+b", "w+"})
		EXPECT_EQ(base::openRegularFile(fifo.path(), mode), nullptr) << mode;
	// A directory is refused for writing as well as reading.
	EXPECT_EQ(base::openRegularFile(dir.c_str(), "wb"), nullptr);
	EXPECT_EQ(base::openRegularFile(path.c_str(), "x"), nullptr) << "no such mode";
}

// A refusal names its reason for the caller's message; nothing at all of that name has none,
// so a caller can stay quiet about a file that is simply not there yet
TEST(File, OpenRegularFileSaysWhyItRefuses) {
	const std::string dir = testing_paths::scratch("file_why");
	const std::string file = dir + "/file.sav", folder = dir + "/folder.sav";
	writeBytes(file, "TQM2");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	ASSERT_EQ(symlink("gone.sav", (dir + "/dangling.sav").c_str()), 0);
	ASSERT_EQ(symlink("loop2.sav", (dir + "/loop1.sav").c_str()), 0);
	ASSERT_EQ(symlink("loop1.sav", (dir + "/loop2.sav").c_str()), 0);
	ASSERT_EQ(symlink("file.sav", (dir + "/link.sav").c_str()), 0);
	testing_fifo::WatchedFifo fifo(dir + "/pipe.sav");
	ASSERT_TRUE(fifo.made());

	struct Case {
		std::string path;
		const char* mode;
		bool opens;
		std::string problem;
	};
	const Case cases[] = {
	    {file, "rb", true, ""},
	    {dir + "/link.sav", "rb", true, ""},
	    {dir + "/missing.sav", "rb", false, ""},
	    {dir + "/missing/inside.sav", "rb", false, ""},
	    {file + "/inside.sav", "rb", false, ""}, // a file where a folder should be
	    {dir + "/dangling.sav", "rb", false, "a symbolic link to nothing"},
	    {dir + "/loop1.sav", "rb", false, "a loop of symbolic links"},
	    {folder, "rb", false, "a directory, not a file"},
	    {fifo.path(), "rb", false, "a named pipe, not a file"},
	    {"/dev/null", "rb", false, "a device, not a file"},
	    {folder, "wb", false, "a directory, not a file"},
	    {fifo.path(), "r+b", false, "a named pipe, not a file"},
	    // Writing needs its folder: its absence is reported
	    {dir + "/missing/new.sav", "wb", false, strerror(ENOENT)},
	    {file, "x", false, "no such open mode"},
	};
	// problem is set to a marker before each call, so a case expecting an empty reason shows the
	// call cleared it.
	std::string problem = "left over";
	for(const Case& c : cases) {
		FILE* opened = base::openRegularFile(c.path.c_str(), c.mode, &problem);
		EXPECT_EQ(opened != nullptr, c.opens) << c.path << " " << c.mode;
		EXPECT_EQ(problem, c.problem) << c.path << " " << c.mode;
		if(opened) fclose(opened);
		problem = "left over";
	}
	EXPECT_FALSE(fifo.opened());

	// Permissions bind everyone but the superuser
	if(geteuid() != 0) {
		// Mode 0 removes all access. It is put back to 0644 afterwards so the scratch file stays
		// usable.
		ASSERT_EQ(chmod(file.c_str(), 0), 0);
		EXPECT_EQ(base::openRegularFile(file.c_str(), "rb", &problem), nullptr);
		EXPECT_EQ(problem, strerror(EACCES));
		chmod(file.c_str(), 0644);
	}
}

// Whatever stands at the temporary's name is never written through: a named pipe would hold
// the save until something read it, a link would lead the bytes into the file it names (or
// make one where a dangling link points). The save replaces the file whole, and a name that
// cannot be made a new file of our own fails with the old file kept.
TEST(File, ReplaceFileWritesOnlyANewTemporaryOfItsOwn) {
	enum What { LEFTOVER, PIPE, LINK, DANGLING, FOLDER };
	const struct {
		const char* what;
		What kind;
		bool saves;
	} cases[] = {
	    {"a leftover file", LEFTOVER, true},     {"a named pipe", PIPE, true},
	    {"a link to another save", LINK, true},  {"a link to nothing", DANGLING, true},
	    {"a folder with a file", FOLDER, false},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const std::string dir = testing_paths::scratch("replace_temporary");
		const std::string path = dir + "/quick.sav", temp = path + ".tmp", other = dir + "/exit.sav";
		writeBytes(path, "old quick save");
		writeBytes(other, "the exit save");
		std::unique_ptr<testing_fifo::ReadWatchedFifo> fifo;
		switch(c.kind) {
			case LEFTOVER:
				writeBytes(temp, "half a save");
				break;
			case PIPE:
				fifo.reset(new testing_fifo::ReadWatchedFifo(temp));
				ASSERT_TRUE(fifo->made());
				break;
			case LINK:
				ASSERT_EQ(symlink("exit.sav", temp.c_str()), 0);
				break;
			case DANGLING:
				ASSERT_EQ(symlink("gone.sav", temp.c_str()), 0);
				break;
			case FOLDER:
				ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
				writeBytes(temp + "/inside", "x");
				break;
		}
		std::string problem;
		const std::string fresh = "new quick save";
		EXPECT_EQ(base::replaceFile(path.c_str(), fresh.data(), fresh.size(), &problem), c.saves) << problem;
		struct stat info;
		// lstat rather than stat, so a link left at the save's name would show as a link and fail
		// the regular-file check.
		ASSERT_EQ(lstat(path.c_str(), &info), 0);
		EXPECT_TRUE(S_ISREG(info.st_mode)) << "the save is a file of its own";
		EXPECT_EQ(readBytes(path), c.saves ? fresh : "old quick save");
		EXPECT_EQ(readBytes(other), "the exit save");
		// No file appears where the dangling link points.
		EXPECT_FALSE(base::pathExists((dir + "/gone.sav").c_str()));
		if(fifo) {
			EXPECT_FALSE(fifo->opened()) << "the save was written into the pipe";
		}
		if(c.saves) {
			EXPECT_EQ(problem, "");
			EXPECT_FALSE(base::pathExists(temp.c_str()));
		} else {
			// The reason names the temporary's path and the EEXIST message, the outcome of trying
			// to create it as a new file.
			EXPECT_EQ(problem, "cannot create " + temp + ": " + strerror(EEXIST));
			EXPECT_EQ(readBytes(temp + "/inside"), "x") << "what was there is not ours to remove";
		}
	}
}

// What has a name is kept under a free name beside it, found by counting up; a later
// replacement of the name leaves the kept one as it was
TEST(File, KeepAsideKeepsWhatHasTheNameUnderAFreeName) {
	const std::string dir = testing_paths::scratch("keep_aside");
	const std::string path = dir + "/exit.sav";
	writeBytes(path, "refused save");
	writeBytes(path + ".refused", "kept before");
	std::string kept, problem;
	// .refused is already taken, so counting up gives .refused2 and leaves the earlier kept file
	// alone.
	ASSERT_TRUE(base::keepAside(path.c_str(), ".refused", kept, &problem)) << problem;
	EXPECT_EQ(kept, path + ".refused2");
	EXPECT_EQ(readBytes(path + ".refused"), "kept before");
	const std::string fresh = "new save";
	ASSERT_TRUE(base::replaceFile(path.c_str(), fresh.data(), fresh.size()));
	EXPECT_EQ(readBytes(path), fresh);
	EXPECT_EQ(readBytes(kept), "refused save");

	// A link is kept as the link, a folder as the folder
	const std::string link = dir + "/link.sav", folder = dir + "/folder.sav";
	ASSERT_EQ(symlink("gone.sav", link.c_str()), 0);
	ASSERT_TRUE(base::keepAside(link.c_str(), ".refused", kept, &problem)) << problem;
	char target[64] = {};
	// readlink does not add a NUL; the zeroed buffer and the size less one leave room for it.
	EXPECT_GT(readlink(kept.c_str(), target, sizeof target - 1), 0);
	EXPECT_STREQ(target, "gone.sav");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	ASSERT_TRUE(base::keepAside(folder.c_str(), ".refused", kept, &problem)) << problem;
	struct stat info;
	EXPECT_TRUE(stat(kept.c_str(), &info) == 0 && S_ISDIR(info.st_mode));

	EXPECT_FALSE(base::keepAside((dir + "/missing.sav").c_str(), ".refused", kept, &problem));
	// Nothing at the name is a failure, reported with the ENOENT message.
	EXPECT_EQ(problem, strerror(ENOENT));
}

TEST(File, WholeFileReadsAreCapped) {
	const std::string dir = testing_paths::scratch("file_cap");
	// Sparse: no disk space is used, and the readers must not try to hold it in memory
	const std::string huge = dir + "/huge.txt";
	writeBytes(huge, "");
	// truncate stretches the empty file to one byte over the cap without writing any data.
	ASSERT_EQ(truncate(huge.c_str(), base::MAX_READ_SIZE + 1), 0);
	// The exact log line that both whole-file readers print when they refuse.
	const std::string message = "Error: File " + huge + " is too large to read (" +
	                            std::to_string(base::MAX_READ_SIZE + 1) + " bytes, at most " +
	                            std::to_string(base::MAX_READ_SIZE) + ")\n";
	{
		testing_log::LogCapture log;
		File data(huge.c_str(), File::DATA);
		EXPECT_FALSE(data.isOpen());
		EXPECT_EQ(data.getData(), nullptr);
		EXPECT_EQ(log.text(), message);
	}
	{
		testing_log::LogCapture log;
		size_t size = 1;
		EXPECT_EQ(base::readWholeFile(huge.c_str(), &size), nullptr);
		// The size out-parameter is set to 0 on refusal, which is why it starts at 1.
		EXPECT_EQ(size, 0u);
		EXPECT_EQ(log.text(), message);
	}
	{
		// Stream access reads only what is asked for, so it has no cap
		File stream(huge.c_str(), File::READ);
		EXPECT_TRUE(stream.isOpen());
		EXPECT_EQ(stream.getSize(), base::MAX_READ_SIZE + 1);
	}

	const std::string small = dir + "/small.txt";
	writeBytes(small, "a\r\nb");
	size_t size = 0;
	char* text = base::readWholeFile(small.c_str(), &size);
	ASSERT_NE(text, nullptr);
	// readWholeFile keeps CR LF, unlike File DATA; size excludes the trailing NUL, so size + 1
	// bytes are compared.
	EXPECT_EQ(std::string(text, size + 1), std::string("a\r\nb", 5)) << "bytes as they are, then a NUL";
	free(text);
}
