// Definition scripts of realistic shape (item and tile definitions: a few hundred objects with
// nested fields, vectors, arrays and strings), compiled and run into a fresh root, against the
// same data written as a Lua 5.4 table constructor, loaded and run in one Lua state.
#include "script/script.h"
#include "script/variable.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <string>

namespace {

const int ITEMS = 200;
const int TILES = 60;

// Every %d in the pattern takes i; eight copies are passed, enough for the item pattern's seven,
// and snprintf cuts any output past 511 characters.
std::string format(const char* pattern, int i) {
	char buffer[512];
	snprintf(buffer, sizeof(buffer), pattern, i, i, i, i, i, i, i, i);
	return buffer;
}

// Builds the script text: empty items and tiles objects first, then 200 item and 60 tile
// definitions assigned by dotted path, so the script text grows in proportion to ITEMS and TILES.
std::string definitionScript() {
	std::string text = "// Item and tile definitions\nitems = {}; tiles = {};\n";
	for(int i = 0; i < ITEMS; ++i) {
		text += format("items.item_%d = {\n"
		               "  id = \"item_%d\"; icon = %d; value = %d.5; weight = 1.25; stack = 20;\n"
		               "  model = \"items/item_%d.bm\"; material = \"object.mat\";\n"
		               "  scale = (1, 1, 1); offset = (0, 0.5, -%d);\n"
		               "  tags = [\"tool\", \"metal\", \"shop\"];\n"
		               "  data = { strength = %d; speed = 1.5; sound = \"dig\"; drop = { chance = 0.25; count = 2 } }\n"
		               "};\n",
		               i);
	}
	for(int i = 0; i < TILES; ++i) {
		text += format("tiles.tile_%d = {\n"
		               "  name = \"tile_%d\"; hardness = %d; colour = (0.5, 0.25, 0.125);\n"
		               "  model = \"tiles/tile_%d.bm\"; solid = true;\n"
		               "  spawn = [{ item = \"gold\"; chance = 0.5 }, { item = \"stone\"; chance = 0.25 }]\n"
		               "};\n",
		               i);
	}
	return text;
}

// The same definitions in Lua syntax: commas for semicolons, braces for vectors and arrays. The
// chunk returns the table, so running it leaves the table as the one result.
std::string luaTable() {
	std::string text = "-- Item and tile definitions\nreturn { items = {\n";
	for(int i = 0; i < ITEMS; ++i) {
		text += format("item_%d = {\n"
		               "  id = \"item_%d\", icon = %d, value = %d.5, weight = 1.25, stack = 20,\n"
		               "  model = \"items/item_%d.bm\", material = \"object.mat\",\n"
		               "  scale = {1, 1, 1}, offset = {0, 0.5, -%d},\n"
		               "  tags = {\"tool\", \"metal\", \"shop\"},\n"
		               "  data = { strength = %d, speed = 1.5, sound = \"dig\", drop = { chance = 0.25, count = 2 } }\n"
		               "},\n",
		               i);
	}
	text += "}, tiles = {\n";
	for(int i = 0; i < TILES; ++i) {
		text += format("tile_%d = {\n"
		               "  name = \"tile_%d\", hardness = %d, colour = {0.5, 0.25, 0.125},\n"
		               "  model = \"tiles/tile_%d.bm\", solid = true,\n"
		               "  spawn = {{ item = \"gold\", chance = 0.5 }, { item = \"stone\", chance = 0.25 }}\n"
		               "},\n",
		               i);
	}
	// Closes the tiles table and the outer table; Lua accepts the trailing comma after the last
	// entry.
	return text + "} }\n";
}

void BM_ScriptDefinitions(benchmark::State& state) {
	const std::string text = definitionScript();
	// Each iteration compiles and runs into a new root, so timing covers parsing, execution and
	// building every object; reading one nested value keeps the result from being discarded.
	for(auto _ : state) {
		script::Script program;
		program.compile(text.c_str());
		script::Variable root;
		program.run(root);
		benchmark::DoNotOptimize(root.getPath("items.item_7.data.strength").getInt());
	}
	// Throughput is script bytes, iterations times text length, matching the Lua benchmarks.
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
	// The result must hold every definition
	script::Script program;
	program.compile(text.c_str());
	script::Variable root;
	program.run(root);
	if(root.getChild("items").size() != ITEMS || root.getChild("tiles").size() != TILES)
		state.SkipWithError("definitions lost");
}
BENCHMARK(BM_ScriptDefinitions);

void BM_ScriptCompileOnly(benchmark::State& state) {
	const std::string text = definitionScript();
	for(auto _ : state) {
		script::Script program;
		benchmark::DoNotOptimize(program.compile(text.c_str()));
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ScriptCompileOnly);

void BM_LuaTableConstructor(benchmark::State& state) {
	const std::string text = luaTable();
	lua_State* L = luaL_newstate();
	for(auto _ : state) {
		// Mode "t" accepts only text chunks; pcall runs the chunk with no arguments and keeps one
		// result. On either failure the error message is on top of the stack.
		if(luaL_loadbufferx(L, text.data(), text.size(), "definitions", "t") != LUA_OK ||
		   lua_pcall(L, 0, 1, 0) != LUA_OK) {
			state.SkipWithError(lua_tostring(L, -1));
			break;
		}
		// Each getfield pushes its value, so the stack holds five entries by the time strength is
		// read.
		lua_getfield(L, -1, "items");
		lua_getfield(L, -1, "item_7");
		lua_getfield(L, -1, "data");
		lua_getfield(L, -1, "strength");
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		// Emptying the stack drops the returned table and the lookups, so the stack does not grow
		// from one iteration to the next.
		lua_settop(L, 0);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
	lua_close(L);
}
BENCHMARK(BM_LuaTableConstructor);

void BM_LuaCompileOnly(benchmark::State& state) {
	const std::string text = luaTable();
	lua_State* L = luaL_newstate();
	for(auto _ : state) {
		// Only the load is timed: it pushes the compiled chunk, or an error message, which settop
		// then removes.
		benchmark::DoNotOptimize(luaL_loadbufferx(L, text.data(), text.size(), "definitions", "t"));
		lua_settop(L, 0);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
	lua_close(L);
}
BENCHMARK(BM_LuaCompileOnly);

} // namespace
