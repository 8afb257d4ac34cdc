#include "script/console.h"

#include "base/src/log.h"
#include "tests/script/script_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdio_ext.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const int BACKSPACE = 63, TAB = 64, ENTER = 67, DELETE = 77, HOME = 78, END = 79, LEFT = 82, RIGHT = 83, UP = 84,
          DOWN = 85;

class ConsoleTest : public testing::Test {
protected:
	ConsoleTest() : console(nullptr, Point(640, 400), 64) {}

	// Lines the console received since the last call, oldest first, without colour codes
	std::vector<std::string> newLines() {
		console.drainOutput();
		std::vector<std::string> lines;
		const Console::StringRing& out = console.getOutput();
		for(unsigned i = 0; i < out.size(); ++i) {
			const std::string text = out.get(i).c_str();
			if(text == "\x01mark") break;
			lines.insert(lines.begin(), script_testing::stripColours(text));
		}
		char mark[] = "\x01mark\n";
		console.addOutput(mark);
		return lines;
	}

	std::vector<std::string> run(const char* line) {
		newLines();
		char buffer[Console::LINE_SIZE];
		snprintf(buffer, sizeof(buffer), "%s", line);
		console.execute(buffer);
		return newLines();
	}

	void open() {
		console.update(true, 0, 0);
		for(int i = 0; i < 40; ++i) console.update(false, 0, 0);
		ASSERT_EQ(console.getShownHeight(), 400);
	}
	void key(int code, int character = 0) { console.update(false, code, character); }
	void type(const char* text) {
		for(const char* c = text; *c; ++c) key(0, *c);
	}

	Console console;
};

using Lines = std::vector<std::string>;

template <class Sig, class T, class M> Delegate<Sig> delegateTo(T* object, M method) {
	Delegate<Sig> d;
	d.bind(object, method);
	return d;
}

TEST_F(ConsoleTest, ConstructionAnnouncesTheBufferAndHelpListsTheCommands) {
	ASSERT_GE(console.getOutput().size(), 0u);
	EXPECT_EQ(newLines(), Lines({"Buffer initialised"}));
	EXPECT_EQ(run("help"), Lines({"Commands: ls, list, help"}));
	EXPECT_EQ(run("help me please"), Lines({"Commands: ls, list, help"}));
	EXPECT_EQ(run("ls"), Lines({"{}"}));
	EXPECT_EQ(run("list anything"), Lines({"{}"}));
}

TEST_F(ConsoleTest, ParseValue) {
	struct Case {
		const char* text;
		unsigned type;
		int length;
		const char* printed;
	} cases[] = {
	    {"true", script::Variable::BOOL, 4, "true"},
	    {"false", script::Variable::BOOL, 5, "false"},
	    {"true ", script::Variable::STRING, 4, "true"},
	    {"a.b_1 = 2", script::Variable::STRING, 5, "a.b_1"},
	    {"42", script::Variable::INT, 2, "42"},
	    {"-7 x", script::Variable::INT, 2, "-7"},
	    {"2.5", script::Variable::DOUBLE, 3, "2.5"},
	    {"1e3", script::Variable::INT, 3, "1000"},
	    {"\"two words\" x", script::Variable::STRING, 11, "two words"},
	    {"\"\"", script::Variable::STRING, 2, ""},
	    {"(1, 2)", script::Variable::VEC2, 5, nullptr},
	    {"( 1 ,2.5 , -3 )", script::Variable::VEC3, 14, nullptr},
	    {"\"open", script::Variable::NONE, 0, nullptr},
	    {"(1)", script::Variable::NONE, 0, nullptr},
	    {"(1,2,3,4)", script::Variable::NONE, 0, nullptr},
	    {"(1,2,3,4,5)", script::Variable::NONE, 0, nullptr},
	    {"(1, a)", script::Variable::NONE, 0, nullptr},
	    {"(1, 2", script::Variable::NONE, 0, nullptr},
	    {"(1 2)", script::Variable::NONE, 0, nullptr},
	    {"-", script::Variable::NONE, 0, nullptr},
	    {"#1", script::Variable::NONE, 0, nullptr},
	    {"", script::Variable::NONE, 0, nullptr},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.text);
		int length = -1;
		const script::Variable v = console.parseValue(c.text, &length);
		EXPECT_EQ(v.getType(), c.type);
		if(c.type == script::Variable::NONE) continue;
		EXPECT_EQ(length, c.length);
		if(c.printed) {
			EXPECT_STREQ(v.toString().c_str(), c.printed);
		}
	}
	EXPECT_EQ(console.parseValue("(1, 2)", nullptr).getVec2().y, 2.0f);
	EXPECT_EQ(console.parseValue("( 1 ,2.5 , -3 )", nullptr).getVec3().z, -3.0f);
}

TEST_F(ConsoleTest, CommandMessages) {
	float speed = 1.5f;
	script::Variable& vars = console.getVariables();
	vars["speed"].bind(&speed);
	vars.set("a.b1", 1);
	vars.set("a.b2", 2);
	vars["ro"] = script::Variable(5);
	vars["ro"].setReadOnly();
	vars["list"] = script::Variable(9); // the command word wins over a variable of that name

	struct Case {
		const char* line;
		Lines log;
	} cases[] = {
	    {"3 = 4", {"Invalid command"}},
	    {"\"x\" = 1", {"Invalid command"}},
	    {"", {"Invalid command"}},
	    {"   ", {"Invalid command"}},
	    {"true", {"Invalid command"}},
	    {"(1, 2)", {"Invalid command"}},
	    {"a[0]", {"FIXME: Array inspection is broken"}},
	    {"a [0] = 1", {"FIXME: Array inspection is broken"}},
	    {"  speed", {"speed = 1.5"}},
	    {"a.b2", {"a.b2 = 2"}},
	    {"missing", {"missing does not exist"}},
	    {"a.missing", {"a.missing does not exist"}},
	    {"x = (1)", {"Invalid value (1)"}},
	    {"x =   \"no end", {"Invalid value \"no end"}},
	    {"x =", {"Invalid value "}},
	    {"x = #", {"Invalid value #"}},
	    {"ro = 1", {"ro cannot be changed"}},
	    {"speed.x = 1", {"Invalid variable: speed.x"}},
	    {"speed junk", {}},
	    {"speed == 3", {"Invalid value = 3"}},
	    {"n = nothere", {"nothere does not exist"}},
	    {"s = \"two words\"", {"Set s to two words"}},
	    {"b=true", {"Set b to true"}},
	    {"d = -0.25", {"Set d to -0.25"}},
	    {"v = (1, 2, 3)", {"Set v to (1, 2, 3)"}},
	    {"deep.new.path = 4", {"Set deep.new.path to 4"}},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.line);
		EXPECT_EQ(run(c.line), c.log);
	}
	EXPECT_EQ(speed, 1.5f);
	EXPECT_TRUE(vars.getPath("x").isNull()) << "a refused value creates nothing";
	EXPECT_TRUE(vars.hasChild("n")) << "the target is created before the source is looked up";
	EXPECT_TRUE(vars.getChild("n").isNull());
	EXPECT_STREQ(vars.getChild("s").getString(), "two words");
	EXPECT_TRUE(vars.getChild("b").getBool());
	EXPECT_EQ(vars.getChild("d").getType(), (unsigned)script::Variable::DOUBLE);
	EXPECT_EQ(vars.getChild("v").getVec3().y, 2.0f);
	EXPECT_EQ(vars.getPath("deep.new.path").getInt(), 4);
	EXPECT_EQ(vars.getChild("ro").getInt(), 5);
}

TEST_F(ConsoleTest, SettingABoundFloatConvertsOrRefuses) {
	float speed = 1.0f;
	console.getVariables()["speed"].bind(&speed);
	EXPECT_EQ(run("speed = 2"), Lines({"Set speed to 2"}));
	EXPECT_EQ(speed, 2.0f);
	EXPECT_EQ(run("speed = 0.5"), Lines({"Set speed to 0.5"}));
	EXPECT_EQ(speed, 0.5f);
	const Lines refused = run("speed = (1, 2)");
	ASSERT_EQ(refused.size(), 2u);
	EXPECT_EQ(refused[0], "Unsupported type conversion");
	EXPECT_EQ(refused[1].rfind("Set speed to ", 0), 0u);
	EXPECT_EQ(speed, 0.5f);
	EXPECT_EQ(run("speed = \"fast\"").front(), "Unsupported type conversion");
	EXPECT_EQ(speed, 0.5f);
}

TEST_F(ConsoleTest, SettingFromAnotherVariableSharesObjectsAndCopiesScalars) {
	script::Variable& vars = console.getVariables();
	vars.set("a.b1", 1);
	vars.set("num", 7);
	EXPECT_EQ(run("c = a"), Lines({"Set c to {", "  b1 = 1", "}"}));
	EXPECT_EQ(run("m = num"), Lines({"Set m to 7"}));
	vars.set("a.b1", 3);
	EXPECT_EQ(vars.getPath("c.b1").getInt(), 3) << "objects are shared";
	vars.set("num", 8);
	EXPECT_EQ(vars.getChild("m").getInt(), 7) << "scalars are copied";

	// The source lies inside the object being replaced
	vars.set("t.inner.x", 5);
	EXPECT_EQ(run("t = t.inner"), Lines({"Set t to {", "  x = 5", "}"}));
	EXPECT_EQ(vars.getPath("t.x").getInt(), 5);

	// Loops are refused, also through a shared alias
	EXPECT_EQ(run("a.self = a"), Lines({"Cannot set a.self to a: it would contain itself"}));
	EXPECT_EQ(run("a.loop = c"), Lines({"Cannot set a.loop to c: it would contain itself"}));
	EXPECT_EQ(run("a = a"), Lines({"Set a to {", "  b1 = 3", "  loop = null", "  self = null", "}"}));
}

TEST_F(ConsoleTest, SettingNotifiesTheTarget) {
	struct Counter {
		int calls = 0;
		void changed(script::Variable*) { ++calls; }
	} counter;
	script::Variable& vars = console.getVariables();
	vars.set("watched", 1);
	vars["watched"].setChangeHandler(delegateTo<void(script::Variable*)>(&counter, &Counter::changed));
	run("watched = 2");
	run("watched = missing");
	run("watched = (1)");
	EXPECT_EQ(counter.calls, 1);
}

TEST_F(ConsoleTest, ListPrintsTheTopLevel) {
	script::Variable& vars = console.getVariables();
	vars.set("a.b", 1);
	vars.set("n", 2);
	const Lines lines = run("ls");
	ASSERT_GE(lines.size(), 3u);
	EXPECT_EQ(lines.front(), "{");
	EXPECT_EQ(lines.back(), "}");
	std::string all;
	for(const std::string& l : lines) all += l + "\n";
	EXPECT_NE(all.find("n"), std::string::npos);
	EXPECT_NE(all.find("a"), std::string::npos);
	EXPECT_EQ(run("list"), lines);
}

TEST_F(ConsoleTest, RegisteredCommandsReceiveTheRestOfTheLine) {
	struct Handler {
		std::string got;
		int calls = 0;
		void run(const char* text) {
			got = text;
			++calls;
		}
	} handler;
	console.addCommand("go", delegateTo<void(const char*)>(&handler, &Handler::run));
	console.getVariables().set("go", 1);
	run("go  north  fast");
	EXPECT_EQ(handler.got, "north  fast");
	run("go");
	EXPECT_EQ(handler.got, "");
	EXPECT_EQ(handler.calls, 2);
	console.addCommand("", delegateTo<void(const char*)>(&handler, &Handler::run));
	EXPECT_EQ(newLines().size(), 1u) << "a nameless command is refused with a message";
}

TEST_F(ConsoleTest, Completion) {
	script::Variable& vars = console.getVariables();
	vars.set("speed", 1);
	vars.set("a.b1", 1);
	vars.set("a.b2", 2);
	vars.set("o.inner", 3);
	vars.set("sound", 1);
	vars["arr"].makeArray();
	struct Case {
		const char* line;
		const char* result;
	} cases[] = {
	    {"sp", "speed"},
	    {"l", "list"},
	    {"h", "help"},
	    {"a.", "a.b"},
	    {"x = sp", "x = speed"},
	    {"s", "s"},
	    {"a.b", "a.b"},
	    {"a.b1", "a.b1"},
	    {"zz", "zz"},
	    {"", ""},
	    {"missing.x", "missing.x"},
	    {"arr.", "arr."},
	    {"speed ", "speed "},
	    {"o.i", "o.inner"},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.line);
		char line[Console::LINE_SIZE];
		snprintf(line, sizeof(line), "%s", c.line);
		const int added = console.complete(line);
		EXPECT_STREQ(line, c.result);
		EXPECT_EQ(added, (int)(strlen(c.result) - strlen(c.line)));
	}

	// The line never grows past 255 characters
	char line[Console::LINE_SIZE];
	memset(line, 'x', 251);
	strcpy(line + 251, " sp");
	EXPECT_EQ(console.complete(line), 1);
	EXPECT_EQ(strlen(line), 255u);
	EXPECT_STREQ(line + 252, "spe");
}

TEST_F(ConsoleTest, SlidingAndToggling) {
	// Opening from closed: the key's character is not inserted
	console.update(true, 0, '`');
	EXPECT_EQ(console.getDirection(), 1);
	EXPECT_EQ(console.getShownHeight(), 0);
	EXPECT_STREQ(console.getLine(), "");
	console.update(false, 0, 0);
	EXPECT_EQ(console.getShownHeight(), 24);
	EXPECT_TRUE(console.isVisible());
	// A second press while sliding down reverses at once
	console.update(true, 0, '`');
	EXPECT_EQ(console.getDirection(), -1);
	EXPECT_EQ(console.getShownHeight(), 48);
	console.update(false, 0, 'q');
	console.update(false, 0, 'q');
	EXPECT_EQ(console.getShownHeight(), 0);
	EXPECT_FALSE(console.isVisible());
	console.update(false, 0, 'q');
	EXPECT_EQ(console.getShownHeight(), 0);
	EXPECT_EQ(console.getDirection(), 0);
	EXPECT_STREQ(console.getLine(), "") << "keys do not reach a closing console";

	int steps = 0;
	console.update(true, 0, 0);
	while(console.getDirection() != 0 && steps < 100) {
		console.update(false, 0, 0);
		++steps;
	}
	EXPECT_EQ(steps, 17);
	EXPECT_EQ(console.getShownHeight(), 400);

	// Reversing a closing console opens it and the key goes to the line in the same step
	console.update(true, 0, 0);
	EXPECT_EQ(console.getDirection(), -1);
	console.update(true, 0, '`');
	EXPECT_EQ(console.getDirection(), 1);
	EXPECT_STREQ(console.getLine(), "`");
}

TEST_F(ConsoleTest, EditingKeys) {
	open();
	struct Case {
		const char* line;
		int cursor; // moved there with Home and Right
		int key;
		int character;
		const char* result;
		int resultCursor;
	} cases[] = {
	    {"abc", 0, BACKSPACE, 0, "abc", 0}, {"abc", 2, BACKSPACE, 0, "ac", 1}, {"abc", 3, BACKSPACE, 0, "ab", 2},
	    {"abc", 0, DELETE, 0, "bc", 0},     {"abc", 3, DELETE, 0, "abc", 3},   {"abc", 1, 0, 'X', "aXbc", 2},
	    {"abc", 3, 0, '~', "abc~", 4},      {"abc", 1, 0, 31, "abc", 1},       {"abc", 1, 0, 200, "abc", 1},
	    {"abc", 1, HOME, 0, "abc", 0},      {"abc", 1, END, 0, "abc", 3},      {"abc", 0, LEFT, 0, "abc", 0},
	    {"abc", 3, RIGHT, 0, "abc", 3},     {"abc", 1, RIGHT, 'r', "abc", 2},  {"", 0, BACKSPACE, 0, "", 0},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(std::string(c.line) + " key " + std::to_string(c.key) + " char " + std::to_string(c.character));
		key(END);
		while(console.getCursor() > 0) key(BACKSPACE);
		type(c.line);
		key(HOME);
		for(int i = 0; i < c.cursor; ++i) key(RIGHT);
		ASSERT_EQ(console.getCursor(), c.cursor);
		key(c.key, c.character);
		EXPECT_STREQ(console.getLine(), c.result);
		EXPECT_EQ(console.getCursor(), c.resultCursor);
	}
}

TEST_F(ConsoleTest, LineHoldsAtMost255Characters) {
	open();
	for(int i = 0; i < 300; ++i) key(0, 'a' + i % 26);
	EXPECT_EQ(strlen(console.getLine()), 255u);
	EXPECT_EQ(console.getCursor(), 255);
	key(BACKSPACE);
	key(0, 'z');
	key(0, 'z');
	EXPECT_EQ(strlen(console.getLine()), 255u);
	EXPECT_EQ(console.getLine()[254], 'z');
}

TEST_F(ConsoleTest, EnterRunsTheLineAndKeepsHistory) {
	open();
	newLines();
	key(ENTER);
	EXPECT_EQ(console.getHistory().size(), 0u) << "an empty line is not run";
	EXPECT_TRUE(newLines().empty());

	const char* entered[] = {"one", "two", "two", "three"};
	for(const char* line : entered) {
		type(line);
		key(ENTER);
		EXPECT_STREQ(console.getLine(), "");
		EXPECT_EQ(console.getCursor(), 0);
	}
	EXPECT_EQ(newLines(),
	          Lines({"one does not exist", "two does not exist", "two does not exist", "three does not exist"}));
	ASSERT_EQ(console.getHistory().size(), 3u) << "a repeated line is stored once";

	const char* walk[] = {"three", "two", "one", "one"};
	for(const char* expected : walk) {
		key(UP);
		EXPECT_STREQ(console.getLine(), expected);
		EXPECT_EQ(console.getCursor(), (int)strlen(expected));
	}
	key(DOWN);
	EXPECT_STREQ(console.getLine(), "two");
	key(DOWN);
	EXPECT_STREQ(console.getLine(), "three");
	key(DOWN);
	EXPECT_STREQ(console.getLine(), "");
	EXPECT_EQ(console.getCursor(), 0);
	key(DOWN);
	EXPECT_STREQ(console.getLine(), "");

	// A history entry edited and entered is a new entry; the history ring keeps 12
	key(UP);
	key(0, '!');
	key(ENTER);
	EXPECT_STREQ(console.getHistory().get(0).c_str(), "three!");
	for(int i = 0; i < 20; ++i) {
		type(std::to_string(i).insert(0, "v").c_str());
		key(ENTER);
	}
	EXPECT_EQ(console.getHistory().size(), 12u);
	EXPECT_STREQ(console.getHistory().get(0).c_str(), "v19");
	EXPECT_STREQ(console.getHistory().get(11).c_str(), "v8");
}

TEST(ConsoleRing, AddOutputSplitsLinesAndTheRingKeepsTheNewest) {
	Console console(nullptr, Point(100, 100), 32);
	console.drainOutput();
	char text[] = "first\n\nthird\nno newline";
	console.addOutput(text);
	const Console::StringRing& out = console.getOutput();
	EXPECT_STREQ(out.get(0).c_str(), "no newline");
	EXPECT_STREQ(out.get(1).c_str(), "third");
	EXPECT_STREQ(out.get(2).c_str(), "");
	EXPECT_STREQ(out.get(3).c_str(), "first");
	EXPECT_STREQ(out.get(1000).c_str(), "");

	for(int i = 0; i < 40; ++i) printf("line %d\n", i);
	// Without a game there is no input: the step only drains and slides
	console.update();
	EXPECT_FALSE(console.isVisible());
	EXPECT_EQ(out.size(), 32u);
	for(unsigned i = 0; i < 32; ++i) EXPECT_EQ(std::string(out.get(i).c_str()), "line " + std::to_string(39 - i));
	EXPECT_STREQ(out.get(32).c_str(), "");

	Console::StringRing small(2);
	small.push("a");
	script::String shared("b");
	small.push(shared);
	small.push("c");
	EXPECT_EQ(small.size(), 2u);
	EXPECT_STREQ(small.get(0).c_str(), "c");
	EXPECT_STREQ(small.get(1).c_str(), "b");
	EXPECT_EQ(shared.useCount(), 2) << "the ring shares the text";
}

TEST(ConsoleCapture, OverflowKeepsTheNewestIntactLines) {
	Console console(nullptr, Point(100, 100), 32);
	console.drainOutput();
	// More than the buffer holds between two drains: the surplus goes to the real output
	for(int i = 0; i < 1000; ++i) printf("line %04d\n", i);
	console.drainOutput();
	const Console::StringRing& out = console.getOutput();
	ASSERT_EQ(out.size(), 32u);
	for(unsigned i = 0; i < 32; ++i) {
		char expected[16];
		snprintf(expected, sizeof(expected), "line %04u", 999 - i);
		EXPECT_STREQ(out.get(i).c_str(), expected);
	}
	// Once drained the buffer reads as empty
	console.drainOutput();
	EXPECT_STREQ(out.get(0).c_str(), "line 0999");
}

TEST(ConsoleCapture, OtherThreadsOutputArrivesWholeAndInOrder) {
	Console console(nullptr, Point(100, 100), 256);
	console.drainOutput();
	std::thread writer([] {
		for(int i = 0; i < 200; ++i) printf("thread %d\n", i);
	});
	for(int i = 0; i < 50; ++i) console.drainOutput();
	writer.join();
	console.drainOutput();
	const Console::StringRing& out = console.getOutput();
	std::vector<std::string> received;
	for(unsigned i = 0; i < out.size(); ++i) {
		const std::string text = out.get(i).c_str();
		if(text.rfind("thread ", 0) == 0) received.insert(received.begin(), text);
	}
	ASSERT_EQ(received.size(), 200u);
	for(int i = 0; i < 200; ++i) EXPECT_EQ(received[i], "thread " + std::to_string(i));
}

TEST(ConsoleCapture, RefusedRealOutputIsShownOnce) {
	// The real output refuses every byte: the console still shows each line once
	fflush(stdout);
	const int saved = dup(1);
	const int full = open("/dev/full", O_WRONLY);
	ASSERT_GE(full, 0);
	dup2(full, 1);
	{
		Console console(nullptr, Point(100, 100), 8);
		printf("cannot be written\n");
		console.drainOutput();
		console.drainOutput();
		printf("next\n");
		console.drainOutput();
		const Console::StringRing& out = console.getOutput();
		EXPECT_STREQ(out.get(0).c_str(), "next");
		EXPECT_STREQ(out.get(1).c_str(), "cannot be written");
		EXPECT_STREQ(out.get(2).c_str(), "Buffer initialised");
		EXPECT_STREQ(out.get(3).c_str(), "");
	}
	fflush(stdout);
	dup2(saved, 1);
	close(saved);
	close(full);
	clearerr(stdout);
}

TEST(ConsoleCapture, ColourSequencesAreLeftOutEvenWhenADrainCutsThem) {
	Console console(nullptr, Point(100, 100), 8);
	console.drainOutput();
	logPrint("Error: red\n");
	logPrint("Warning: yellow\n");
	logPrint("[blue]\n");
	printf("plain");
	fflush(stdout);
	console.drainOutput();
	// A sequence split across two steps
	printf("\x1b[1;");
	fflush(stdout);
	console.drainOutput();
	printf("31mafter the cut\x1b[0m\n");
	console.drainOutput();
	const Console::StringRing& out = console.getOutput();
	const char* expected[] = {"after the cut", "plain", "[blue]", "Warning: yellow", "Error: red"};
	for(unsigned i = 0; i < 5; ++i) EXPECT_STREQ(out.get(i).c_str(), expected[i]) << i;
}

TEST(ConsoleCapture, OutOfRangeIntegersAreRefused) {
	Console console(nullptr, Point(100, 100), 8);
	int bound = 7;
	unsigned boundUnsigned = 7;
	console.getVariables().createPath("i").bind(&bound, 0);
	console.getVariables().createPath("u").bind(&boundUnsigned, 0);
	const struct {
		const char* line;
		int expected;
		unsigned expectedUnsigned;
	} cases[] = {
	    {"i = 99999999999", 7, 7},
	    {"i = -99999999999", 7, 7},
	    {"i = 1e300", 7, 7},
	    {"i = -inf", 7, 7},
	    {"i = 1.0e300", 7, 7},
	    {"i = -nan", 7, 7},
	    {"i = 2147483647", 2147483647, 7},
	    {"i = -2147483648", -2147483647 - 1, 7},
	    {"u = -1.5", -2147483647 - 1, 7},
	    {"u = 4294967296.0", -2147483647 - 1, 7},
	    {"u = 4294967295.0", -2147483647 - 1, 4294967295u},
	};
	for(const auto& c : cases) {
		console.drainOutput();
		char line[Console::LINE_SIZE];
		snprintf(line, sizeof(line), "%s", c.line);
		console.execute(line);
		console.drainOutput();
		EXPECT_EQ(bound, c.expected) << c.line;
		EXPECT_EQ(boundUnsigned, c.expectedUnsigned) << c.line;
	}
	// The refusal names the value as typed
	char line[] = "i = 1e300";
	console.execute(line);
	console.drainOutput();
	EXPECT_STREQ(console.getOutput().get(0).c_str(), "Invalid value 1e300");
}

TEST(ConsoleCapture, DestructionRestoresUnbufferedOutput) {
	{
		Console console(nullptr, Point(100, 100), 4);
		printf("pending at destruction\n");
	}
	// Nothing is left pending once the console is gone
	printf("after");
	EXPECT_EQ(__fpending(stdout), 0u);
	printf("\n");
}

} // namespace
