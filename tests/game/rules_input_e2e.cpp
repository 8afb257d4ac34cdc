// Rules of the player's input on the world that the other input tests leave open, through the
// real game state on the hand-made world of play_fixture.h.
#include "game/digoverlay.h"
#include "game/shop.h"
#include "game/visibilitymap.h"
#include "tests/game/play_fixture.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>

using testing_play::RoomGame;

namespace {

class InputRules : public RoomGame {};

// The right button pressed during a drag cancels it even while the left one stays down: letting
// go of the right and then of the left places nothing, and keeps the tool (the right click
// ended with the left held, so it cancels nothing else)
TEST_F(InputRules, TheRightButtonCancelsADragAlsoWithTheLeftHeld) {
	resume();
	worker()->setJobFlags(0);
	play->key(KEY_SPACE);
	play->key(KEY_1);
	play->pointAtTile(Point(34, 19));
	play->step();
	play->button(1, true);
	play->step();
	play->pointAtTile(Point(37, 19));
	play->step();
	play->button(3, true); // left and right held
	play->step();
	play->button(3, false); // the left alone
	play->step(2);
	play->button(1, false);
	play->step(2);
	EXPECT_EQ(orders(19, 33, 38), "......");
	EXPECT_EQ(demo->getTool(), DigOverlay::ORDER_DIG);

	// The same drag without the right button orders the rock of its box
	play->pointAtTile(Point(34, 19));
	play->step();
	play->button(1, true);
	play->step();
	play->pointAtTile(Point(37, 19));
	play->step(2);
	play->button(1, false);
	play->step(2);
	EXPECT_EQ(orders(19, 33, 38), ".1111.");
}

// '-' slows a running game but leaves a paused one alone: paused at speed 3 it stays paused,
// and the pause key resumes at speed 3
TEST_F(InputRules, MinusLeavesAPausedGameAlone) {
	resume();
	play->clickWidget("s3");
	play->key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	play->key(KEY_MINUS);
	EXPECT_TRUE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 3.0f);
	play->key(KEY_SPACE);
	EXPECT_FALSE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 3.0f);
	play->key(KEY_MINUS);
	EXPECT_FALSE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 2.0f);
}

// Alt with F12 twice: everything seen, then everything hidden but the tiles nearer the chest's
// tile than 5 (one at exactly 5 stays hidden). The tiles looked at lie on the side away from
// the worker, which sees 8 tiles around itself.
TEST_F(InputRules, AltF12HidesAllButFiveTilesAroundTheChest) {
	resume();
	play->key(KEY_SPACE);
	play->chord(KEY_LALT, KEY_F12);
	play->chord(KEY_LALT, KEY_F12);
	const VisibilityMap* seen = demo->getVisibility();
	const Point chest = demo->getShop()->getTile();
	ASSERT_FALSE(seen->isVisible(Point(0, 0)));
	const struct {
		Point offset;
		bool visible;
	} cases[] = {{Point(-4, 0), true}, {Point(-3, 3), true}, {Point(-4, 2), true},
	             {Point(-5, 0), false}, {Point(-4, 3), false}, {Point(-3, 4), false}};
	for(const auto& c : cases)
		EXPECT_EQ(seen->isVisible(chest + c.offset), c.visible) << c.offset.x << "," << c.offset.y;
}

// The listener sits at the camera every step, also while paused: after a keyboard pan the
// sound is heard from where the camera went
TEST_F(InputRules, TheListenerFollowsTheCamera) {
	resume();
	play->key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	play->hold(KEY_D, true);
	play->step(20);
	play->hold(KEY_D, false);
	play->step();
	const vec3 camera = demo->getCamera()->getPosition();
	ASSERT_GT(camera.x, 32.5f) << "the camera moved";
	float listener[3] = {0, 0, 0};
	alGetListenerfv(AL_POSITION, listener);
	EXPECT_EQ(vec3(listener[0], listener[1], listener[2]), camera);
}

} // namespace
