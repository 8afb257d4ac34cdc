/*
 * Tests the shop panel: a layout loaded from a string supplies the panel and a button template,
 * and a test world receives what is bought. SetUp registers widget classes and defines items
 * before loading the layout and building a Shop on the item definitions. Tests drive the Shop
 * through setGold, addGold, show, onBuy and getTooltip, then check buttons, the gold label, the
 * world's characters and items, and tooltip text. TearDown destroys the Shop before resetting the
 * globals it was built from.
 */
#include "game/shop.h"
#include "tests/game/world_fixture.h"

#include "src/gui/button.h"
#include "src/gui/icon.h"
#include "src/gui/iconlist.h"
#include "src/gui/label.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
// Each shop button is made from the "shopicon" template, whose "_icon" and "_text" parts the tests
// read; "outside" is a button the shop did not make, so it has no tooltip.
const char* SHOP_GUI = R"(<gui width="400" height="300">
	<skin name="default"><state name="normal" coord="0 0 4 4"/></skin>
	<iconlist name="tools">
		<icon name="recruit" rect="0 0 16 16"/>
		<icon name="axe0" rect="16 0 16 16"/>
		<icon name="axe1" rect="32 0 16 16"/>
		<icon name="bag0" rect="48 0 16 16"/>
	</iconlist>
	<template name="shopicon" class="Button" rect="0 0 40 40">
		<widget name="_icon" class="Icon" rect="2 2 16 16" iconlist="tools"/>
		<widget name="_text" class="Label" rect="0 20 40 20"/>
	</template>
	<widget name="shop" class="Widget" rect="10 10 300 200">
		<widget name="shopitems" class="Widget" rect="0 0 300 160"/>
		<widget name="orelabel" class="Label" rect="0 160 300 40"/>
		<widget name="outside" class="Button" rect="0 0 10 10"/>
	</widget>
</gui>)";

// Two open rows inside walls; the shop sits at x 3.5 on row 1, which is where a hired worker
// stands.
const std::vector<std::string> ROOM = {
    "##############",
    "#............#",
    "#............#",
    "##############",
};

class ShopTest : public testing::Test {
protected:
	void SetUp() override {
		gui::registerWidgetClasses();
		testing_world::defineItems();
		root.reset(new gui::Root(400, 300));
		root->loadString(SHOP_GUI);
		panel = root->getWidget<gui::Widget>("shop");
		ASSERT_NE(nullptr, panel);
		items = root->getWidget<gui::Widget>("shopitems");
		shop.reset(new Shop(panel, w.world.get(), GameGlobals::variables["items"]));
		// Set before the world gets the shop, so bought workers and items appear at this position.
		shop->setPosition(vec3(3.5f, 1, -2));
		w.world->setShop(shop.get());
	}
	void TearDown() override {
		shop.reset();
		GameGlobals::reset();
	}
	// Children of "shopitems" in creation order: hire first, then the items.
	gui::Button* button(int i) { return gui::Widget::cast<gui::Button>(items->getChild(i)); }

	TestWorld w{ROOM};
	std::unique_ptr<gui::Root> root;
	gui::Widget* panel = nullptr;
	gui::Widget* items = nullptr;
	std::unique_ptr<Shop> shop;
};
} // namespace

TEST_F(ShopTest, HireFirstThenEveryItemWithACost) {
	// Gold is an item definition with no cost, so it gets no button.
	ASSERT_EQ(4, items->getChildCount()); // gold has no cost
	const char* captions[] = {"10", "5", "12", "8"};
	const char* icons[] = {"recruit", "axe0", "axe1", "bag0"};
	for(int i = 0; i < 4; ++i) {
		EXPECT_STREQ(captions[i], button(i)->getCaption());
		EXPECT_EQ(root->getIconList("tools")->find(icons[i]), button(i)->getIcon());
	}
	EXPECT_FALSE(shop->isVisible());
}

TEST_F(ShopTest, ButtonsFollowTheGoldWhileThePanelIsOpen) {
	shop->setGold(9);
	shop->show(true);
	struct Case {
		int gold;
		bool hire, axe0, axe1, bag0;
	} cases[] = {{9, false, true, false, true}, {10, true, true, false, true}, {4, false, false, false, false}};
	for(const Case& c : cases) {
		shop->setGold(c.gold);
		const bool expected[] = {c.hire, c.axe0, c.axe1, c.bag0};
		for(int i = 0; i < 4; ++i) {
			EXPECT_EQ(expected[i], button(i)->isEnabled()) << c.gold << " " << i;
			gui::Icon* icon = button(i)->getTemplatePart<gui::Icon>("_icon");
			// A disabled button's icon is tinted grey rather than hidden.
			EXPECT_EQ(expected[i] ? 0xffffffu : 0x808080u, icon->getColour() & 0xffffff) << c.gold << " " << i;
		}
	}
	EXPECT_STREQ("Gold: 4\n", root->getWidget<gui::Label>("orelabel")->getCaption());
}

TEST_F(ShopTest, GoldSetWhileClosedShowsWhenOpened) {
	shop->setGold(3);
	shop->show(true);
	shop->setGold(7);
	shop->show(false);
	shop->addGold(5);
	// The label is not refreshed while the panel is closed: it still shows 7, not 7 + 5.
	EXPECT_STRNE("Gold: 12\n", root->getWidget<gui::Label>("orelabel")->getCaption());
	shop->show(true);
	EXPECT_STREQ("Gold: 12\n", root->getWidget<gui::Label>("orelabel")->getCaption());
}

TEST_F(ShopTest, BuyingAWorkerAToolAndABagCostsTheirPrice) {
	shop->setGold(40);
	{
		// Keeps the purchase messages out of the test output.
		LogCapture quiet;
		shop->onBuy(button(0));
		shop->onBuy(button(2));
		shop->onBuy(button(3));
	}
	// 40 - 10 - 12 - 8 = 10 gold left.
	EXPECT_EQ(40 - 10 - 12 - 8, shop->getGold());
	ASSERT_EQ(1u, w.world->getCharacters().size());
	// The worker appears on the tile under the shop: x 3.5 floors to 3.
	EXPECT_EQ(Point(3, 1), w.world->getCharacters()[0]->getTile());
	const std::vector<Item*> bought = w.world->getEquipmentItems();
	ASSERT_EQ(2u, bought.size());
	EXPECT_EQ(Item::TOOL, bought[0]->getType());
	// Button 2 is axe1, whose stat is 2.
	EXPECT_EQ(2, bought[0]->getStat());
	EXPECT_EQ(Item::BAG, bought[1]->getType());
	for(Item* i : bought) {
		EXPECT_TRUE(i->isFalling());
		EXPECT_EQ(3, (int)i->getPosition().x);
	}
	// 10 gold left: only what costs at most 10
	EXPECT_TRUE(button(0)->isEnabled());
	// axe1 costs 12, more than the 10 left.
	EXPECT_FALSE(button(2)->isEnabled());
	EXPECT_TRUE(button(3)->isEnabled());
}

TEST_F(ShopTest, TooltipsDescribeEntriesAndStayInTheirBuffer) {
	EXPECT_STREQ("Pick\nDigs earth\nStrength: 1\nCost: 5 gold", shop->getTooltip(button(1)));
	EXPECT_STREQ("Bag\nCarries gold\nCapacity: 4\nCost: 8 gold", shop->getTooltip(button(3)));
	EXPECT_STREQ("Hire Worker\nYou will have to buy them equipment\nCost: 10 gold", shop->getTooltip(button(0)));
	EXPECT_STREQ("", shop->getTooltip(root->getWidget<gui::Widget>("outside")));
	EXPECT_STREQ("", shop->getTooltip(nullptr));

	// A description longer than the buffer is cut, never written past it
	script::Variable entry = GameGlobals::variables["items"]["axe0"];
	// Changing the definition after the Shop was built still changes the tooltip, so the text is
	// looked up when asked for.
	entry["description"] = std::string(3000, 'x').c_str();
	const std::string text = shop->getTooltip(button(1));
	// The 3000 x's are cut so the whole tooltip is 1023 characters, still starting with the name
	// line.
	EXPECT_EQ(1023u, text.size());
	EXPECT_EQ("Pick\nxxx", text.substr(0, 8));
}
