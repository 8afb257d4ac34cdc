/*
 * Tests a reference-counting cache that is templated on its resource type. A loader subclass
 * builds Things on demand and tallies its load and unload calls per name. Each test drives the
 * manager through get, find, add, release and clear, then checks entry counts, loader tallies and
 * the number of live Things. The static alive counter on Thing shows whether every Thing made was
 * destroyed exactly once. Later tests cover directory search paths, whole-text reads with a size
 * cap, and a fallback deleter for entries that have no loader.
 */
#include "base/src/file.h"
#include "src/scene/resourcemanager.h"
#include "src/scene/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Resource type whose constructor and destructor move a shared live count, so a test that ends
// with alive at 0 has freed every Thing it made.
struct Thing {
	std::string name;
	static int alive;
	explicit Thing(const char* n) : name(n) { ++alive; }
	~Thing() { --alive; }
};
int Thing::alive = 0;

// Makes a Thing for every name except those listed as missing; counts calls per name
class CountingLoader : public ResourceLoader<Thing> {
public:
	// Calls per requested name, counted before anything else, so a load that then fails is still
	// counted.
	std::map<std::string, int> loads;
	int unloads = 0;
	// The one name whose load logs a not-found line and returns null.
	std::string missing;
	// When set, loading this name asks the manager for another name first
	std::string dependsFrom, dependsOn;
	// When set, loading this name also registers the new Thing under it, as a loader that
	// reads a resource file holding the requested name does
	std::string registers;

	// The order of steps matters. The call is counted first, then the dependency is requested
	// before the missing check. For a self-dependency, this re-enters the manager's get for the
	// same name while the first load is still running.
	Thing* load(const char* name, ResourceManager<Thing>* manager) override {
		++loads[name];
		// If the dependency comes back null, this load fails without logging anything itself.
		if(name == dependsFrom && !manager->get(dependsOn.c_str())) return nullptr;
		if(name == missing) {
			logPrint("Thing %s not found\n", name);
			return nullptr;
		}
		Thing* thing = new Thing(name);
		// Registers the new Thing under its own name from inside load, with count 1, so the
		// manager sees an entry appear for a name it is still loading.
		if(name == registers) manager->add(name, thing, nullptr, 1);
		return thing;
	}
	// Counts and then deletes, so unloads can be compared with the expected number of
	// destructions.
	void unload(Thing* thing) override {
		++unloads;
		delete thing;
	}
};

typedef ResourceManager<Thing> Manager;

// Gives -1 when the name has no entry at all, which keeps it apart from both Manager::FAILED and
// real counts.
int countOf(const Manager& m, const char* name) {
	const Manager::Entry* e = m.getEntry(name);
	return e ? e->count : -1;
}

// A first get leaves the count at 0 and each later get or find adds one. After get, get and find
// the count is 2, while the loader ran once.
TEST(ResourceManager, GetLoadsOnceAndCountsFromZero) {
	CountingLoader loader;
	{
		Manager m(&loader);
		Thing* a = m.get("a");
		ASSERT_NE(a, nullptr);
		EXPECT_EQ(a->name, "a");
		EXPECT_EQ(countOf(m, "a"), 0);
		EXPECT_EQ(m.get("a"), a);
		EXPECT_EQ(m.find("a"), a);
		EXPECT_EQ(countOf(m, "a"), 2);
		EXPECT_EQ(loader.loads["a"], 1);
		EXPECT_STREQ(m.getEntry("a")->name, "a");
	}
	// Destroying the manager unloads the Thing through the loader.
	EXPECT_EQ(loader.unloads, 1);
	EXPECT_EQ(Thing::alive, 0);
}

TEST(ResourceManager, NullOrEmptyNamesRecordNothing) {
	CountingLoader loader;
	Manager m(&loader);
	EXPECT_EQ(m.get(nullptr), nullptr);
	EXPECT_EQ(m.get(""), nullptr);
	EXPECT_EQ(m.find(""), nullptr);
	EXPECT_FALSE(m.contains(""));
	// Neither a null nor an empty name creates an entry or reaches the loader.
	EXPECT_EQ(m.size(), 0u);
	EXPECT_TRUE(loader.loads.empty());
}

// A failed load is kept as an entry with the FAILED count. Repeated gets and finds then return
// null without calling the loader again, so the not-found line is printed once.
TEST(ResourceManager, FailedNameIsRememberedAndReportedOnce) {
	CountingLoader loader;
	loader.missing = "gone";
	Manager m(&loader);
	testing::internal::CaptureStdout();
	EXPECT_EQ(m.get("gone"), nullptr);
	EXPECT_EQ(m.get("gone"), nullptr);
	EXPECT_EQ(m.find("gone"), nullptr);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "Thing gone not found\n");
	EXPECT_EQ(loader.loads["gone"], 1);
	EXPECT_EQ(countOf(m, "gone"), Manager::FAILED);
	// contains is false for a failed entry even though getEntry still finds it.
	EXPECT_FALSE(m.contains("gone"));
}

// With no loader, get returns null and records no failed entry, unlike a loader that fails.
TEST(ResourceManager, WithoutLoaderNothingIsRecorded) {
	Manager m(nullptr);
	EXPECT_EQ(m.get("x"), nullptr);
	EXPECT_EQ(m.size(), 0u);
}

// Adding with count 1 and then getting twice gives 3. A plain release drops one and returns false.
// A forced release returns true, brings the count to 0, unloads the Thing and nulls the resource,
// but keeps the entry.
TEST(ResourceManager, ReleaseCountsDownAndForceUnloads) {
	CountingLoader loader;
	Manager m(&loader);
	m.add("a", new Thing("a"), nullptr, 1);
	m.get("a");
	m.get("a");
	EXPECT_EQ(countOf(m, "a"), 3);
	EXPECT_FALSE(m.release(m.getEntry("a"), false));
	EXPECT_EQ(countOf(m, "a"), 2);
	EXPECT_TRUE(m.release(m.getEntry("a"), true));
	EXPECT_EQ(countOf(m, "a"), 0);
	EXPECT_EQ(m.getEntry("a")->resource, nullptr);
	EXPECT_EQ(loader.unloads, 1);
	// Still registered: the next get reloads it through the default loader
	Thing* again = m.get("a");
	ASSERT_NE(again, nullptr);
	// The entry was added without a loader, so this reload goes through the manager's loader: its
	// tally for a moves from 0 to 1. After this get the count is 1, not the 0 of a first get.
	EXPECT_EQ(loader.loads["a"], 1);
	EXPECT_EQ(countOf(m, "a"), 1);
}

// Adding the same pointer under a second name makes an alias of one entry, and the second count is
// ignored. The count of 3 is the first add's 1 plus the two finds, and the iterator visits the
// Thing once per name.
TEST(ResourceManager, AliasesShareOneEntryAndUnloadOnce) {
	CountingLoader loader;
	{
		Manager m(&loader);
		Thing* t = new Thing("t");
		m.add("first", t, nullptr, 1);
		m.add("second", t, nullptr, 5); // count ignored for an alias
		EXPECT_EQ(m.getEntry("first"), m.getEntry("second"));
		EXPECT_EQ(m.find("first"), t);
		EXPECT_EQ(m.find("second"), t);
		EXPECT_EQ(countOf(m, "first"), 3);
		int visits = 0;
		for(Manager::iterator it = m.begin(); it != m.end(); ++it) visits += it.value() == t;
		EXPECT_EQ(visits, 2);
		// clear unloads the shared Thing once, not once per name.
		m.clear();
		EXPECT_EQ(loader.unloads, 1);
		EXPECT_EQ(m.find("second"), nullptr);
	}
	// The shared entry was freed once (a double free would stop the sanitised run)
	EXPECT_EQ(Thing::alive, 0);
}

// add replaces a FAILED entry, after which contains turns true. The second half shows an entry at
// count 0 being unloaded before its replacement goes in. The final count of 2 is the add's 1 plus
// one find.
TEST(ResourceManager, AddReplacesFailedAndIdleEntries) {
	CountingLoader loader;
	loader.missing = "m";
	Manager m(&loader);
	EXPECT_EQ(m.get("m"), nullptr);
	Thing* t = new Thing("fresh");
	m.add("m", t, nullptr, 1);
	EXPECT_TRUE(m.contains("m"));
	EXPECT_EQ(m.get("m"), t);

	// A resource got once and never again (count 0) is unloaded before the new one goes in
	Thing* old = m.get("b");
	ASSERT_NE(old, nullptr);
	Thing* replacement = new Thing("b2");
	m.add("b", replacement, nullptr, 1);
	EXPECT_EQ(loader.unloads, 1);
	EXPECT_EQ(m.find("b"), replacement);
	EXPECT_EQ(countOf(m, "b"), 2);
}

// The shared entry reaches count 2 from one add plus one find. Re-adding one with another Thing
// takes only that name off the entry and drops one reference. two keeps the first Thing at count
// 1, with the entry's name now two, and nothing is unloaded.
TEST(ResourceManager, AddOverOneAliasKeepsTheOthers) {
	CountingLoader loader;
	Manager m(&loader);
	Thing* t = new Thing("t");
	m.add("one", t, nullptr, 1);
	m.add("two", t, nullptr, 1);
	m.find("one");
	Thing* other = new Thing("other");
	m.add("one", other, nullptr, 1);
	// "two" still leads to the first thing, which holds one reference fewer
	EXPECT_EQ(loader.unloads, 0);
	ASSERT_NE(m.getEntry("two"), nullptr);
	EXPECT_EQ(m.getEntry("two")->resource, t);
	EXPECT_STREQ(m.getEntry("two")->name, "two");
	EXPECT_EQ(countOf(m, "two"), 1);
	EXPECT_EQ(m.find("one"), other);
	m.clear();
	// clear then unloads both Things, the old shared one and the one now under one.
	EXPECT_EQ(loader.unloads, 2);
}

// The add gives count 1 and the get raises it to 2. Because the count is above 0, replacing the
// name does not unload the old Thing. The manager's destruction later unloads both.
TEST(ResourceManager, AddOverAResourceStillHeldKeepsItAlive) {
	CountingLoader loader;
	{
		Manager m(&loader);
		m.add("held", new Thing("held"), nullptr, 1);
		Thing* held = m.get("held"); // someone holds it now
		m.add("held", new Thing("new"), nullptr, 1);
		EXPECT_EQ(loader.unloads, 0);
		EXPECT_EQ(held->name, "held"); // still valid for its holder
		EXPECT_EQ(m.find("held")->name, "new");
	}
	EXPECT_EQ(loader.unloads, 2);
	EXPECT_EQ(Thing::alive, 0);
}

TEST(ResourceManager, LoaderRegisteringItsOwnNameOnReload) {
	CountingLoader loader;
	loader.registers = "self";
	{
		Manager m(&loader);
		// The entry the loader adds inside load and the manager's own record of the result end up
		// as one entry.
		Thing* first = m.get("self");
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(m.size(), 1u);
		m.clear();
		EXPECT_EQ(loader.unloads, 1);
		// The reload replaces the entry under the name while the get is still running
		Thing* second = m.get("self");
		ASSERT_NE(second, nullptr);
		EXPECT_EQ(m.size(), 1u);
		EXPECT_EQ(m.find("self"), second);
		EXPECT_EQ(loader.loads["self"], 2);
	}
	EXPECT_EQ(loader.unloads, 2); // the reloaded one exactly once
	EXPECT_EQ(Thing::alive, 0);
}

// The loader asks for loop while loading loop. The manager logs a self-dependency and marks the
// name FAILED instead of calling load again, so the tally stays at 1.
TEST(ResourceManager, ResourceThatNeedsItselfFailsInsteadOfRecursing) {
	CountingLoader loader;
	loader.dependsFrom = "loop";
	loader.dependsOn = "loop";
	Manager m(&loader);
	testing::internal::CaptureStdout();
	EXPECT_EQ(m.get("loop"), nullptr);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("'loop' depends on itself"), std::string::npos) << out;
	EXPECT_EQ(loader.loads["loop"], 1);
	EXPECT_EQ(countOf(m, "loop"), Manager::FAILED);
}

// first holds a directory named shared, and second holds a file of that name. Because a directory
// match is passed over, the search moves on to second even though first comes earlier in the path
// list.
TEST(ResourceManager, FindFileTriesEachDirectoryAndOnlyRegularFiles) {
	const std::string dir = testing_paths::scratch("resourcemanager_find");
	const std::string first = dir + "/first", second = dir + "/second";
	mkdir(first.c_str(), 0755);
	mkdir(second.c_str(), 0755);
	mkdir((first + "/shared").c_str(), 0755); // a directory named like the file
	FILE* f = fopen((second + "/shared").c_str(), "w");
	ASSERT_NE(f, nullptr);
	fclose(f);
	f = fopen((first + "/only").c_str(), "w");
	fclose(f);

	Manager empty(nullptr);
	std::string path;
	// With no search paths registered, nothing is found.
	EXPECT_FALSE(empty.findFile("shared", path));

	Manager m(nullptr);
	m.addPath(first.c_str());
	// Empty and null paths are not recorded, which leaves 2 paths.
	m.addPath("");
	m.addPath(nullptr);
	m.addPath(second.c_str());
	EXPECT_EQ(m.getPaths().size(), 2u);

	struct Case {
		const char* name;
		bool found;
		std::string path;
	} cases[] = {
	    {"shared", true, second + "/shared"},
	    {"only", true, first + "/only"},
	    {"absent", false, ""},
	};
	for(const Case& c : cases) {
		path.clear();
		EXPECT_EQ(m.findFile(c.name, path), c.found) << c.name;
		EXPECT_EQ(path, c.path) << c.name;
	}
	// The buffer form cuts the path to fit: 8 bytes hold 7 characters and the terminator, and it
	// still reports success.
	char small[8];
	EXPECT_TRUE(m.findFile("only", small, sizeof(small)));
	EXPECT_EQ(std::string(small), (first + "/only").substr(0, 7));
}

// truncate to MAX_READ_SIZE + 1 gives a file one byte over the cap. ResourceText refuses that
// file, tests false, holds an empty string, and logs both the size and the cap.
TEST(ResourceManager, WholeTextsAreReadUpToTheCap) {
	const std::string dir = testing_paths::scratch("resourcemanager_text");
	FILE* f = fopen((dir + "/shader.glsl").c_str(), "w");
	ASSERT_NE(f, nullptr);
	fputs("void main() {}\n", f);
	fclose(f);
	// Sparse: a huge source that takes no disk space, and must take no memory either
	const std::string huge = dir + "/huge.glsl";
	f = fopen(huge.c_str(), "w");
	fclose(f);
	ASSERT_EQ(truncate(huge.c_str(), base::MAX_READ_SIZE + 1), 0);

	Manager m(nullptr);
	m.addPath(dir.c_str());
	// The name is looked up through the manager's search paths, and the object tests true when the
	// whole file was read.
	const ResourceText text("shader.glsl", m);
	EXPECT_TRUE(text);
	EXPECT_EQ(text.str(), "void main() {}\n");

	testing_log::LogCapture log;
	const ResourceText refused("huge.glsl", m);
	EXPECT_FALSE(refused);
	EXPECT_TRUE(refused.str().empty());
	EXPECT_EQ(log.text(), "Error: File " + huge + " is too large to read (" + std::to_string(base::MAX_READ_SIZE + 1) +
	                          " bytes, at most " + std::to_string(base::MAX_READ_SIZE) + ")\n");
}

} // namespace

namespace {

// With no loader, the deleter set here frees Things. The Thing shared by a and b is deleted once,
// and the c that gets replaced goes at once, leaving 2 alive until the manager is destroyed.
TEST(ResourceManager, DeleterFreesWhatNoLoaderUnloads) {
	{
		Manager m(nullptr);
		m.setDeleter([](Thing* t) { delete t; });
		Thing* shared = new Thing("shared");
		m.add("a", shared, nullptr, 1);
		m.add("b", shared, nullptr, 1);
		m.add("c", new Thing("c"), nullptr, 1);
		m.add("c", new Thing("c2"), nullptr, 1); // the replaced one goes at once
		EXPECT_EQ(Thing::alive, 2);
	}
	EXPECT_EQ(Thing::alive, 0);
	{
		CountingLoader loader;
		Manager m(nullptr);
		m.setDeleter([](Thing* t) { delete t; });
		// An entry added with its own loader is unloaded through that loader even though a deleter
		// is set.
		m.add("own", new Thing("own"), &loader, 1); // an entry's own loader still decides
		m.clear();
		EXPECT_EQ(loader.unloads, 1);
	}
	EXPECT_EQ(Thing::alive, 0);
}

} // namespace
