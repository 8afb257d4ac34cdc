/*
 * Tests Delegate, a bindable callable typed by a function signature. It covers binding to member
 * functions, free functions, virtual methods, and member functions with a stored argument, plus
 * calling through each. It also checks how copies, rebinding, unbind and reset share or release
 * one bound callable. Target records every call as a string, so the order and arguments of calls
 * can be compared as one vector. Tracker counts its live instances in a static counter, so tests
 * built on tracked() can see exactly when the shared callable holding one Tracker is destroyed.
 * The tests that read that counter reset it first.
 */
#include "base/src/delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Counts live copies, so a test can see when the callable holding one is destroyed
struct Tracker {
	// Shared by all Tracker objects and never reset by the class itself, so each test that counts
	// sets it to 0 before measuring.
	static int live;
	int value;
	Tracker(int v) : value(v) { ++live; }
	// Copies must be counted too: the delegate stores a copy of the argument, and destroying that
	// copy decrements the count.
	Tracker(const Tracker& o) : value(o.value) { ++live; }
	~Tracker() { --live; }
};
int Tracker::live = 0;

struct Target {
	std::vector<std::string> calls;
	void onText(const char* text) { calls.push_back(std::string("text:") + text); }
	void onOther(const char* text) { calls.push_back(std::string("other:") + text); }
	void onTracked(const Tracker& t) { calls.push_back("tracked:" + std::to_string(t.value)); }
	void setSpeed(float speed) { calls.push_back("speed:" + std::to_string(speed)); }
	// Returns a value so a delegate with a non-void return can be checked: fill(3, 3) gives true,
	// fill(3, 4) gives false.
	bool fill(int row, int column) {
		calls.push_back("fill");
		return row == column;
	}
};

struct Shape {
	virtual ~Shape() {}
	// The base returns 0 for any scale, so a result of 4 * scale shows the override ran.
	virtual int sides(int scale) { return 0 * scale; }
};
struct Square : Shape {
	int sides(int scale) override { return 4 * scale; }
};

std::vector<std::string> staticCalls;
void staticHandler(const char* text) { staticCalls.push_back(text); }

struct Button {};
// The bound methods never read the Button* argument; they receive the stored argument instead.
typedef Delegate<void(Button*)> Pressed;

// A delegate whose callable holds one Tracker
Pressed tracked(Target* target, int value) {
	Pressed d;
	// The temporary Tracker dies at the end of this statement, so afterwards live counts only the
	// copy the delegate keeps.
	d.bind(target, &Target::onTracked, Tracker(value));
	return d;
}
} // namespace

TEST(Delegate, UnboundByDefault) {
	const Delegate<void(const char*)> d;
	EXPECT_FALSE(d.isBound());
	// The bool conversion must agree with isBound, even on a const delegate.
	EXPECT_FALSE((bool)d);
}

TEST(Delegate, FiresEachKindOfTarget) {
	Target target;
	Delegate<void(const char*)> member;
	member.bind(&target, &Target::onText);
	ASSERT_TRUE(member);
	member("a");

	staticCalls.clear();
	Delegate<void(const char*)> function(staticHandler);
	ASSERT_TRUE(function.isBound());
	function("b");
	Delegate<void(const char*)> bound;
	bound.bind(staticHandler);
	bound("c");
	EXPECT_EQ(staticCalls, (std::vector<std::string>{"b", "c"}));

	// Stored argument: the event's own argument is dropped, the int reaches the float parameter
	Pressed speed;
	// std::to_string of the float 2 gives 2.000000, which is the form the expected call list uses.
	speed.bind(&target, &Target::setSpeed, 2);
	Button button;
	speed(&button);
	// A null event argument still fires, because the stored argument replaces it.
	speed(nullptr);

	Delegate<bool(int, int)> ask;
	ask.bind(&target, &Target::fill);
	EXPECT_TRUE(ask(3, 3));
	EXPECT_FALSE(ask(3, 4));

	EXPECT_EQ(target.calls, (std::vector<std::string>{"text:a", "speed:2.000000", "speed:2.000000", "fill", "fill"}));
}

TEST(Delegate, VirtualMethodRunsOverride) {
	Square square;
	Shape* shape = &square;
	Delegate<int(int)> d;
	d.bind(shape, &Shape::sides);
	EXPECT_EQ(d(2), 8);
	Delegate<int(int)> direct;
	// Binding the derived object to the base method pointer still dispatches virtually: 4 * 3 =
	// 12.
	direct.bind(&square, &Shape::sides);
	EXPECT_EQ(direct(3), 12);
}

TEST(Delegate, CopiesShareOneCallable) {
	Target target;
	Tracker::live = 0;
	const struct {
		const char* what;
		int order[3]; // which of the three holders goes first, second, last
	} cases[] = {{"in order", {0, 1, 2}}, {"reversed", {2, 1, 0}}, {"original in the middle", {1, 0, 2}}};
	for(const auto& c : cases) {
		Pressed* holders[3];
		holders[0] = new Pressed(tracked(&target, 1));
		// holders[1] is filled by assignment and holders[2] by copy construction, so both ways of
		// copying are covered.
		holders[1] = new Pressed();
		*holders[1] = *holders[0];
		holders[2] = new Pressed(*holders[1]);
		// Three holders but only one Tracker: copies share the callable rather than duplicating
		// it.
		EXPECT_EQ(Tracker::live, 1) << c.what;
		for(int i = 0; i < 3; ++i) {
			// Every holder still left fires the shared target
			for(int j = i; j < 3; ++j) (*holders[c.order[j]])(nullptr);
			// Deleting in each case's order shows the callable lives until whichever holder goes
			// last, not only until the original goes.
			delete holders[c.order[i]];
			// The count stays 1 after the first two deletions and drops to 0 only after the third.
			EXPECT_EQ(Tracker::live, i < 2 ? 1 : 0) << c.what << " after " << i + 1;
		}
	}
	// Each case fires 3 + 2 + 1 = 6 times, and the three cases give 18 calls.
	EXPECT_EQ(target.calls.size(), 18u);
}

TEST(Delegate, RebindingLeavesOtherHoldersOnOldTarget) {
	Target target;
	Tracker::live = 0;
	Pressed a = tracked(&target, 1);
	Pressed b;
	b = a;
	// Rebinding a builds a new callable instead of changing the shared one, so b keeps Tracker 1
	// and two Trackers are live.
	a.bind(&target, &Target::onTracked, Tracker(2));
	EXPECT_EQ(Tracker::live, 2);
	a(nullptr);
	b(nullptr);
	EXPECT_EQ(target.calls, (std::vector<std::string>{"tracked:2", "tracked:1"}));

	// A second bind with nothing else sharing destroys the first callable at once
	a.bind(&target, &Target::onTracked, Tracker(3));
	// Tracker 2 was held only by a, so it is destroyed and Tracker 3 takes its place, leaving 2
	// live.
	EXPECT_EQ(Tracker::live, 2);
	b.bind(&target, &Target::onTracked, Tracker(4));
	// In the same way, b's Tracker 1 goes and Tracker 4 replaces it.
	EXPECT_EQ(Tracker::live, 2);
}

TEST(Delegate, UnbindAndAssignment) {
	Target target;
	Tracker::live = 0;
	{
		Pressed a = tracked(&target, 5);
		Pressed b = a;
		a.unbind();
		EXPECT_FALSE(a);
		ASSERT_TRUE(b);
		b(nullptr);
		EXPECT_EQ(Tracker::live, 1);

		// Self-assignment must keep the share; giving it up before taking it again would destroy
		// the callable b still uses.
		b = b;
		EXPECT_TRUE(b);
		EXPECT_EQ(Tracker::live, 1);
		b(nullptr);

		// Assigning an unbound delegate gives up the share
		b = a;
		EXPECT_FALSE(b);
		// b was the last holder, so its Tracker is destroyed.
		EXPECT_EQ(Tracker::live, 0);

		const Pressed empty;
		Pressed c(empty);
		EXPECT_FALSE(c);
		// The temporary's share ends with this statement, which leaves c as the only holder.
		c = tracked(&target, 6);
		EXPECT_EQ(Tracker::live, 1);
	}
	// Leaving the scope destroys c and with it the last Tracker.
	EXPECT_EQ(Tracker::live, 0);
	// Only the two calls through b were made; the delegate bound with 6 was never fired.
	EXPECT_EQ(target.calls, (std::vector<std::string>{"tracked:5", "tracked:5"}));
}

TEST(Delegate, ResetAndUnbindReleaseTheShare) {
	Target target;
	const struct {
		const char* what;
		void (*release)(Pressed&);
	} cases[] = {{"reset", [](Pressed& d) { d.reset(); }}, {"unbind", [](Pressed& d) { d.unbind(); }}};
	for(const auto& c : cases) {
		Tracker::live = 0;
		target.calls.clear();
		Pressed a = tracked(&target, 7);
		Pressed b = a;
		// Either release drops only a's share, so b keeps the callable alive.
		c.release(a);
		EXPECT_FALSE(a.isBound()) << c.what;
		ASSERT_TRUE(b.isBound()) << c.what;
		EXPECT_EQ(Tracker::live, 1) << c.what;
		b(nullptr);
		// Releasing an unbound delegate again changes nothing
		c.release(a);
		EXPECT_TRUE(b.isBound()) << c.what;
		// The last holder's release destroys the callable
		c.release(b);
		EXPECT_FALSE(b.isBound()) << c.what;
		EXPECT_EQ(Tracker::live, 0) << c.what;
		// A released delegate can be bound again
		a = tracked(&target, 8);
		a(nullptr);
		EXPECT_EQ(target.calls, (std::vector<std::string>{"tracked:7", "tracked:8"})) << c.what;
	}
}

TEST(Delegate, RebindToAnotherMethod) {
	Target target;
	Delegate<void(const char*)> d;
	d.bind(&target, &Target::onText);
	// keep shares the onText binding, and rebinding d to onOther leaves it untouched.
	Delegate<void(const char*)> keep = d;
	d.bind(&target, &Target::onOther);
	d("x");
	keep("y");
	EXPECT_EQ(target.calls, (std::vector<std::string>{"other:x", "text:y"}));
}
