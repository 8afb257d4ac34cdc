#include "tests/support/testpaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace testing_paths {

std::string data(const std::string& name) { return std::string(BURROW_TEST_DATA) + "/" + name; }

std::string source(const std::string& name) { return std::string(BURROW_SOURCE_DIR) + "/" + name; }

std::string scratch(const std::string& name) {
	// Each test gets a folder of its own: CTest runs the tests as parallel processes, and a
	// folder shared by name would be emptied under another test's feet
	std::filesystem::path dir = std::filesystem::path(BURROW_BINARY_DIR) / "scratch";
	if(const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info())
		dir /= std::string(test->test_suite_name()) + "." + test->name();
	dir /= name;
	std::error_code ignored;
	std::filesystem::remove_all(dir, ignored);
	std::filesystem::create_directories(dir, ignored);
	return dir.string();
}

} // namespace testing_paths
