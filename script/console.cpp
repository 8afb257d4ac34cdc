#include "script/console.h"

#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/log.h"
#include "base/src/opengl.h"
#include "src/gui/font.h"

#include "base/src/file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// Everything any thread prints to standard output passes through a pipe. A small thread copies
// every byte on to the real output at once and keeps the newest CAPTURE_SIZE bytes, which the
// console takes once per step. Copying through and keeping happen under one lock, whichever
// thread reads the pipe, so the real output and the console see the bytes in the same order.
class OutputCapture {
public:
	static constexpr int SIZE = Console::CAPTURE_SIZE;

	OutputCapture() : m_start(0), m_length(0), m_cut(false), m_users(0) {}
	// At exit, also when a console was never destroyed: the descriptor is restored and the
	// thread joined before the C runtime flushes its streams
	~OutputCapture() {
		if(m_users > 0) {
			m_users = 1;
			release();
		}
	}

	// Starts the capture for the first user; false when it cannot run
	bool acquire();
	void release();
	// Moves the kept bytes, everything printed up to this call, into text (SIZE + 1 bytes)
	// with a NUL after them. cut tells whether older bytes were dropped before the first.
	int take(char* text, bool* cut);

private:
	// With m_lock held: reads whatever waits in the pipe; -1 once the pipe has ended
	int pump();
	void keep(const char* data, int count);
	void readLoop();

	base::OutputPipe m_pipe;
	std::mutex m_lock;
	std::thread m_reader;
	char m_ring[SIZE];
	int m_start;
	int m_length;
	bool m_cut;
	int m_users;
};

bool OutputCapture::acquire() {
	if(m_users > 0) {
		++m_users;
		return true;
	}
	if(!m_pipe.open()) return false;
	// Whole lines reach the pipe, and so the terminal, as they are printed
	setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
	m_start = m_length = 0;
	m_cut = false;
	try {
		m_reader = std::thread(&OutputCapture::readLoop, this);
	} catch(const std::system_error&) {
		fflush(stdout);
		m_pipe.restore();
		m_pipe.close();
		return false;
	}
	m_users = 1;
	return true;
}

void OutputCapture::release() {
	if(m_users == 0 || --m_users > 0) return;
	// Never print while holding the lock: a full pipe would wait for the reader, which waits
	// for the lock
	fflush(stdout);
	{
		std::lock_guard<std::mutex> guard(m_lock);
		m_pipe.restore();
	}
	setvbuf(stdout, nullptr, _IONBF, 0);
	m_pipe.wake();
	m_reader.join();
	std::lock_guard<std::mutex> guard(m_lock);
	pump();
	m_pipe.close();
}

void OutputCapture::readLoop() {
	while(m_pipe.waitForData()) {
		std::lock_guard<std::mutex> guard(m_lock);
		if(pump() < 0) return;
	}
}

int OutputCapture::pump() {
	char chunk[SIZE];
	for(;;) {
		const int count = m_pipe.readAvailable(chunk, sizeof(chunk));
		if(count <= 0) return count;
		// A real output that refuses the bytes costs the terminal's copy only
		m_pipe.writeThrough(chunk, count);
		keep(chunk, count);
	}
}

void OutputCapture::keep(const char* data, int count) {
	if(count >= SIZE) {
		m_cut = m_cut || m_length > 0 || count > SIZE;
		memcpy(m_ring, data + count - SIZE, SIZE);
		m_start = 0;
		m_length = SIZE;
		return;
	}
	const int drop = m_length + count - SIZE;
	if(drop > 0) {
		m_start = (m_start + drop) % SIZE;
		m_length -= drop;
		m_cut = true;
	}
	const int end = (m_start + m_length) % SIZE;
	const int first = count < SIZE - end ? count : SIZE - end;
	memcpy(m_ring + end, data, first);
	memcpy(m_ring, data + first, count - first);
	m_length += count;
}

int OutputCapture::take(char* text, bool* cut) {
	std::lock_guard<std::mutex> guard(m_lock);
	if(m_users > 0) pump();
	const int first = m_length < SIZE - m_start ? m_length : SIZE - m_start;
	memcpy(text, m_ring + m_start, first);
	memcpy(text + first, m_ring, m_length - first);
	const int length = m_length;
	text[length] = 0;
	*cut = m_cut;
	m_start = m_length = 0;
	m_cut = false;
	return length;
}

// Made on first use, so a console built during another file's static initialisation finds it
// ready; destroyed at exit like any static
OutputCapture& capture() {
	static OutputCapture instance;
	return instance;
}

const int SLIDE_SPEED = 24;

enum ConsoleKey {
	BACKSPACE = 63,
	TAB = 64,
	ENTER = 67,
	DELETE = 77,
	HOME = 78,
	END = 79,
	LEFT = 82,
	RIGHT = 83,
	UP = 84,
	DOWN = 85,
};

// The log colours its messages with escape sequences; the console shows plain text. A sequence
// cut by a drain carries its state into the next one.
enum EscapeState { TEXT, ESCAPE, SEQUENCE };

int stripColours(char* text, int length, int& state) {
	int out = 0;
	for(int i = 0; i < length; ++i) {
		const unsigned char c = (unsigned char)text[i];
		if(state == ESCAPE) {
			state = c == '[' ? SEQUENCE : TEXT;
			continue;
		}
		if(state == SEQUENCE) {
			if(c >= 0x20 && c <= 0x3f) continue;
			state = TEXT;
			if(c >= 0x40 && c <= 0x7e) continue;
		}
		if(c == 0x1b)
			state = ESCAPE;
		else if(c != 0)
			text[out++] = (char)c;
	}
	text[out] = 0;
	return out;
}

// A FLOAT or DOUBLE given to a bound or fixed integer must lie in its range: the conversion
// of anything else has no meaningful result
bool fitsTarget(const script::Variable& target, const script::Variable& value) {
	if(!(target.isBound() || target.isFixed())) return true;
	if(value.getType() != script::Variable::FLOAT && value.getType() != script::Variable::DOUBLE) return true;
	const double d = value.getDouble();
	if(target.getType() == script::Variable::INT) return d > -2147483649.0 && d < 2147483648.0;
	if(target.getType() == script::Variable::UINT) return d > -1.0 && d < 4294967296.0;
	return true;
}

bool isNameStart(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool isNameChar(char c) { return isalnum((unsigned char)c) || c == '_' || c == '.'; }
// True when the variable lies anywhere inside the objects and arrays below root
bool contains(const script::Variable& root, const script::Variable* variable, int depth) {
	if(depth > 64 || !(root.isObject() || root.isArray())) return false;
	for(const script::Variable::Entry& entry : root) {
		if(entry.value == variable || contains(*entry.value, variable, depth + 1)) return true;
	}
	return false;
}

const char* skipBlanks(const char* s) {
	while(*s == ' ' || *s == '\t') ++s;
	return s;
}
} // namespace

// ---------------------------------------------------------------------------------------------

Console::StringRing::StringRing(unsigned capacity)
    : m_capacity(capacity ? capacity : 1), m_head(0), m_count(0), m_items(new script::String[m_capacity]) {}

Console::StringRing::~StringRing() { delete[] m_items; }

script::String& Console::StringRing::get(unsigned i) {
	if(i >= m_count) return m_empty = script::String();
	return m_items[(m_head + m_capacity - 1 - i) % m_capacity];
}

const script::String& Console::StringRing::get(unsigned i) const {
	if(i >= m_count) return m_empty;
	return m_items[(m_head + m_capacity - 1 - i) % m_capacity];
}

void Console::StringRing::push(const script::String& text) {
	m_items[m_head] = text;
	m_head = (m_head + 1) % m_capacity;
	if(m_count < m_capacity) ++m_count;
}

// ---------------------------------------------------------------------------------------------

Console::Console(gui::Font* font, const Point& size, int lines)
    : m_output(lines > 0 ? (unsigned)lines : 1u), m_history(HISTORY_SIZE), m_font(font), m_background(0, 0, 0, 0.3f),
      m_textColour(1, 1, 1, 1), m_fontSize(16), m_lineHeight(0), m_position(0, base::Game::getHeight() - size.y),
      m_size(size), m_shownHeight(0), m_direction(0), m_cursor(0), m_historyPosition(-1), m_commands(8),
      m_capturing(false), m_escapeState(TEXT) {
	m_line[0] = 0;
	m_variables.makeObject();
	setFont(font, 16);
	m_capturing = capture().acquire();
	if(!m_capturing) logPrint("Warning: Standard output cannot be captured; the console shows no log\n");
	logPrint("Buffer initialised\n");
	Delegate<void(const char*)> help;
	help.bind(this, &Console::printHelp);
	addCommand("help", help);
}

Console::~Console() {
	if(m_capturing) capture().release();
}

void Console::setFont(gui::Font* font, int size) {
	m_font = font;
	m_fontSize = size;
	if(font) m_lineHeight = font->measure("X", size).y;
}

void Console::addCommand(const char* name, const Delegate<void(const char*)>& handler) {
	if(!name || !name[0]) {
		logPrint("Console command without a name ignored\n");
		return;
	}
	m_commands.set(name, handler);
}

void Console::addOutput(char* text) {
	if(!text) return;
	const char* start = text;
	while(*start) {
		const char* end = strchr(start, '\n');
		if(!end) {
			m_output.push(script::String(start));
			return;
		}
		m_output.push(script::String(start, (int)(end - start)));
		start = end + 1;
	}
}

void Console::drainOutput() {
	// This thread's unfinished line joins the rest; other threads' text is in the pipe already
	fflush(stdout);
	if(!m_capturing) return;
	char text[CAPTURE_SIZE + 1];
	bool cut = false;
	int length = capture().take(text, &cut);
	char* start = text;
	if(cut) {
		// The oldest bytes were dropped: the first line lost its beginning and perhaps the
		// beginning of a colour sequence
		char* newline = (char*)memchr(text, '\n', length);
		if(newline && newline + 1 < text + length) {
			length -= (int)(newline + 1 - text);
			start = newline + 1;
		}
		m_escapeState = TEXT;
	}
	if(stripColours(start, length, m_escapeState) > 0) addOutput(start);
}

void Console::update() {
	const base::Input* input = base::Game::getInput();
	if(!input) {
		update(false, 0, 0);
		return;
	}
	update(input->keyPressed(TOGGLE_KEY), input->lastKey(), (unsigned char)input->lastChar());
}

void Console::update(bool togglePressed, int key, int character) {
	drainOutput();

	if(m_direction) {
		m_shownHeight += m_direction * SLIDE_SPEED;
		if(m_shownHeight < 0) {
			m_shownHeight = 0;
			m_direction = 0;
		} else if(m_shownHeight > m_size.y) {
			m_shownHeight = m_size.y;
			m_direction = 0;
		}
	}

	if(togglePressed) {
		if(m_direction)
			m_direction = -m_direction;
		else
			m_direction = m_shownHeight == 0 ? 1 : -1;
	}

	if(m_shownHeight == 0 || m_direction < 0) return;
	handleKey(key, character);
}

void Console::setLine(const char* text) {
	strncpy(m_line, text, LINE_SIZE - 1);
	m_line[LINE_SIZE - 1] = 0;
}

void Console::handleKey(int key, int character) {
	const int length = (int)strlen(m_line);
	switch(key) {
		case BACKSPACE:
			if(m_cursor > 0) {
				--m_cursor;
				memmove(m_line + m_cursor, m_line + m_cursor + 1, length - m_cursor);
			}
			break;
		case TAB:
			m_cursor += complete(m_line);
			break;
		case ENTER:
			if(length > 0) {
				// execute may cut the line up, so the history gets the line as typed
				const script::String typed(m_line);
				char copy[LINE_SIZE];
				memcpy(copy, m_line, length + 1);
				execute(copy);
				if(m_history.size() == 0 || strcmp(m_history.get(0).c_str(), typed.c_str()) != 0) m_history.push(typed);
				m_line[0] = 0;
				m_cursor = 0;
				m_historyPosition = -1;
			}
			break;
		case DELETE:
			if(m_cursor < length) memmove(m_line + m_cursor, m_line + m_cursor + 1, length - m_cursor);
			break;
		case HOME:
			m_cursor = 0;
			break;
		case END:
			m_cursor = length;
			break;
		case LEFT:
			if(m_cursor > 0) --m_cursor;
			break;
		case RIGHT:
			if(m_cursor < length) ++m_cursor;
			break;
		case UP:
			if(m_historyPosition < (int)m_history.size() - 1) {
				++m_historyPosition;
				setLine(m_history.get(m_historyPosition).c_str());
			}
			m_cursor = (int)strlen(m_line);
			break;
		case DOWN:
			if(m_historyPosition == 0) {
				m_line[0] = 0;
				m_historyPosition = -1;
			} else if(m_historyPosition > 0) {
				--m_historyPosition;
				setLine(m_history.get(m_historyPosition).c_str());
			}
			m_cursor = (int)strlen(m_line);
			break;
		default:
			if(length <= LINE_SIZE - 2 && character >= 32 && character <= 127) {
				memmove(m_line + m_cursor + 1, m_line + m_cursor, length - m_cursor + 1);
				m_line[m_cursor] = (char)character;
				++m_cursor;
			}
			break;
	}
}

void Console::draw() const {
	if(m_shownHeight == 0) return;
	const int top = m_position.y + m_size.y;
	const int bottom = top - m_shownHeight;
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glDisable(GL_TEXTURE_2D);
	glColor4f(m_background.r, m_background.g, m_background.b, m_background.a);
	glBegin(GL_QUADS);
	glVertex2i(m_position.x, bottom);
	glVertex2i(m_position.x + m_size.x, bottom);
	glVertex2i(m_position.x + m_size.x, top);
	glVertex2i(m_position.x, top);
	glEnd();
	glColor4f(m_textColour.r, m_textColour.g, m_textColour.b, m_textColour.a);
	if(!m_font) {
		GL_CHECK_ERROR();
		return;
	}

	if(m_line[0]) {
		const int caret =
		    m_position.x + m_font->measure("] ", m_fontSize).x + m_font->measure(m_line, m_fontSize, m_cursor).x;
		glBegin(GL_LINES);
		glVertex2i(caret, bottom + 2);
		glVertex2i(caret, bottom + m_lineHeight - 2);
		glEnd();
	}

	// Font coordinates grow downward: flipped, a text's top at -y sits at window height y
	glScalef(1, -1, 1);
	glTranslatef(0, (float)-m_lineHeight, 0);
	glDisable(GL_CULL_FACE);
	glEnable(GL_TEXTURE_2D);
	m_font->printf(m_position.x, -bottom, m_fontSize, "] %s", m_line);
	int y = bottom + m_lineHeight;
	for(unsigned i = 0; i < m_output.size() && y < top; ++i, y += m_lineHeight) {
		const script::String& text = m_output.get(i);
		if(!text.empty()) m_font->print(m_position.x, -y, m_fontSize, text.c_str());
	}
	glEnable(GL_CULL_FACE);
	glLoadIdentity();
	GL_CHECK_ERROR();
}

// ---------------------------------------------------------------------------------------------

int Console::extendCompletion(char* word, const char* candidate, int typed, bool* first) {
	if(!candidate || strncmp(candidate, word, typed) != 0) return (int)strlen(word);
	if(*first) {
		strncpy(word, candidate, LINE_SIZE - 1);
		word[LINE_SIZE - 1] = 0;
		*first = false;
	} else {
		int i = typed;
		while(word[i] && word[i] == candidate[i]) ++i;
		word[i] = 0;
	}
	return (int)strlen(word);
}

int Console::complete(char* line) {
	const int length = (int)strlen(line);
	if(length == 0) return 0;
	int start = length;
	while(start > 0 && isNameChar(line[start - 1])) --start;
	const char* word = line + start;
	const char* dot = strrchr(word, '.');

	char prefix[LINE_SIZE];
	strncpy(prefix, dot ? dot + 1 : word, LINE_SIZE - 1);
	prefix[LINE_SIZE - 1] = 0;
	const int typed = (int)strlen(prefix);
	bool first = true;
	int result = typed;

	if(dot) {
		const script::String path(word, (int)(dot - word));
		const script::Variable& parent = m_variables.getPath(path.c_str());
		if(parent.isObject()) {
			for(const script::Variable::Entry& entry : parent)
				result = extendCompletion(prefix, entry.name, typed, &first);
		}
	} else {
		result = extendCompletion(prefix, "list", typed, &first);
		for(auto it = m_commands.begin(); it != m_commands.end(); ++it)
			result = extendCompletion(prefix, it->key, typed, &first);
		for(const script::Variable::Entry& entry : m_variables)
			result = extendCompletion(prefix, entry.name, typed, &first);
	}
	if(first || result <= typed) return 0;

	int added = result - typed;
	if(length + added > LINE_SIZE - 1) added = LINE_SIZE - 1 - length;
	if(added <= 0) return 0;
	memcpy(line + length, prefix + typed, added);
	line[length + added] = 0;
	return added;
}

script::Variable Console::parseValue(const char* text, int* length) {
	int dummy = 0;
	if(!length) length = &dummy;
	*length = 0;
	if(!text) return script::Variable();
	if(strcmp(text, "true") == 0 || strcmp(text, "false") == 0) {
		*length = text[0] == 't' ? 4 : 5;
		return script::Variable(text[0] == 't');
	}
	const char c = text[0];
	if(isNameStart(c)) {
		int n = 0;
		while(isNameChar(text[n])) ++n;
		*length = n;
		return script::Variable(script::String(text, n));
	}
	if(c == '-' || isdigit((unsigned char)c)) {
		char* end = nullptr;
		const double value = strtod(text, &end);
		const int n = (int)(end - text);
		// A lone minus sign reads nothing: no number
		if(n == 0) return script::Variable();
		*length = n;
		if(memchr(text, '.', n)) return script::Variable(value);
		// Out of range, infinite or not a number: no integer to give
		if(!(value > -2147483649.0 && value < 2147483648.0)) return script::Variable();
		return script::Variable((int)value);
	}
	if(c == '"') {
		const char* close = strchr(text + 1, '"');
		if(!close) return script::Variable();
		*length = (int)(close - text) + 1;
		return script::Variable(script::String(text + 1, (int)(close - text - 1)));
	}
	if(c == '(') {
		float values[4];
		int count = 0;
		const char* s = text + 1;
		for(;;) {
			s = skipBlanks(s);
			if(count == 4) return script::Variable();
			int n = 0;
			const script::Variable component = parseValue(s, &n);
			if(!component.isNumber()) return script::Variable();
			values[count++] = component.getFloat();
			s = skipBlanks(s + n);
			if(*s == ',') {
				++s;
				continue;
			}
			if(*s == ')') break;
			return script::Variable();
		}
		*length = (int)(s - text);
		if(count == 2) return script::Variable(vec2(values[0], values[1]));
		if(count == 3) return script::Variable(vec3(values[0], values[1], values[2]));
		return script::Variable();
	}
	return script::Variable();
}

bool Console::execute(char* line) {
	if(!line) return false;
	const char* s = skipBlanks(line);
	int length = 0;
	const script::Variable first = parseValue(s, &length);
	if(!isNameStart(s[0]) || !first.isString()) {
		logPrint("Invalid command\n");
		return false;
	}
	const script::String word = first.getString();
	const char* rest = skipBlanks(s + length);
	const char c = *rest;

	if(c == '[') {
		logPrint("FIXME: Array inspection is broken\n");
		return false;
	}
	if(word == "list" || word == "ls") {
		logPrint("%s\n", m_variables.toString().c_str());
		return true;
	}
	if(m_commands.contains(word.c_str())) {
		const Delegate<void(const char*)>& handler = m_commands[word.c_str()];
		if(handler) handler(rest);
		return true;
	}
	if(c == 0) {
		const script::Variable& found = m_variables.getPath(word.c_str());
		if(found.isValid())
			logPrint("%s = %s\n", word.c_str(), found.toString().c_str());
		else
			logPrint("%s does not exist\n", word.c_str());
		return found.isValid();
	}
	if(c != '=') return false;

	const char* valueText = skipBlanks(rest + 1);
	const script::Variable value = parseValue(valueText, &length);
	if(value.isNull()) {
		logPrint("Invalid value %s\n", valueText);
		return false;
	}
	script::Variable& target = m_variables.createPath(word.c_str());
	if(!target.isValid()) {
		logPrint("Invalid variable: %s\n", word.c_str());
		return false;
	}
	if(target.isReadOnly()) {
		logPrint("%s cannot be changed\n", word.c_str());
		return false;
	}
	if(value.isString() && valueText[0] != '"') {
		const char* name = value.getString();
		const script::Variable& found = m_variables.getPath(name);
		if(!found.isValid()) {
			logPrint("%s does not exist\n", name);
			return false;
		}
		// A tree that held its own container would never be freed and would print forever
		if(contains(found, &target, 0)) {
			logPrint("Cannot set %s to %s: it would contain itself\n", word.c_str(), name);
			return false;
		}
		if(!fitsTarget(target, found)) {
			logPrint("Invalid value %s\n", valueText);
			return false;
		}
		// A copy first: the source may live inside the tree the assignment replaces
		const script::Variable source = found;
		target = source;
		logPrint("Set %s to %s\n", word.c_str(), source.toString().c_str());
	} else {
		if(!fitsTarget(target, value)) {
			logPrint("Invalid value %s\n", valueText);
			return false;
		}
		target = value;
		logPrint("Set %s to %s\n", word.c_str(), value.toString().c_str());
	}
	target.notifyChanged();
	return true;
}

void Console::printHelp(const char*) { logPrint("Commands: ls, list, help\n"); }
