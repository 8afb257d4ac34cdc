#include "base/src/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using base::Thread;

namespace {
// Work that blocks until released, so a test controls when a thread ends
struct Gate {
	std::atomic<bool> open{false};
	std::atomic<bool> started{false};
	void pass() {
		started = true;
		while(!open) Thread::sleep(1);
	}
};

// Records whether its thread still counted as running when the work object was deleted
struct Work : Thread::ThreadData {
	Gate* gate;
	std::atomic<int>* deleted;
	std::atomic<int>* runningAtDelete;
	Work(Gate* g, std::atomic<int>* d, std::atomic<int>* r) : gate(g), deleted(d), runningAtDelete(r) {}
	void run() override {
		if(gate) gate->pass();
	}
	~Work() override {
		if(owner->isRunning()) ++*runningAtDelete;
		++*deleted;
	}
};

std::atomic<int> functionArgument{0};
void storeArgument(int value) { functionArgument = value; }
void storeIndex(unsigned index) { functionArgument = (int)index + 100; }
int storeArgumentTwice(int value) {
	functionArgument = 2 * value;
	return 0;
}

// Gives up after a few seconds so a broken flag fails the test instead of hanging it
bool waitFor(const std::atomic<bool>& flag) {
	for(int i = 0; i < 5000 && !flag; ++i) Thread::sleep(1);
	return flag;
}
} // namespace

TEST(Thread, RunsFunctionsAndCallables) {
	Thread thread;
	EXPECT_FALSE(thread.isRunning());

	ASSERT_TRUE(thread.start(storeArgument, 41));
	thread.wait();
	EXPECT_FALSE(thread.isRunning());
	EXPECT_EQ(functionArgument, 41);

	ASSERT_TRUE(thread.start(storeArgumentTwice, 5));
	thread.wait();
	EXPECT_EQ(functionArgument, 10);

	// Any other plain function goes through the callable form
	ASSERT_TRUE(thread.start(storeIndex, 7u));
	thread.wait();
	EXPECT_EQ(functionArgument, 107);

	std::atomic<unsigned> seen{0};
	const std::string label = "worker";
	ASSERT_TRUE(thread.start([&seen, label](unsigned index) { seen = index + (unsigned)label.size(); }, 3u));
	thread.wait();
	EXPECT_EQ(seen, 9u);
}

TEST(Thread, RunningFlagAndWorkObjectLifetime) {
	Gate gate;
	std::atomic<int> deleted{0}, runningAtDelete{0};
	Thread thread;
	ASSERT_TRUE(thread.begin(new Work(&gate, &deleted, &runningAtDelete)));
	// The flag is already up when start returns, before the work has begun
	EXPECT_TRUE(thread.isRunning());
	ASSERT_TRUE(waitFor(gate.started));

	// A second start while the work runs is refused, and its work object is not leaked
	EXPECT_FALSE(thread.start(storeArgument, 1));
	std::atomic<int> refusedDeleted{0}, refusedRunning{0};
	EXPECT_FALSE(thread.begin(new Work(nullptr, &refusedDeleted, &refusedRunning)));
	EXPECT_EQ(refusedDeleted, 1);
	EXPECT_EQ(deleted, 0);
	EXPECT_TRUE(thread.isRunning());

	gate.open = true;
	thread.wait();
	EXPECT_FALSE(thread.isRunning());
	// The work object went before the flag was cleared
	EXPECT_EQ(deleted, 1);
	EXPECT_EQ(runningAtDelete, 1);

	// The same thread object starts again
	ASSERT_TRUE(thread.begin(new Work(nullptr, &deleted, &runningAtDelete)));
	thread.wait();
	EXPECT_EQ(deleted, 2);
	EXPECT_EQ(runningAtDelete, 2);
}

// Without a run the flag is clear, so wait returns instead of polling forever (a hang here
// ends the test by the runner's timeout; no clock is read, so a busy machine cannot fail it)
TEST(Thread, WaitOnIdleThreadReturnsAtOnce) {
	Thread thread;
	EXPECT_FALSE(thread.isRunning());
	thread.wait();
	thread.join();
	EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, DestroyedWhileRunningWarnsAndDoesNotWait) {
	Gate gate;
	struct Done : Thread::ThreadData {
		Gate* gate;
		std::atomic<bool>* done;
		void run() override { gate->pass(); }
		~Done() override { *done = true; }
	};
	std::atomic<bool> done{false};
	Done* work = new Done();
	work->gate = &gate;
	work->done = &done;

	testing::internal::CaptureStdout();
	{
		Thread thread;
		ASSERT_TRUE(thread.begin(work));
		ASSERT_TRUE(waitFor(gate.started));
	}
	const std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("Warning: Thread still running\n"), std::string::npos) << output;
	EXPECT_FALSE(done);

	// The work carries on after its thread object is gone and still ends cleanly
	gate.open = true;
	EXPECT_TRUE(waitFor(done));
	Thread::sleep(20);
}

TEST(Mutex, IsReentrant) {
	base::Mutex mutex;
	mutex.lock();
	EXPECT_TRUE(mutex.tryLock());
	mutex.unlock();
	{
		base::MutexLock inner(&mutex);
		EXPECT_TRUE(inner.isLocked());
	}
	mutex.unlock();

	// Released as often as it was taken: another thread gets it now
	std::atomic<bool> got{false}, checked{false};
	Thread other;
	other.start(
	    [&](int) {
		    got = mutex.tryLock();
		    if(got) mutex.unlock();
		    checked = true;
	    },
	    0);
	ASSERT_TRUE(waitFor(checked));
	EXPECT_TRUE(got);
	other.wait();
}

TEST(Mutex, TryLockHeldByAnotherThread) {
	base::Mutex mutex;
	Gate gate;
	std::atomic<bool> holding{false};
	Thread holder;
	holder.start(
	    [&](int) {
		    base::MutexLock lock(&mutex);
		    holding = true;
		    gate.pass();
	    },
	    0);
	ASSERT_TRUE(waitFor(holding));
	{
		base::MutexLock attempt(&mutex, false);
		EXPECT_FALSE(attempt.isLocked());
	}
	// The failed attempt did not unlock the holder's lock
	EXPECT_FALSE(mutex.tryLock());

	gate.open = true;
	holder.wait();
	{
		base::MutexLock attempt(&mutex, false);
		EXPECT_TRUE(attempt.isLocked());
	}
	EXPECT_TRUE(mutex.tryLock());
	mutex.unlock();
}
