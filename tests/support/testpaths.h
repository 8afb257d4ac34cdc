// Where the tests find their fixtures and may write scratch files.
#pragma once
#include <string>

namespace testing_paths {
// Path of a file under tests/data.
std::string data(const std::string& name);
// Path of a file under the repository root (for example "data/gui.xml").
std::string source(const std::string& name);
// A fresh empty scratch directory, under the build tree, private to the running test.
std::string scratch(const std::string& name);
} // namespace testing_paths
