/*
 * Tests the XML reader, writer and element tree, and the shared strings the tree keeps its texts
 * in. Most reader tests parse a text, serialise the document with toString and compare what
 * follows the declaration line, while capturing stdout to compare the warnings and errors the
 * reader prints. Attribute walk order is never hard-coded: it is compared with the order a
 * string-keyed HashMap gives for the same insertions. The lifetime tests keep RefString copies of
 * parsed values and check their reference counts after documents, elements and copies are
 * destroyed in various orders. A file test round-trips a document through a scratch directory and
 * checks the read size cap.
 */
#include "base/src/file.h"
#include "base/src/hashmap.h"
#include "base/src/xml.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Every serialised document begins with this line, even an empty one, so the expected texts below
// leave it out and the checks prefix it.
const std::string declaration = "<?xml version=\"1.0\"?>\n";

// toString hands back a buffer that is released with free here; a null result becomes the text
// "(null)", so a failed write shows up as a mismatch and no std::string is built from a null
// pointer.
std::string serialise(const base::XML& document) {
	char* text = document.toString();
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

// Parses text and returns what the document writes back, with what the reader printed.
std::string parseAndWrite(const char* text, std::string& printed) {
	// Only the parse is captured. The fflush before reading the capture makes sure messages still
	// held in the C stdio buffer are counted.
	testing::internal::CaptureStdout();
	const base::XML document = base::XML::parse(text);
	fflush(stdout);
	printed = testing::internal::GetCapturedStdout();
	return serialise(document);
}

TEST(XMLReader, ReadsTheSubsetAndWritesItBack) {
	// Among other things, the cases expect text trimmed at both ends with inner spaces kept, text
	// after a child element dropped, a repeated attribute keeping its last value, entity
	// references and quotes in values written back as read, and a later top-level element taking
	// over the root.
	const struct {
		const char* input;
		const char* written; // after the declaration line
		// The exact stdout of the reader for this input; an empty string means it printed nothing.
		const char* printed;
	} cases[] = {
	    {"", "", ""},
	    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "", ""},
	    {"<?xml version='1.0'?><!DOCTYPE thing SYSTEM 'x.dtd'>\n<a/>", "<a/>\n", ""},
	    {"<a x='1' y = \"2\"/>", "<a x=\"1\" y=\"2\"/>\n", ""},
	    {"<a>text</a>", "<a>text</a>\n", ""},
	    {"<a>\n  hello  world \t\r\n<b/></a>", "<a>\n\thello  world\n\t<b/>\n</a>\n", ""},
	    {"<a>line one\nline two</a>", "<a>line one\nline two</a>\n", ""},
	    {"<a><b/>after child</a>", "<a>\n\t<b/>\n</a>\n", ""},
	    {"<a><b></b>after close<c/></a>", "<a>\n\t<b/>\n\t<c/>\n</a>\n", ""},
	    {"<a><!-- note --><b/></a>", "<a>\n\t<!-- note -->\n\t<b/>\n</a>\n", ""},
	    {"<!-- before --><a/>", "<a/>\n", "Warning: Comment outside root element\n"},
	    {"<a v='say \"hi\"' w=\"it's\"/>", "<a v=\"say \"hi\"\" w=\"it's\"/>\n", ""},
	    {"<a v='&amp;<>'>&lt;&#65;</a>", "<a v=\"&amp;<>\">&lt;&#65;</a>\n", ""},
	    {"<a.b-c:d9_x/>", "<a.b-c:d9_x/>\n", ""},
	    {"<a x='1' x='2'/>", "<a x=\"2\"/>\n", ""},
	    {"<a a-very-long-attribute-name-that-does-not-fit-a-small-buffer-at-all='v'/>",
	     "<a a-very-long-attribute-name-that-does-not-fit-a-small-buffer-at-all=\"v\"/>\n", ""},
	    {"<a></a>ignored<b/>", "<a/>\n", ""},
	    {"<a/><b x='2'><c/></b>", "<b x=\"2\">\n\t<c/>\n</b>\n", ""},
	    // Malformed input keeps what was read so far
	    // Constructs the reader does not read end it, with a warning that names them and their line
	    {"<!doctype html><a/>", "",
	     "Warning: XML: Doctype not in capitals on line 1 is not read; the document ends there\n"},
	    {"<a>\n<b/>\n<![CDATA[x]]><c/></a>", "<a>\n\t<b/>\n</a>\n",
	     "Warning: XML: CDATA section on line 3 is not read; the document ends there\n"},
	    {"<!DOCTYPE a [\n<!ENTITY e 'x'>\n<!ENTITY f 'y'>\n]>\n<a/>", "",
	     "Warning: XML: DOCTYPE internal subset ('<!ENTITY') on line 3 is not read; the document ends there\n"},
	    {"<a x='1'>\n\n<!ELEMENT a ANY><b/></a>", "<a x=\"1\"/>\n",
	     "Warning: XML: Declaration '<!ELEMENT' on line 3 is not read; the document ends there\n"},
	    {"<a><!></a>", "<a/>\n", "Warning: XML: Declaration '<!' on line 1 is not read; the document ends there\n"},
	    {"<a><b></b ></a>", "<a>\n\t<b/>\n</a>\n", "XML: Invalid closing tag 'b '. Expected b\n"},
	    {"<a><b></c></a>", "<a>\n\t<b/>\n</a>\n", "XML: Invalid closing tag 'c'. Expected b\n"},
	    {"<long-name-1><long-name-2></long-name-2></long-name-9>", "<long-name-1>\n\t<long-name-2/>\n</long-name-1>\n",
	     "XML: Invalid closing tag 'long-name-9'. Expected long-name-1\n"},
	    {"<a><b>dropped text", "<a>\n\t<b/>\n</a>\n", ""},
	    {"<a x='1", "<a/>\n", "XML Parse Error: No end quote [1]\n"},
	    {"<a x 1/>", "<a/>\n", "XML Parse Error: Expected '=' [1/>]\n"},
	    {"<a x=1/>", "<a/>\n", "XML Parse Error: Expected \" [1/>]\n"},
	    {"<a x='1'/ >", "<a x=\"1\"/>\n", "XML Parse Error: Expected > [/ >]\n"},
	    {"<a x='1'", "<a x=\"1\"/>\n", "XML Parse Error: Expected '>' []\n"},
	    {"<a><!-- open", "<a/>\n", "XML Parse Error: Extected '-->' [ open]\n"},
	    {"<?xml", "", "XML Parse Error: Extected '>' [?xml]\n"},
	    {"<a></a", "<a/>\n", "XML Parse Error: Extected '>' [a]\n"},
	    {"<a\xc3\xa9='1'/>", "<a/>\n", "XML Parse Error: Expected '=' [\xc3\xa9='1'/>]\n"},
	};
	for(const auto& c : cases) {
		std::string printed;
		const std::string written = parseAndWrite(c.input, printed);
		EXPECT_EQ(declaration + c.written, written) << "input: " << c.input;
		EXPECT_EQ(c.printed, printed) << "input: " << c.input;

		// Reading in place, cutting the buffer, gives the same document and messages
		std::string buffer = c.input;
		// parseInPlace writes into the text it reads, so it gets a copy. std::string storage is
		// contiguous and ends in a terminator, so even the empty input gives a valid, terminated
		// buffer.
		base::XML inPlace;
		testing::internal::CaptureStdout();
		inPlace.parseInPlace(&buffer[0]);
		fflush(stdout);
		EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout()) << "in place: " << c.input;
		// The document read in place must serialise exactly as the one read by parse.
		EXPECT_EQ(declaration + c.written, serialise(inPlace)) << "in place: " << c.input;
	}
}

// The names of an element's attributes in walk order
std::vector<std::string> attributeNames(const base::XMLElement& e) {
	// Keys are copied into std::string as the iterator yields them, so the vector records the walk
	// order exactly.
	std::vector<std::string> names;
	for(base::XMLElement::attribute_iterator a = e.attributeBegin(); a != e.attributeEnd(); ++a)
		names.push_back(a->key);
	return names;
}

// The walk order of a string-keyed hash map that took the same names in the same order
std::vector<std::string> mapOrder(const std::vector<std::string>& inserted) {
	// The reference order: the expected attribute order is whatever this map yields for the same
	// names inserted in the same order.
	base::HashMap<base::RefString> map;
	for(const std::string& name : inserted) map[name.c_str()] = "v";
	std::vector<std::string> names;
	for(auto it = map.begin(); it != map.end(); ++it) names.push_back(it->key);
	return names;
}

TEST(XMLAttributes, WalkInTheSlotOrderOfAHashMapWithTheSameInsertions) {
	// Counts across the map's growth steps (8, 12, 18, 27, 40 and 60 slots), names that
	// collide on their home slot, and repeated names
	std::vector<std::vector<std::string>> sets = {
	    {"class", "name", "skin", "x", "y", "width", "height", "anchor"},
	    {"a", "i", "q", "y", "b", "j"},
	    {"k", "k2", "k", "k3", "k2"},
	    {"", "x"},
	};
	// Names are "attr" followed by i*7919 % 1000. For example, i=1 gives attr919, i=2 gives
	// attr838 and i=3 gives attr757. Because 7919 shares no factor with 1000, every i below 1000
	// gives a different name, so these sets have no repeats.
	for(int n : {1, 6, 7, 9, 10, 13, 14, 19, 20, 27, 28, 41, 45}) {
		std::vector<std::string> names;
		for(int i = 0; i < n; ++i) names.push_back("attr" + std::to_string(i * 7919 % 1000));
		sets.push_back(names);
	}
	// Each set is checked three ways: as read, as built by setAttribute, and as read and then
	// extended.
	for(const auto& names : sets) {
		std::string text = "<e";
		for(const std::string& name : names) text += " " + name + "='v'";
		text += "/>";
		const base::XML document = base::XML::parse(text.c_str());
		EXPECT_EQ(mapOrder(names), attributeNames(document.getRoot())) << text;

		// Set one by one on a new element, and added to the element that was read
		base::XMLElement built("e");
		for(const std::string& name : names) built.setAttribute(name.c_str(), "v");
		EXPECT_EQ(mapOrder(names), attributeNames(built)) << text;

		// The first set already has "class", so there the late setAttribute only replaces its
		// value. The same repeat in more gives mapOrder the same reassignment.
		base::XML extended = base::XML::parse(text.c_str());
		std::vector<std::string> more = names;
		for(const char* name : {"late", "later", "class", "zz"}) {
			extended.getRoot().setAttribute(name, "w");
			more.push_back(name);
		}
		EXPECT_EQ(mapOrder(more), attributeNames(extended.getRoot())) << text;
		// The last value given wins whether or not "class" was present before.
		EXPECT_STREQ("w", extended.getRoot().attribute("class"));
	}
}

TEST(XMLAttributes, ElementsOfOneDocumentEachKeepTheirOwnOrder) {
	// The reader remembers orders by the names of an element: sets that share a beginning,
	// differ only in order or in count, repeat after others, and names alike in their
	// first eight bytes must each still get their own order
	std::vector<std::vector<std::string>> sets = {
	    {"class", "name", "skin", "x", "y", "width", "height", "anchor"},
	    {"class", "name", "skin", "x", "y", "width", "height", "anchor", "caption"},
	    {"class", "name", "skin", "x", "y", "width", "height"},
	    {"name", "class", "skin", "x", "y", "width", "height", "anchor"},
	    {"a", "i", "q", "y", "b", "j", "r", "z", "c", "k", "s", "d", "l", "t", "e", "m", "u"},
	    {"attribute1", "attribute2", "attribute3"},
	    {"attribute2", "attribute1", "attribute3"},
	    {"abcdefgh", "abcdefg", "abcdefgh1"},
	    {"name", "file"},
	    {"file", "name"},
	};
	// More sets than the reader remembers, alike in their first name and count
	for(int v = 0; v < 64; ++v)
		sets.push_back({"x", "y" + std::to_string(v), "z" + std::to_string(v * 7 % 64), "w", "v" + std::to_string(v)});
	// All the sets are written three times over into one document. Elements whose names were
	// already seen earlier in the same text are checked as well as first sightings.
	std::string text = "<doc>";
	for(int pass = 0; pass < 3; ++pass)
		for(const auto& names : sets) {
			text += "<e";
			for(const std::string& name : names) text += " " + name + "='v'";
			text += "/>";
		}
	// Repeats of a name replace its value; names that differ after eight bytes are apart
	text += "<e abcdefghX='1' abcdefghY='2' abcdefghX='3' short='4' short='5'/></doc>";
	const base::XML document = base::XML::parse(text.c_str());
	const base::XMLElement& root = document.getRoot();
	// ASSERT stops the test if the count is wrong, so the indexed reads below stay within the
	// root's children.
	ASSERT_EQ(3 * sets.size() + 1, root.size());
	// i % sets.size() maps each element back to its set; for example, element 75 is the second
	// fixed set in the second pass.
	for(size_t i = 0; i < 3 * sets.size(); ++i)
		EXPECT_EQ(mapOrder(sets[i % sets.size()]), attributeNames(root[(unsigned)i])) << "element " << i;
	const base::XMLElement& last = root[(unsigned)(3 * sets.size())];
	// The five attributes collapse to three names in order of first appearance. Each name keeps
	// the last value given, so abcdefghX is 3 and short is 5.
	EXPECT_EQ(mapOrder({"abcdefghX", "abcdefghY", "short"}), attributeNames(last));
	EXPECT_STREQ("3", last.attribute("abcdefghX"));
	EXPECT_STREQ("2", last.attribute("abcdefghY"));
	EXPECT_STREQ("5", last.attribute("short"));
}

TEST(XMLReader, ASecondReadingAddsToTheRoot) {
	char first[] = "<a x='1' y='2'><b/>text</a>";
	char second[] = "<c y='3' z='4'><d/></c>";
	base::XML document;
	document.parseInPlace(first);
	document.parseInPlace(second);
	// The second reading renames the root to c. It keeps x from the first reading, replaces y with
	// 3, adds z, and appends d after b; the text following b was dropped, as in the table above.
	EXPECT_EQ(declaration + "<c x=\"1\" y=\"3\" z=\"4\">\n\t<b/>\n\t<d/>\n</c>\n", serialise(document));
	EXPECT_EQ(mapOrder({"x", "y", "z"}), attributeNames(document.getRoot()));

	// Only values of the first reading's attributes replaced: the texts of both readings
	// stay with whoever holds them
	base::RefString x;
	base::RefString y;
	{
		// The document is read once with parse and then once in place from this stack buffer, so
		// its values come from two separate readings.
		char again[] = "<c y='5' x='6'/>";
		base::XML replaced = base::XML::parse("<a x='1' y='2'><b k='7'/></a>");
		replaced.parseInPlace(again);
		// This is the first value in the root's walk order after the second reading replaced both
		// values.
		x = replaced.getRoot().attributeBegin()->value;
		y = replaced.getRoot().child("b").attributeBegin()->value;
		EXPECT_STREQ("6", replaced.getRoot().attribute("x"));
	}
	// A count of one means only this RefString still refers to the text once replaced is gone.
	EXPECT_EQ(1, x.references());
	EXPECT_STREQ("7", y.c_str());
	EXPECT_EQ(1, y.references());
}

TEST(XMLElement, WhatWasReadOutlivesItsDocument) {
	base::XMLElement kept;
	base::XMLElement moved;
	base::RefString value;
	base::XMLElement collector("all");
	{
		base::XML document = base::XML::parse("<root n='r'><item k='v' w='2'>words<sub/></item><!--c--></root>");
		// kept is a copy made while the document is alive. Everything checked after the scope must
		// read the same once the document is destroyed.
		kept = document.getRoot().child("item");
		const base::XMLElement& item = document.getRoot().child("item");
		for(auto a = item.attributeBegin(); a != item.attributeEnd(); ++a)
			if(strcmp(a->key, "k") == 0) value = a->value;
		// Index 1 of the root is the comment node, copied into an element built by hand.
		collector.add(document.getRoot()[1]);
		// The cast to an rvalue reference moves the root out of the document, like std::move.
		moved = static_cast<base::XMLElement&&>(document.getRoot());
		// The document block is shared, not copied
		EXPECT_GT(value.references(), 1);
	}
	// From here on the document is destroyed. The copied, moved and collected parts and the
	// RefString must still read their texts.
	EXPECT_STREQ("item", kept.name());
	EXPECT_STREQ("v", kept.attribute("k"));
	EXPECT_STREQ("words", kept.text());
	EXPECT_STREQ("sub", kept[1].name());
	EXPECT_STREQ("root", moved.name());
	EXPECT_STREQ("r", moved.attribute("n"));
	EXPECT_STREQ("c", moved[1].text());
	EXPECT_STREQ("c", collector[0].text());
	EXPECT_STREQ("v", value.c_str());

	// What was read can be changed like anything built by hand
	kept.setAttribute("k", "changed");
	// The int overload stores the value as text, so "new" is written as "5" below.
	kept.setAttribute("new", 5);
	kept.add("added").addText("t");
	kept[0].setText("other words");
	moved.clear();
	base::XML written("doc");
	written.getRoot().add(kept);
	std::string attributes;
	// The attribute order of the expected text is taken from the map at run time, so only the
	// content is fixed.
	for(const std::string& name : mapOrder({"k", "w", "new"}))
		attributes += " " + name + "=\"" + (name == "k" ? "changed" : name == "w" ? "2" : "5") + "\"";
	EXPECT_EQ(declaration + "<doc>\n\t<item" + attributes +
	              ">\n\t\tother words\n\t\t<sub/>\n\t\t<added>t</added>\n\t</item>\n</doc>\n",
	          serialise(written));
	// clear on the moved root left it with no children.
	EXPECT_EQ(0u, moved.size());
}

// Overload for a bare element: it becomes the root of an empty document, so it serialises with the
// same declaration line. The write lambda below picks this overload for the elements in out.
std::string serialise(const base::XMLElement& e) {
	base::XML document;
	document.getRoot() = e;
	return serialise(document);
}

// A tree read and left alone lets go of its block in one step; every change to it or to
// what it shares must still leave each holder its texts, whatever goes first
TEST(XMLElement, ChangedTreesAndTheirPartsOutliveEachOtherInAnyOrder) {
	using Change = void (*)(base::XMLElement & root, base::XMLElement & other, std::vector<base::XMLElement> & out);
	const struct {
		const char* what;
		Change change;
	} changes[] = {
	    {"nothing", [](base::XMLElement&, base::XMLElement&, std::vector<base::XMLElement>&) {}},
	    {"deep value", [](base::XMLElement& r, base::XMLElement&,
	                      std::vector<base::XMLElement>&) { r[0][0].setAttribute("d", "x"); }},
	    {"deep new attribute", [](base::XMLElement& r, base::XMLElement&,
	                              std::vector<base::XMLElement>&) { r[0][0].setAttribute("n", "x"); }},
	    {"root value",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>&) { r.setAttribute("a", "x"); }},
	    {"deep child added",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>&) { r[0][1].add("n"); }},
	    {"deep text",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>&) { r[0][0][0].setText("w"); }},
	    {"deep clear", [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>&) { r[0].clear(); }},
	    {"subtree moved out",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>& out) {
		     out.push_back(static_cast<base::XMLElement&&>(r[0]));
	     }},
	    {"text moved out",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>& out) {
		     out.push_back(static_cast<base::XMLElement&&>(r[0][0][0]));
	     }},
	    {"subtree copied out",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>& out) { out.push_back(r[0]); }},
	    {"root moved out",
	     [](base::XMLElement& r, base::XMLElement&, std::vector<base::XMLElement>& out) {
		     out.push_back(static_cast<base::XMLElement&&>(r));
	     }},
	    {"moved in from another",
	     [](base::XMLElement& r, base::XMLElement& o, std::vector<base::XMLElement>&) {
		     r[0][1] = static_cast<base::XMLElement&&>(o[0]);
	     }},
	    {"copied in from another",
	     [](base::XMLElement& r, base::XMLElement& o, std::vector<base::XMLElement>&) { r[0][1] = o[0]; }},
	    {"swapped with another",
	     [](base::XMLElement& r, base::XMLElement& o, std::vector<base::XMLElement>&) { std::swap(r[0], o[0]); }},
	    {"texts swapped", [](base::XMLElement& r, base::XMLElement& o,
	                         std::vector<base::XMLElement>&) { std::swap(r[0][0][0], o[0][0]); }},
	    {"other root moved in", [](base::XMLElement& r, base::XMLElement& o,
	                               std::vector<base::XMLElement>&) { r[1] = static_cast<base::XMLElement&&>(o); }},
	};
	// Every change is run three times, each time destroying the three holders in a different
	// order.
	for(const auto& c : changes) {
		for(int order = 0; order < 3; ++order) {
			// In document, r[0] is p, r[0][0] is the first c, r[0][0][0] is its text "t", r[0][1]
			// is the second c, and r[1] is q. In other, o[0] is y and o[0][0] is its text "u".
			auto document = std::make_unique<base::XML>(
			    base::XML::parse("<r a='1'><p b='2'><c d='3'>t</c><c e='4'/></p><q f='5'/></r>"));
			auto other = std::make_unique<base::XML>(base::XML::parse("<o x='9'><y z='8'>u<w/></y></o>"));
			auto out = std::make_unique<std::vector<base::XMLElement>>();
			// Each root has exactly one attribute, so these are its values "1" and "9". They hold
			// a reference to each parsed block until the end of the iteration.
			base::RefString name = document->getRoot().attributeBegin()->value;
			base::RefString otherName = other->getRoot().attributeBegin()->value;
			c.change(document->getRoot(), other->getRoot(), *out);

			std::vector<std::string> written;
			// The holders are unique_ptrs so they can be destroyed one at a time; write skips
			// whichever are already gone.
			auto write = [&] {
				std::vector<std::string> texts;
				if(document) texts.push_back(serialise(*document));
				if(other) texts.push_back(serialise(*other));
				if(out)
					for(const base::XMLElement& e : *out) texts.push_back(serialise(e));
				return texts;
			};
			// Taken after the change and before anything is destroyed; every later text must be
			// one of these.
			const std::vector<std::string> before = write();
			// Each survivor writes what it wrote before the others went
			for(int step = 0; step < 3; ++step) {
				// For order 0 the holders go as document, other, out; for order 1 as other, out,
				// document; and for order 2 as out, document, other.
				const int gone = (order + step) % 3;
				if(gone == 0) document.reset();
				if(gone == 1) other.reset();
				if(gone == 2) out.reset();
				const std::vector<std::string> now = write();
				// A survivor's text must not change when another holder goes. A text that differs
				// from every earlier one fails here.
				for(const std::string& text : now)
					EXPECT_NE(before.end(), std::find(before.begin(), before.end(), text)) << c.what << " " << order;
			}
			EXPECT_STREQ("1", name.c_str()) << c.what;
			EXPECT_STREQ("9", otherName.c_str()) << c.what;
			// Everything else let go of the blocks
			EXPECT_EQ(1, name.references()) << c.what << " " << order;
			EXPECT_EQ(1, otherName.references()) << c.what << " " << order;
		}
	}
}

TEST(XMLReader, BuildsTheTreeWithNodeTypes) {
	// The root's children are, in order, a text, a comment and two item tags.
	const base::XML document = base::XML::parse("<root a='x'>head<!--c--><item n='1'/><item n='2'>two</item></root>");
	const base::XMLElement& root = document.getRoot();
	ASSERT_STREQ("root", root.name());
	ASSERT_EQ(4u, root.size());
	EXPECT_EQ(base::XML::TEXT, root[0].type());
	EXPECT_EQ(base::XML::COMMENT, root[1].type());
	EXPECT_EQ(base::XML::TAG, root[2].type());
	// text on a tag gives its first text child, here "head". The first item has no text child, so
	// it gives null.
	EXPECT_STREQ("head", root.text());
	EXPECT_STREQ("c", root[1].text());
	EXPECT_EQ(nullptr, root[0].name());
	EXPECT_EQ(nullptr, root[1].name());
	EXPECT_TRUE(root[0] == "head");
	EXPECT_TRUE(root[1] == "c");

	EXPECT_STREQ("1", root.child("item").attribute("n"));
	EXPECT_STREQ("2", root.child("item", 1).attribute("n"));
	EXPECT_STREQ("two", root.child("item", 1).text());
	EXPECT_EQ(nullptr, root.child("item", 0).text());

	// A missing child, by index or by name, is an element with no name, no children and no
	// attributes. Every miss returns the same object, as the address check shows.
	const base::XMLElement& missing = root.child("item", 2);
	EXPECT_EQ(nullptr, missing.name());
	EXPECT_EQ(0u, missing.size());
	EXPECT_FALSE(missing.hasAttribute("n"));
	EXPECT_EQ(nullptr, root.child("none").name());
	EXPECT_EQ(&missing, &root.child("none"));
}

TEST(XMLReader, EmptyDocumentsHaveAnUnnamedRoot) {
	// None of these inputs yields an element, so the root stays unnamed, empty and not valid.
	for(const char* text : {"", "   \n", "<?xml version='1.0'?>", "just text", "<!doctype x>"}) {
		const base::XML document = base::XML::parse(text);
		EXPECT_EQ(nullptr, document.getRoot().name()) << text;
		EXPECT_EQ(0u, document.getRoot().size()) << text;
		EXPECT_FALSE(document.getRoot().isValid()) << text;
	}
}

TEST(XMLReader, ParseLeavesTheCallersTextAlone) {
	const char text[] = "<a x='1'>t</a>";
	base::XML::parse(text);
	// parse must leave the caller's text unchanged, since it may be a string literal.
	EXPECT_STREQ("<a x='1'>t</a>", text);
}

TEST(XMLReader, ParseInPlaceAddsToTheDocument) {
	char buffer[] = "<a><b/></a>";
	base::XML document;
	document.parseInPlace(buffer);
	EXPECT_EQ(declaration + "<a>\n\t<b/>\n</a>\n", serialise(document));
	// parseInPlace changed the caller's buffer: its first byte is now zero.
	EXPECT_EQ(0, buffer[0]);
}

TEST(XMLReader, NestingBeyondTheLimitIsAnErrorNotACrash) {
	std::string deep;
	// 100000 opening tags and none closed; the reader must stop at its depth limit and print an
	// error instead of recursing further.
	for(int i = 0; i < 100000; ++i) deep += "<e>";
	testing::internal::CaptureStdout();
	base::XML document = base::XML::parse(deep.c_str());
	fflush(stdout);
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ("XML Parse Error: Elements nested too deep [e><e><e><e><e><e><e><e><e><e><e>]\n", printed);

	// Counting starts at 1 for the root and follows the first child down until an element has
	// none.
	int depth = 1;
	for(const base::XMLElement* e = &document.getRoot(); e->size() > 0; e = &(*e)[0]) ++depth;
	EXPECT_EQ(base::XML::MAX_DEPTH, depth);

	// Copying, writing and destroying the deepest accepted tree stay within the stack
	const base::XML copy = document;
	char* text = copy.toString();
	ASSERT_NE(nullptr, text);
	// The 9 bytes are "<e>", a newline, a tab, "<e>" and a newline: the root and its child
	// indented by one tab.
	EXPECT_EQ(0, strncmp(text + declaration.size(), "<e>\n\t<e>\n", 9));
	free(text);
}

TEST(XMLAttributes, TypedReadsConvertOnlyPresentValues) {
	const base::XML document =
	    base::XML::parse("<a hex='#ff' c='0x10' oct='010' neg='-5' word='abc' f='2.5' big='#ffffffff' empty=''/>");
	const base::XMLElement& a = document.getRoot();
	const struct {
		const char* name;
		int asInt;
		unsigned asUnsigned;
		float asFloat;
	} cases[] = {
	    {"hex", 255, 255u, 0.0f},
	    {"c", 16, 16u, 16.0f},
	    {"oct", 8, 8u, 10.0f},
	    {"neg", -5, 4294967291u, -5.0f},
	    {"word", 0, 0u, 0.0f},
	    {"f", 2, 2u, 2.5f},
	    {"big", 2147483647, 4294967295u, 0.0f},
	    {"empty", 0, 0u, 0.0f},
	    {"absent", 77, 88u, 9.5f},
	};
	// Each attribute is read with an int, an unsigned, a float and a double fallback. The fallback
	// comes back only for the absent name; the empty value reads as 0.
	for(const auto& c : cases) {
		EXPECT_EQ(c.asInt, a.attribute(c.name, 77)) << c.name;
		EXPECT_EQ(c.asUnsigned, a.attribute(c.name, 88u)) << c.name;
		EXPECT_EQ(c.asFloat, a.attribute(c.name, 9.5f)) << c.name;
		// The double read is compared with the float column widened to double. That matches only
		// because every value in the table is exact in binary.
		EXPECT_EQ((double)c.asFloat, a.attribute(c.name, 9.5)) << c.name;
	}
	EXPECT_STREQ("fallback", a.attribute("absent", "fallback"));
	// The text fallback likewise applies only to a missing attribute: a present empty value is
	// returned as "".
	EXPECT_STREQ("", a.attribute("empty", "fallback"));
	EXPECT_TRUE(a.hasAttribute("empty"));
	EXPECT_FALSE(a.hasAttribute(nullptr));
	// A null name counts as missing, so the int fallback comes back.
	EXPECT_EQ(7, a.attribute(nullptr, 7));
	EXPECT_FALSE(a.hasAttribute("absent"));
}

TEST(XMLAttributes, TypedWritesFormatTheText) {
	base::XMLElement e("e");
	e.setAttribute("d", 0.25);
	e.setAttribute("f", 1.5f);
	// 1e20 is written in exponent form as "1e+20". With the hex flag, 255 becomes "#ff" and -1
	// becomes "#ffffffff", its 32-bit pattern.
	e.setAttribute("big", 1e20);
	e.setAttribute("i", -42);
	e.setAttribute("h", 255, true);
	e.setAttribute("neg", -1, true);
	e.setAttribute("s", "text");
	e.setAttribute("s", "replaced");
	const struct {
		const char* name;
		const char* text;
	} cases[] = {{"d", "0.25"}, {"f", "1.5"},         {"big", "1e+20"}, {"i", "-42"},
	             {"h", "#ff"},  {"neg", "#ffffffff"}, {"s", "replaced"}};
	for(const auto& c : cases) EXPECT_STREQ(c.text, e.attribute(c.name)) << c.name;
	// Setting "s" twice replaces its value, so there are seven attributes and not eight.
	int count = 0;
	for(auto it = e.attributeBegin(); it != e.attributeEnd(); ++it) ++count;
	EXPECT_EQ(7, count);
}

TEST(XMLElement, SetTextAndAddKeepOneTreeConsistent) {
	base::XMLElement tag("a");
	tag.add("b");
	tag.addText("x");
	tag.add("c").setAttribute("k", "v");
	// setText on a tag replaces all of its children, tags included, with a single text child.
	tag.setText("only");
	ASSERT_EQ(1u, tag.size());
	EXPECT_EQ(base::XML::TEXT, tag[0].type());
	EXPECT_STREQ("only", tag.text());

	// The text may come from the child that setText removes
	tag.setText(tag[0].text());
	EXPECT_STREQ("only", tag.text());

	// Text and comment nodes keep a text but have no name.
	base::XMLElement text(base::XML::TEXT);
	text.setText("t");
	EXPECT_STREQ("t", text.text());
	EXPECT_EQ(nullptr, text.name());

	base::XMLElement comment(base::XML::COMMENT);
	comment.setText("c");
	EXPECT_STREQ("c", comment.text());

	base::XMLElement other(2);
	// For this node type setText keeps nothing, yet the node still counts as valid.
	other.setText("ignored");
	EXPECT_EQ(nullptr, other.text());
	EXPECT_TRUE(other.isValid());

	// Adding a copy of one's own child must not read a moved element
	base::XMLElement parent("p");
	parent.add("first").setAttribute("n", 1);
	for(int i = 0; i < 20; ++i) parent.add(parent[0]);
	EXPECT_EQ(21u, parent.size());
	EXPECT_STREQ("1", parent[20].attribute("n"));

	parent.clear();
	EXPECT_EQ(0u, parent.size());
}

TEST(XMLElement, CopiesShareTextsButNotStructure) {
	base::XMLElement a("a");
	a.setAttribute("k", "v");
	a.add("child");
	// The copy shares the name text with a, as the pointer check below shows, while its attributes
	// and children change independently.
	base::XMLElement b = a;
	b.setAttribute("k", "changed");
	b.add("extra");
	EXPECT_STREQ("v", a.attribute("k"));
	EXPECT_EQ(1u, a.size());
	EXPECT_EQ(2u, b.size());
	EXPECT_EQ(a.name(), b.name()) << "names are shared, not copied";
}

TEST(XMLElementDeathTest, TagOnlyOperationsStopOnOtherNodes) {
	base::XMLElement text(base::XML::TEXT);
	// Each tag-only call on a text node must stop with the assertion that names the tag type.
	EXPECT_DEATH(text.setAttribute("k", "v"), "m_type == XML::TAG");
	EXPECT_DEATH(text.add("b"), "m_type == XML::TAG");
	EXPECT_DEATH(text.addText("b"), "m_type == XML::TAG");
}

TEST(XMLWriter, IndentsByDepthAndInlinesSingleTexts) {
	base::XML document("a");
	document.getRoot().addText("t");
	// A tag whose only child is a text is written on one line.
	EXPECT_EQ(declaration + "<a>t</a>\n", serialise(document));

	base::XML nested("root");
	base::XMLElement& list = nested.getRoot().add("list");
	list.add("item").addText("one");
	list.addText("loose");
	base::XMLElement comment(base::XML::COMMENT);
	comment.setText(" c ");
	list.add(comment);
	nested.getRoot().add("end");
	// Mixed children each go on their own line, indented one tab per depth; an element with no
	// children is written self-closed.
	EXPECT_EQ(declaration + "<root>\n"
	                        "\t<list>\n"
	                        "\t\t<item>one</item>\n"
	                        "\t\tloose\n"
	                        "\t\t<!-- c -->\n"
	                        "\t</list>\n"
	                        "\t<end/>\n"
	                        "</root>\n",
	          serialise(nested));

	EXPECT_EQ(declaration, serialise(base::XML()));
}

TEST(XMLFiles, SaveAndLoadRoundTrip) {
	const std::string dir = testing_paths::scratch("xml_files");
	const std::string path = dir + "/doc.xml";
	base::XML document("doc");
	base::XMLElement& e = document.getRoot().add("e");
	e.setAttribute("n", 3);
	e.addText("words and more");
	document.getRoot().add("f").setAttribute("s", "x y");
	ASSERT_TRUE(document.save(path.c_str()));

	const base::XML loaded = base::XML::load(path.c_str());
	EXPECT_EQ(serialise(document), serialise(loaded));
	EXPECT_EQ(3, loaded.getRoot().child("e").attribute("n", 0));

	testing::internal::CaptureStdout();
	// A missing file, a directory, and a save into a directory that does not exist must all print
	// nothing. The loads give an unnamed root and the save returns false.
	const base::XML missing = base::XML::load((dir + "/missing.xml").c_str());
	const base::XML directory = base::XML::load(dir.c_str());
	const bool saved = document.save((dir + "/no/such/dir.xml").c_str());
	fflush(stdout);
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_EQ(nullptr, missing.getRoot().name());
	EXPECT_EQ(nullptr, directory.getRoot().name());
	EXPECT_FALSE(saved);

	// Sparse: a file past the reading cap takes neither disk space nor memory, and says why it
	// reads as nothing
	const std::string huge = dir + "/huge.xml";
	FILE* f = fopen(huge.c_str(), "w");
	ASSERT_NE(f, nullptr);
	fputs("<doc/>", f);
	fclose(f);
	// truncate from unistd.h extends the six-byte file to one byte past the cap, and load must
	// refuse it with the message checked below.
	ASSERT_EQ(truncate(huge.c_str(), base::MAX_READ_SIZE + 1), 0);
	testing::internal::CaptureStdout();
	const base::XML refused = base::XML::load(huge.c_str());
	fflush(stdout);
	EXPECT_EQ("Error: File " + huge + " is too large to read (" + std::to_string(base::MAX_READ_SIZE + 1) +
	              " bytes, at most " + std::to_string(base::MAX_READ_SIZE) + ")\n",
	          testing::internal::GetCapturedStdout());
	EXPECT_EQ(nullptr, refused.getRoot().name());
}

TEST(RefString, SharesAndAppendsWithoutTouchingOtherHolders) {
	base::RefString first("abc");
	// A copy shares the buffer: same pointer, two references.
	base::RefString second = first;
	EXPECT_EQ(2, first.references());
	EXPECT_EQ(first.c_str(), second.c_str());

	// Appending to a shared string gives first its own buffer, so second keeps "abc" and both
	// counts drop to one.
	first += "def";
	EXPECT_STREQ("abcdef", first.c_str());
	EXPECT_EQ(1, first.references());
	EXPECT_STREQ("abc", second.c_str());
	EXPECT_EQ(1, second.references());

	const struct {
		const char* start;
		const char* appended;
		const char* result;
	} cases[] = {{nullptr, "x", "x"}, {nullptr, nullptr, nullptr}, {"a", "", "a"}, {"a", nullptr, "a"}, {"", "b", "b"}};
	for(const auto& c : cases) {
		base::RefString s(c.start);
		s += c.appended;
		if(c.result)
			EXPECT_STREQ(c.result, s.c_str());
		else
			EXPECT_EQ(nullptr, s.c_str());
	}

	base::RefString self("keep");
	const base::RefString& alias = self;
	// Assigning through an alias, and from its own c_str, must keep the text intact.
	self = alias;
	self = self.c_str();
	EXPECT_STREQ("keep", self.c_str());
	// release leaves the string null with no references.
	self.release();
	EXPECT_EQ(nullptr, self.c_str());
	EXPECT_EQ(0, self.references());
}

} // namespace
