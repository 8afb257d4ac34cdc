// Runs the game's definition scripts the way the game does: every file of "data" whose
// extension is exactly "def", in the directory listing's order (names without case), compiled
// one after the other into one script object and run on one root variable.
#pragma once

#include "base/src/file.h"
#include "script/script.h"
#include "script/variable.h"

#include <string>
#include <vector>

namespace testing_gamedata {

// The names run, in order
inline std::vector<std::string> runDefinitions(script::Variable& root, const char* directory = "data") {
	std::vector<std::string> names;
	base::Directory dir(directory);
	script::Script script;
	for(const base::Directory::Entry& e : dir) {
		if(e.isDirectory || std::string(e.name + e.extension) != "def") continue;
		const std::string path = std::string(directory) + "/" + e.name;
		base::File file(path.c_str(), base::File::DATA);
		if(!file.getData()) continue;
		std::vector<char> text(file.getData(), file.getData() + file.getSize());
		text.push_back(0);
		if(!script.compile(text.data())) continue;
		script.run(root);
		names.push_back(e.name);
	}
	return names;
}

} // namespace testing_gamedata
