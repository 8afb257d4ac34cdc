// A scratch folder for a benchmark that runs the game: its data/ links to every entry of the
// source tree's data, beside a definition script of the benchmark's own (run after the game's).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The folder becomes the working directory; its path, or an empty one when it cannot
inline std::filesystem::path enterGameFolder(const char* prefix, const std::string& definitions) {
	namespace fs = std::filesystem;
	const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
	fs::create_directories(folder / "data");
	std::error_code ignored;
	for(const fs::directory_entry& entry : fs::directory_iterator(fs::path(BURROW_SOURCE_DIR) / "data"))
		fs::create_symlink(entry.path(), folder / "data" / entry.path().filename(), ignored);
	std::ofstream(folder / "data" / "9bench.def") << definitions;
	return chdir(folder.c_str()) == 0 ? folder : fs::path();
}
