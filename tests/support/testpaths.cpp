#include "tests/support/testpaths.h"

#include <filesystem>

namespace testing_paths {

std::string data(const std::string& name) { return std::string(BURROW_TEST_DATA) + "/" + name; }

std::string source(const std::string& name) { return std::string(BURROW_SOURCE_DIR) + "/" + name; }

std::string scratch(const std::string& name) {
	const std::filesystem::path dir = std::filesystem::path(BURROW_BINARY_DIR) / "scratch" / name;
	std::error_code ignored;
	std::filesystem::remove_all(dir, ignored);
	std::filesystem::create_directories(dir, ignored);
	return dir.string();
}

} // namespace testing_paths
