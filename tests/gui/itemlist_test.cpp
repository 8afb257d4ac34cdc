/*
 * Checks ItemList: items that hold a name, icon, checked flag and Any data, a selection kept as
 * indices in the order they were chosen, and a store that several lists can share. Edits are
 * tested for how they shift or drop selected indices, and out-of-range calls for their empty
 * defaults. addItems is tested for reading a property map, and shareItems for moving every sharer
 * and keeping the items alive as lists come and go. CountingList counts the two notifications.
 */
#include "src/gui/itemlist.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using gui::Any;
using gui::ItemList;

namespace {

// Counts the notifications it receives
class CountingList : public ItemList {
public:
	int changed = 0;
	int shared = 0;

protected:
	void onItemsChanged() override { ++changed; }
	void onItemsShared() override { ++shared; }
};

// Joins the names with commas, writing (null) for an item without a name.
std::string names(const ItemList& list) {
	std::string out;
	for(unsigned i = 0; i < list.getItemCount(); ++i) {
		const char* n = list.getItemName(i);
		out += (i ? "," : "") + std::string(n ? n : "(null)");
	}
	return out;
}

// Lists the selected indices in selection order.
std::vector<int> selection(const ItemList& list) {
	std::vector<int> out;
	for(unsigned k = 0; k < list.getSelectionCount(); ++k) out.push_back(list.getSelectedIndex(k));
	return out;
}

// Items named a, b, c, d, e with icons 0..4
void fill(ItemList& list) {
	const char* n[] = {"a", "b", "c", "d", "e"};
	for(int i = 0; i < 5; ++i) list.addItem(n[i], Any(i * 10), i);
}

TEST(ItemList, EditsKeepSelectionInStepWithTheItems) {
	struct Case {
		const char* what;
		std::vector<int> selected; // selected in this order before the edit
		void (*edit)(ItemList&);
		const char* names;
		std::vector<int> selection;
	};
	// Worked case: with {4, 1, 3} selected, removing item 1 drops it from the selection and
	// renumbers 4 to 3 and 3 to 2, keeping the order {3, 2}. An exclusive select past the end
	// clears the selection and selects nothing.
	const Case cases[] = {
	    {"remove between selected", {1, 3}, [](ItemList& l) { l.removeItem(2); }, "a,b,d,e", {1, 2}},
	    {"remove a selected item", {4, 1, 3}, [](ItemList& l) { l.removeItem(1); }, "a,c,d,e", {3, 2}},
	    {"remove past the end", {0}, [](ItemList& l) { l.removeItem(5); }, "a,b,c,d,e", {0}},
	    {"insert before selected", {0, 2}, [](ItemList& l) { l.insertItem(1, "x"); }, "a,x,b,c,d,e", {0, 3}},
	    {"insert at the end", {4}, [](ItemList& l) { l.insertItem(5, nullptr); }, "a,b,c,d,e,(null)", {4}},
	    {"insert far past the end appends", {}, [](ItemList& l) { l.insertItem(99, "z"); }, "a,b,c,d,e,z", {}},
	    {"exclusive select", {1, 2}, [](ItemList& l) { l.selectItem(4, true); }, "a,b,c,d,e", {4}},
	    {"adding select twice", {1}, [](ItemList& l) { l.selectItem(1, false); }, "a,b,c,d,e", {1}},
	    {"exclusive select past the end", {1}, [](ItemList& l) { l.selectItem(7, true); }, "a,b,c,d,e", {}},
	    {"deselect", {3, 0, 2}, [](ItemList& l) { l.deselectItem(0); }, "a,b,c,d,e", {3, 2}},
	    {"deselect unselected", {3}, [](ItemList& l) { l.deselectItem(1); }, "a,b,c,d,e", {3}},
	    {"clear items", {3}, [](ItemList& l) { l.clearItems(); }, "", {}},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ItemList list;
		fill(list);
		// Non-exclusive selects, so every index the case lists ends up selected.
		for(int s : c.selected) list.selectItem(s, false);
		c.edit(list);
		EXPECT_EQ(names(list), c.names);
		EXPECT_EQ(selection(list), c.selection);
		for(unsigned i = 0; i < list.getItemCount(); ++i) {
			const std::vector<int> sel = selection(list);
			// isSelected must agree with the selection list, and that list must hold a selected
			// index exactly once.
			EXPECT_EQ(list.isSelected(i), std::count(sel.begin(), sel.end(), (int)i) == 1) << "item " << i;
		}
	}
}

TEST(ItemList, GettersAndSettersOutOfRange) {
	ItemList list;
	fill(list);
	list.selectItem(3, false);
	list.setItemChecked(1, true);
	list.setItemIcon(2, 42);
	list.setItemData(0, Any(std::string("payload")));
	list.setItemName(4, "E");
	// Indexes at the end, just past it and far past it, the last being the largest unsigned value.
	for(unsigned bad : {5u, 6u, 0xffffffffu}) {
		list.setItemName(bad, "x");
		list.setItemIcon(bad, 9);
		list.setItemChecked(bad, true);
		list.setItemData(bad, Any(1));
		EXPECT_EQ(list.getItemName(bad), nullptr);
		EXPECT_EQ(list.getItemIcon(bad), -1);
		EXPECT_FALSE(list.isItemChecked(bad));
		EXPECT_TRUE(list.getItemData(bad).empty());
		EXPECT_FALSE(list.isSelected(bad));
	}
	EXPECT_EQ(names(list), "a,b,c,d,E");
	EXPECT_TRUE(list.isItemChecked(1));
	EXPECT_EQ(list.getItemIcon(2), 42);
	EXPECT_EQ(*list.getItemData(0).cast<std::string>(), "payload");
	EXPECT_EQ(list.getSelectedIndex(0), 3);
	EXPECT_STREQ(list.getSelectedName(0), "d");
	EXPECT_EQ(*list.getSelectedData(0).cast<int>(), 30);
	EXPECT_EQ(list.getSelectedIcon(0), 3);
	EXPECT_EQ(list.getSelectedIndex(1), -1);
	EXPECT_EQ(list.getSelectedName(1), nullptr);
	EXPECT_TRUE(list.getSelectedData(1).empty());
	EXPECT_EQ(list.getSelectedIcon(1), -1);
}

TEST(ItemList, NamesAreCopiesAndFindSkipsUnnamedItems) {
	ItemList list;
	char buffer[8] = "first";
	// An unnamed item at 0, which findItem has to pass over.
	list.addItem(nullptr);
	list.addItem(buffer);
	// Changing the caller's buffer after addItem leaves the stored name as 'first'.
	buffer[0] = 'X';
	list.setItemName(1, list.getItemName(1)); // renaming an item to its own text keeps it
	EXPECT_STREQ(list.getItemName(1), "first");
	const struct {
		const char* name;
		int index;
	} cases[] = {{"first", 1}, {"Xirst", -1}, {"", -1}, {nullptr, -1}};
	for(const auto& c : cases) EXPECT_EQ(list.findItem(c.name), c.index) << (c.name ? c.name : "null");
}

TEST(ItemList, ItemsFromDefinitionCountIsTheHighestKey) {
	const struct {
		std::vector<std::pair<const char*, const char*>> properties;
		const char* names;
	} cases[] = {
	    {{{"count", "2"}, {"0", "zero"}, {"1", "one"}, {"2", "two"}, {"3", "three"}}, "zero,one,two"},
	    {{{"0", "zero"}}, ""},
	    {{{"count", "1"}, {"1", "one"}}, "(null),one"},
	    {{{"count", "-1"}, {"0", "zero"}}, ""},
	};
	// The count key is the highest key read. count 2 takes keys 0 to 2 and leaves '3' out; no
	// count or a negative count makes no items; a key missing below the count leaves an item with
	// no name.
	for(const auto& c : cases) {
		gui::PropertyMap map;
		for(const auto& p : c.properties) map[p.first] = p.second;
		ItemList list;
		list.addItems(map);
		EXPECT_EQ(names(list), c.names);
		for(unsigned i = 0; i < list.getItemCount(); ++i) EXPECT_EQ(list.getItemIcon(i), 0);
	}
}

TEST(ItemList, SharingMovesEveryFormerSharerAndFreesTheLastStore) {
	CountingList a, b, c;
	a.addItem("a0");
	b.addItem("b0");
	b.addItem("b1");
	c.addItem("c0");
	a.shareItems(&c); // a and c now use c's items
	EXPECT_EQ(names(a), "c0");
	c.addItem("c1");
	EXPECT_EQ(names(a), "c0,c1");
	a.changed = b.changed = c.changed = 0;

	a.shareItems(&b); // both a and c move to b's store
	EXPECT_EQ(names(a), "b0,b1");
	EXPECT_EQ(names(c), "b0,b1");
	// The selection lives in the shared store, so a's select shows up in c.
	a.selectItem(1);
	EXPECT_EQ(c.getSelectedIndex(), 1);
	EXPECT_GT(b.changed, 0);
	EXPECT_GT(c.shared, 0);

	const int before = a.changed + b.changed + c.changed;
	b.addItem("b2"); // one notification reaches each sharer
	EXPECT_EQ(a.changed + b.changed + c.changed, before + 3);

	a.shareItems(&b); // already there: nothing
	EXPECT_EQ(names(a), "b0,b1,b2");

	b.shareItems(nullptr); // every sharer ends up with its own empty store
	for(ItemList* l : {(ItemList*)&a, (ItemList*)&b, (ItemList*)&c}) EXPECT_EQ(l->getItemCount(), 0u);
	// After the split the stores are separate, so a's item reaches no other list.
	a.addItem("only a");
	EXPECT_EQ(c.getItemCount(), 0u);
	EXPECT_EQ(b.getItemCount(), 0u);
}

TEST(ItemList, DestroyingASharerLeavesTheItemsWithTheOthers) {
	ItemList* a = new ItemList;
	a->addItem("x");
	{
		ItemList b;
		// b joins a's store and adds to it; the item stays with a after b goes out of scope.
		b.shareItems(a);
		b.addItem("y");
	}
	EXPECT_EQ(names(*a), "x,y");
	ItemList c;
	c.shareItems(a);
	delete a; // the store stays with c, which frees it last (checked by the sanitiser)
	EXPECT_EQ(names(c), "x,y");
	c.removeItem(0);
	EXPECT_EQ(names(c), "y");
}

} // namespace
