// Icon lists: indexes follow additions, look-ups find the first name, removal moves the last
// icon into the gap, out-of-range indexes are ignored.
#include "src/gui/iconlist.h"

#include <gtest/gtest.h>

#include <string>

TEST(GuiIconList, AddFindAndRemove) {
	gui::IconList list;
	EXPECT_EQ(0, list.getImage());
	// add returns the next index and accepts a name already in the list, so 'haul' is both 1 and
	// 3.
	EXPECT_EQ(0, list.add("dig", Rect(0, 0, 16, 16)));
	EXPECT_EQ(1, list.add("haul", Rect(16, 0, 16, 16)));
	EXPECT_EQ(2, list.add("fight", Rect(32, 0, 16, 16)));
	EXPECT_EQ(3, list.add("haul", Rect(48, 0, 16, 16)));

	const struct {
		const char* name;
		int index;
	} finds[] = {{"dig", 0}, {"haul", 1}, {"fight", 2}, {"explore", -1}, {"", -1}, {nullptr, -1}};
	// find gives the lowest index carrying the name, and -1 for an unknown, empty or null name.
	for(const auto& f : finds) EXPECT_EQ(f.index, list.find(f.name)) << (f.name ? f.name : "null");

	list.remove(0); // the former last icon takes index 0
	ASSERT_EQ(3, list.size());
	EXPECT_EQ("haul", list.getEntry(0)->name);
	EXPECT_EQ(48, list.getRect(0).x);
	// After the swap the duplicate 'haul' sits at 0, so find returns 0 rather than 1.
	EXPECT_EQ(0, list.find("haul"));
	list.remove(5);
	list.remove(-1);
	EXPECT_EQ(3, list.size());

	EXPECT_EQ(nullptr, list.getEntry(-1));
	EXPECT_EQ(nullptr, list.getEntry(list.size()));
	list.setRect(7, Rect(1, 1, 1, 1)); // ignored
	list.setRect(2, Rect(1, 2, 3, 4));
	EXPECT_EQ(4, list.getRect(2).h);
	list.setName(1, "walk");
	EXPECT_EQ(1, list.find("walk"));

	list.setImage(5);
	list.clear();
	EXPECT_EQ(0, list.size());
	// clear drops the icons but keeps the image set before it.
	EXPECT_EQ(5, list.getImage());
}

TEST(GuiIconList, LongNamesAreKeptWhole) {
	gui::IconList list;
	const std::string longName(100, 'a');
	// A 100-character name is stored and matched whole, and the 63-character name stays a separate
	// icon.
	list.add(longName.c_str(), Rect(0, 0, 1, 1));
	list.add(std::string(63, 'a').c_str(), Rect(1, 0, 1, 1));
	EXPECT_EQ(longName, list.getEntry(0)->name);
	EXPECT_EQ(0, list.find(longName.c_str()));
	EXPECT_EQ(1, list.find(std::string(63, 'a').c_str())) << "a shorter name is another icon";
	list.setName(1, (longName + "b").c_str());
	EXPECT_EQ(1, list.find((longName + "b").c_str()));
}
