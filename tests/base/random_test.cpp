/*
 * Checks base::srand and base::rand: the fixed sequences for given seeds, the range 0 to
 * RANDOM_MAX, and a separate generator state for each thread.
 */
#include "base/src/random.h"
#include "base/src/thread.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Random, SampleSequenceFromEachSeed) {
	const struct {
		unsigned seed;
		std::vector<int> values;
	} cases[] = {
	    {1, {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}},
	    {0, {0, 21468, 9988, 22117, 3498, 16927, 16045, 19741, 12122, 8410}},
	    {42, {19081, 17033, 15269, 25461, 13856, 1093, 13677, 26500, 20065, 23425}},
	};
	for(const auto& c : cases) {
		base::srand(c.seed);
		std::vector<int> values;
		for(size_t i = 0; i < c.values.size(); ++i) values.push_back(base::rand());
		EXPECT_EQ(values, c.values) << "seed " << c.seed;
	}

	base::srand(7);
	// A long run from another seed must stay in range, and ASSERT stops at the first value that
	// does not.
	for(int i = 0; i < 100000; ++i) {
		const int v = base::rand();
		ASSERT_GE(v, 0);
		ASSERT_LE(v, base::RANDOM_MAX);
	}
}

TEST(Random, EachThreadHasItsOwnSequence) {
	base::srand(1);
	const int first = base::rand();

	// A new thread starts from seed 1, and its draws leave this thread's sequence alone
	std::vector<int> other;
	base::Thread thread;
	thread.start(
	    [&other](int) {
		    for(int i = 0; i < 3; ++i) other.push_back(base::rand());
		    base::srand(99);
		    base::rand();
	    },
	    0);
	thread.wait();
	// The thread drew the seed-1 sequence from its start. Main's next draw continues its own
	// sequence at the second value, untouched by the thread's srand(99).
	EXPECT_EQ(other, (std::vector<int>{16838, 5758, 10113}));
	EXPECT_EQ(first, 16838);
	EXPECT_EQ(base::rand(), 5758);
}
