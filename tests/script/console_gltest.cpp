#include "script/console.h"

#include "base/src/framebuffer.h"
#include "base/src/opengl.h"
#include "src/gui/font.h"
#include "base/src/log.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int SIZE = 256;
const int HEIGHT = 128;

// Without a game window the console's top edge is y = 0; the projection shows y from -SIZE to
// 0, so the console hangs from the top of the target.
class ConsoleGL : public testing::Test {
protected:
	void SetUp() override {
		if(!testing_gl::hasContext()) return;
		target = new base::FrameBuffer(SIZE, SIZE, base::FrameBuffer::COLOUR);
		target->bind();
		glMatrixMode(GL_PROJECTION);
		glPushMatrix();
		glLoadIdentity();
		glOrtho(0, SIZE, -SIZE, 0, -1, 1);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glDisable(GL_DEPTH_TEST);
	}
	void TearDown() override {
		if(!target) return;
		glMatrixMode(GL_PROJECTION);
		glPopMatrix();
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glEnable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		base::FrameBuffer::screen.bind();
		delete target;
	}
	static void open(Console& console) {
		console.update(true, 0, 0);
		for(int i = 0; i < 10; ++i) console.update(false, 0, 0);
	}
	// Pixels brighter than the given level in the rows [y0, y1) from the bottom
	static int lit(int y0, int y1, int level) {
		int count = 0;
		for(int y = y0; y < y1 && y < SIZE; ++y) {
			for(int x = 0; x < SIZE; x += 2) {
				unsigned char p[4];
				testing_gl::readPixel(x, y, p);
				count += p[0] > level;
			}
		}
		return count;
	}

	base::FrameBuffer* target = nullptr;
};

TEST_F(ConsoleGL, BackgroundHangsFromTheTopEdge) {
	GL_TEST_REQUIRE_CONTEXT();
	Console console(nullptr, Point(SIZE, HEIGHT), 8);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	console.draw();
	unsigned char p[4];
	testing_gl::readPixel(100, SIZE - 10, p);
	EXPECT_EQ(p[0], 255) << "a closed console draws nothing";

	// Half open: 48 pixels shown below the top edge, darkened by black at 0.3 alpha
	console.update(true, 0, 0);
	console.update(false, 0, 0);
	console.update(false, 0, 0);
	ASSERT_EQ(console.getShownHeight(), 48);
	glClear(GL_COLOR_BUFFER_BIT);
	console.draw();
	const struct {
		int y;
		int low, high;
	} cases[] = {{SIZE - 1, 170, 186}, {SIZE - 47, 170, 186}, {SIZE - 50, 255, 255}, {10, 255, 255}};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.y);
		testing_gl::readPixel(100, c.y, p);
		EXPECT_GE(p[0], c.low);
		EXPECT_LE(p[0], c.high);
	}
	EXPECT_FALSE(GL_CHECK_ERROR());
}

TEST_F(ConsoleGL, PromptAndOutputLinesStackUpwardFromTheBottomEdge) {
	GL_TEST_REQUIRE_CONTEXT();
	gui::Font font("helvetica", 24);
	Console console(&font, Point(SIZE, HEIGHT), 8);
	open(console);
	ASSERT_EQ(console.getShownHeight(), HEIGHT);
	char text[] = "HHHHHHHH\n";
	console.addOutput(text); // above it the newest drained line, "Buffer initialised"
	const int line = font.measure("X", 16).y;
	ASSERT_GT(line, 4);

	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	console.draw();
	const int bottom = SIZE - HEIGHT;
	EXPECT_GT(lit(bottom, bottom + line, 100), 0) << "prompt";
	EXPECT_GT(lit(bottom + line, bottom + 2 * line, 100), 0) << "newest line";
	EXPECT_GT(lit(bottom + 2 * line, bottom + 3 * line, 100), 0) << "older line";
	EXPECT_EQ(lit(bottom + 3 * line + 2, SIZE, 100), 0) << "no more lines";
	EXPECT_EQ(lit(0, bottom - 2, 100), 0) << "nothing below the console";
	EXPECT_FALSE(GL_CHECK_ERROR());
}

std::vector<std::string> splitLines(const std::string& text) {
	std::vector<std::string> lines;
	std::istringstream in(text);
	for(std::string line; std::getline(in, line);) lines.push_back(line);
	return lines;
}

std::string withoutColours(const std::string& text) {
	std::string out;
	for(size_t i = 0; i < text.size(); ++i) {
		if(text[i] == '\x1b') {
			while(i < text.size() && text[i] != 'm') ++i;
			continue;
		}
		out += text[i];
	}
	return out;
}

// Two threads print while the main thread logs in colour and a GL check flushes standard output
// in between. The terminal, here a file standing in for it, gets every byte, colours included;
// the console gets every line once, in the terminal's order, without colours.
TEST(ConsoleCaptureGL, EveryThreadsLinesReachBothTheConsoleAndTheTerminal) {
	GL_TEST_REQUIRE_CONTEXT();
	const std::string terminalPath = testing_paths::scratch("console") + "/terminal.txt";
	fflush(stdout);
	const int saved = dup(1);
	const int terminal = open(terminalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(terminal, 0);
	dup2(terminal, 1);

	const int COUNT = 60;
	std::vector<std::string> consoleLines;
	{
		Console console(nullptr, Point(100, 100), 4 * COUNT + 8);
		auto writer = [](char name) {
			for(int i = 0; i < COUNT; ++i) printf("thread %c line %d\n", name, i);
		};
		std::thread a(writer, 'a');
		std::thread b(writer, 'b');
		for(int i = 0; i < COUNT; ++i) {
			logPrint(i % 2 ? "Warning: log line %d\n" : "Error: log line %d\n", i);
			EXPECT_FALSE(GL_CHECK_ERROR());
			if(i % 10 == 0) console.drainOutput();
		}
		a.join();
		b.join();
		logPrint("[last line]\n");
		console.drainOutput();
		const Console::StringRing& out = console.getOutput();
		for(unsigned i = out.size(); i-- > 0;) consoleLines.push_back(out.get(i).c_str());
	}
	fflush(stdout);
	dup2(saved, 1);
	close(saved);
	close(terminal);

	std::ifstream in(terminalPath, std::ios::binary);
	const std::string terminalText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(terminalText.find("\x1b[1;31mError: log line 0\n\x1b[0m"), std::string::npos)
	    << "the terminal keeps the colours";
	EXPECT_NE(terminalText.find("\x1b[1;34m[last line]\n\x1b[0m"), std::string::npos);

	for(const std::string& line : consoleLines) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
	const std::vector<std::string> terminalLines = splitLines(withoutColours(terminalText));
	EXPECT_EQ(consoleLines, terminalLines);

	// Every line once, and each source's lines in the order they were printed
	std::map<std::string, int> next;
	for(const std::string& line : consoleLines) {
		char source[16];
		int number = -1;
		if(sscanf(line.c_str(), "thread %15s line %d", source, &number) == 2 ||
		   sscanf(line.c_str(), "%15[^:]: log line %d", source, &number) == 2) {
			const std::string key = source[0] == 'W' || source[0] == 'E' ? "log" : source;
			EXPECT_EQ(number, next[key]) << line;
			next[key] = number + 1;
		}
	}
	EXPECT_EQ(next["a"], COUNT);
	EXPECT_EQ(next["b"], COUNT);
	EXPECT_EQ(next["log"], COUNT);
	ASSERT_FALSE(consoleLines.empty());
	EXPECT_EQ(consoleLines.front(), "Buffer initialised");
	EXPECT_EQ(consoleLines.back(), "[last line]");
}

} // namespace
