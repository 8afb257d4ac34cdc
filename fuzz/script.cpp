// Fuzz target: script text through the parser, the printer and the evaluator, then the
// resulting tree through printing, cloning and path walks. Deep nesting, recursion, huge
// indices and long strings must all end in a message, never in a crash or a hang.
#include "script/parser.h"
#include "script/script.h"
#include "script/variable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Objects that contain themselves (a.self = a) are never freed: reference counting cannot
// see cycles, so a leak report would not be a fault of the input handling.
extern "C" int __lsan_is_turned_off() { return 1; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// Parse and evaluation errors go to standard output
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	char* text = (char*)malloc(size + 1);
	if(!text) return 0;
	memcpy(text, data, size);
	text[size] = 0;

	{
		script::Script program;
		program.compile(text);
		if(program.getBlock()) (void)program.getBlock()->toString();

		script::Variable root;
		root.set("count", 3);
		root.set("flags", 7u);
		program.run(root);
		// A second run sees the first run's values
		program.run(root);

		(void)root.format(4, true, true, 0);
		(void)root.toString();
		const script::Variable copy = script::Variable::clone(root, 3);
		(void)copy.format(2, false, false, 0);
		// Walks by fixed paths: interning pieces of every input would only grow the name table
		(void)root.getPath("a.b.c");
		(void)root.getPath(script::VariablePath("x.y"));
		for(script::Variable::Iterator i = root.begin(); i != root.end(); ++i) {
			(void)i->value->getVec3();
			(void)i->value->getString();
			(void)(*i->value == copy);
		}
		script::Variable scratch;
		scratch.createPath("a.x") = root;
	}

	std::unique_ptr<script::Expression> expression(script::compileExpression(text, true));
	if(expression) (void)expression->toString();

	free(text);
	return 0;
}
