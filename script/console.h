// Drop-down developer console.
// From construction until destruction, standard output's descriptor feeds a pipe: a small
// thread copies every byte on to the real output and keeps the newest 8192 bytes, which the
// console drains once per step into its ring of output lines, so all log text of every thread
// shows up here on the main thread, without the log's colour sequences. One command line at a
// time lists, shows and sets the variables of its settings tree or runs a registered command.
// Only one console should exist at a time: they all share the capture.
#pragma once

#include "base/src/delegate.h"
#include "base/src/hashmap.h"
#include "base/src/math.h"
#include "script/string.h"
#include "script/variable.h"

namespace gui {
class Font;
}

class Console {
public:
	// Fixed ring of shared strings that keeps the newest entries
	class StringRing {
	public:
		explicit StringRing(unsigned capacity);
		~StringRing();
		StringRing(const StringRing&) = delete;
		StringRing& operator=(const StringRing&) = delete;
		// The i-th newest entry (0 = newest); the empty String at or past the count
		script::String& get(unsigned i);
		const script::String& get(unsigned i) const;
		void push(const script::String& text);
		unsigned size() const { return m_count; }

	private:
		unsigned m_capacity;
		unsigned m_head;
		unsigned m_count;
		script::String m_empty;
		script::String* m_items;
	};

	static constexpr int CAPTURE_SIZE = 8192;
	static constexpr int LINE_SIZE = 256;
	static constexpr int HISTORY_SIZE = 12;
	static constexpr int TOGGLE_KEY = 60;

	Console(gui::Font* font, const Point& size, int lines);
	~Console();
	Console(const Console&) = delete;
	Console& operator=(const Console&) = delete;

	void setFont(gui::Font* font, int size);
	void addCommand(const char* name, const Delegate<void(const char*)>& handler);
	// Pushes every '\n'-separated line of the text into the output ring
	void addOutput(char* text);

	// Once per fixed step: drains the capture, slides, and feeds the step's keys to the line
	void update();
	// The same with the step's input given: toggle pressed, last key code and character
	void update(bool togglePressed, int key, int character);
	// Moves everything printed so far, by any thread, into the output lines
	void drainOutput();
	// Once per frame, after the GUI
	void draw() const;

	// Tab completion: appends to the line, returns the number of characters added
	int complete(char* line);
	// One candidate of a completion; returns the length of the common beginning so far
	int extendCompletion(char* word, const char* candidate, int typed, bool* first);
	// One literal or name; length receives the characters read. Null when unreadable.
	script::Variable parseValue(const char* text, int* length);
	// Runs one command line; false when it was not understood
	bool execute(char* line);
	void printHelp(const char* arguments);

	void setOpen(bool open) { m_direction = open ? 1 : -1; }
	bool isVisible() const { return m_shownHeight > 0; }
	script::Variable& getVariables() { return m_variables; }

	const StringRing& getOutput() const { return m_output; }
	const StringRing& getHistory() const { return m_history; }
	const char* getLine() const { return m_line; }
	int getCursor() const { return m_cursor; }
	int getShownHeight() const { return m_shownHeight; }
	int getDirection() const { return m_direction; }

private:
	void handleKey(int key, int character);
	void setLine(const char* text);

	StringRing m_output;
	StringRing m_history;
	gui::Font* m_font;
	Colour m_background;
	Colour m_textColour;
	int m_fontSize;
	int m_lineHeight;
	Point m_position;
	Point m_size;
	int m_shownHeight;
	int m_direction;
	char m_line[LINE_SIZE];
	int m_cursor;
	int m_historyPosition;
	script::Variable m_variables;
	base::HashMap<Delegate<void(const char*)>> m_commands;
	bool m_capturing;
	int m_escapeState;
};
