// Writes the engine's generated model files. Usage: makemodels [output directory]
// (default "tests/data/model"); writes "figure.bm", the skinned test figure.
#include "tools/modelwriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
	const std::string directory = argc > 1 ? argv[1] : "tests/data/model";
	const std::string path = directory + "/figure.bm";
	if(!tools::makeTestFigure().save(path.c_str())) {
		printf("Error: Cannot write '%s'\n", path.c_str());
		return 1;
	}
	printf("Wrote %s\n", path.c_str());
	return 0;
}
