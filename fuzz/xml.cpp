// Fuzz target: the XML reader over arbitrary bytes, then writing, copying and reading the
// document back, all of which must stay within memory and stack.
#include "base/src/xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// The reader reports every parse error on standard output
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	char* text = (char*)malloc(size + 1);
	if(!text) return 0;
	memcpy(text, data, size);
	text[size] = 0;

	base::XML document;
	document.parseInPlace(text);
	free(text);

	const base::XML copy = document;
	char* written = copy.toString();
	if(written) {
		const base::XML again = base::XML::parse(written);
		const base::XMLElement& root = again.getRoot();
		for(const base::XMLElement& child : root) {
			(void)child.text();
			(void)child.attribute("name", 0);
		}
		(void)root.child("a", 1).attribute("x", 0.5f);
		free(written);
	}
	return 0;
}
