// Parsing speed of the engine's XML reader against pugixml and tinyxml2, in MB/s of input.
// Each parser reads the same text from memory into a document and frees it again, with its
// default options. The documents are shaped like the engine's data: a model file (long
// number texts), a GUI definition (many elements with many attributes) and a resource file
// (comments and small elements), plus every XML file under data/ when there are any.
// On a shared machine the load changes from second to second; compare the parsers with
//   bench_xml --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
// and read the medians.
// The counter tree_bytes is the heap that a document of each parser holds once it has read the
// text (its copy of the text included), taken from the allocator's own statistics, so the
// three are measured alike.
#include "base/src/xml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <cstdio>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string modelDocument() {
	std::string s = "<?xml version=\"1.0\"?>\n<model>\n";
	for(int m = 0; m < 4; ++m) {
		s += "\t<mesh name=\"part" + std::to_string(m) + "\" material=\"skin\" vertices=\"2000\">\n\t\t<vertices>";
		for(int i = 0; i < 6000; ++i) s += std::to_string((i * 37 % 2000) / 100.0f).substr(0, 7) + " ";
		s += "</vertices>\n\t\t<normals>";
		for(int i = 0; i < 6000; ++i) s += std::to_string((i % 3) - 1) + ".0 ";
		s += "</normals>\n\t\t<indices>";
		for(int i = 0; i < 9000; ++i) s += std::to_string(i % 2000) + " ";
		s += "</indices>\n\t</mesh>\n";
	}
	s += "\t<skeleton>\n";
	for(int b = 0; b < 60; ++b) {
		s += "\t\t<bone name=\"bone" + std::to_string(b) + "\" parent=\"" + std::to_string(b - 1) +
		     "\" position=\"0.1 0.25 0.5\" angle=\"0 0 0 1\"/>\n";
	}
	s += "\t</skeleton>\n</model>\n";
	return s;
}

std::string guiDocument() {
	std::string s = "<?xml version=\"1.0\"?>\n<gui>\n";
	for(int w = 0; w < 400; ++w) {
		s += "\t<widget class=\"Window\" name=\"window" + std::to_string(w) +
		     "\" skin=\"panel\" x=\"10\" y=\"20\" width=\"300\" height=\"200\" anchor=\"tl\">\n";
		for(int c = 0; c < 8; ++c) {
			s += "\t\t<widget class=\"Button\" name=\"button" + std::to_string(w * 8 + c) + "\" skin='button' x=\"" +
			     std::to_string(c * 30) +
			     "\" y=\"4\" width=\"28\" height=\"20\" caption=\"Press me\" colour=\"#ff8000\"/>\n";
		}
		s += "\t\t<widget class=\"Label\" name=\"label" + std::to_string(w) +
		     "\" font=\"helvetica\">Text of a label</widget>\n";
		s += "\t</widget>\n";
	}
	s += "</gui>\n";
	return s;
}

std::string resourceDocument() {
	std::string s = "<?xml version=\"1.0\"?>\n<resources>\n";
	for(int r = 0; r < 1500; ++r) {
		s += "\t<!-- resource " + std::to_string(r) + " -->\n";
		s += "\t<material name=\"m" + std::to_string(r) +
		     "\">\n\t\t<pass><shader file=\"lit.glsl\"/>"
		     "<texture name=\"diffuse\" file=\"t" +
		     std::to_string(r) + ".png\"/></pass>\n\t</material>\n";
	}
	s += "</resources>\n";
	return s;
}

size_t heapInUse() {
	const struct mallinfo2 m = mallinfo2();
	return m.uordblks + m.hblkhd;
}

void parseEngine(benchmark::State& state, const std::string& text) {
	for(auto _ : state) {
		base::XML document = base::XML::parse(text.c_str());
		benchmark::DoNotOptimize(document.getRoot().size());
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
	const size_t before = heapInUse();
	const base::XML document = base::XML::parse(text.c_str());
	state.counters["tree_bytes"] = (double)(heapInUse() - before);
}

void parsePugi(benchmark::State& state, const std::string& text) {
	for(auto _ : state) {
		pugi::xml_document document;
		const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
		benchmark::DoNotOptimize(result.status);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
	const size_t before = heapInUse();
	pugi::xml_document document;
	document.load_buffer(text.data(), text.size());
	state.counters["tree_bytes"] = (double)(heapInUse() - before);
}

void parseTiny(benchmark::State& state, const std::string& text) {
	for(auto _ : state) {
		tinyxml2::XMLDocument document;
		const tinyxml2::XMLError result = document.Parse(text.data(), text.size());
		benchmark::DoNotOptimize(result);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
	const size_t before = heapInUse();
	tinyxml2::XMLDocument document;
	document.Parse(text.data(), text.size());
	state.counters["tree_bytes"] = (double)(heapInUse() - before);
}

void registerDocument(const std::string& name, const std::string& text) {
	// The benchmarks keep their own copy of the text alive for the whole run
	static std::vector<std::string*> texts;
	texts.push_back(new std::string(text));
	const std::string& kept = *texts.back();
	benchmark::RegisterBenchmark(("Engine/" + name).c_str(), [&kept](benchmark::State& s) { parseEngine(s, kept); });
	benchmark::RegisterBenchmark(("pugixml/" + name).c_str(), [&kept](benchmark::State& s) { parsePugi(s, kept); });
	benchmark::RegisterBenchmark(("tinyxml2/" + name).c_str(), [&kept](benchmark::State& s) { parseTiny(s, kept); });
}

struct Registrar {
	Registrar() {
		// Keep freed memory in the process: otherwise every iteration pays the kernel for fresh
		// pages, which on a busy machine swamps the parsers' own differences.
		mallopt(M_MMAP_THRESHOLD, 64 << 20);
		mallopt(M_TRIM_THRESHOLD, 256 << 20);
		registerDocument("model", modelDocument());
		registerDocument("gui", guiDocument());
		registerDocument("resources", resourceDocument());
		// Data files of the game, read together as one stream of documents
		std::error_code error;
		const std::filesystem::path data = std::filesystem::path(BURROW_SOURCE_DIR) / "data";
		for(const auto& entry : std::filesystem::recursive_directory_iterator(data, error)) {
			if(entry.path().extension() != ".xml" && entry.path().extension() != ".bm" &&
			   entry.path().extension() != ".mat")
				continue;
			std::ifstream in(entry.path(), std::ios::binary);
			std::stringstream text;
			text << in.rdbuf();
			if(text.str().size() > 256) {
				registerDocument("data/" + entry.path().lexically_relative(data).string(), text.str());
			}
		}
	}
} registrar;

} // namespace
