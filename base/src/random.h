// The program's one random generator, in place of the C library's rand and srand.
// Values are 15 bits (0 to RANDOM_MAX) from the C standard's sample linear congruential
// generator, and every thread has a state of its own that starts as if seeded with 1, so a
// seeded sequence on one thread is never disturbed by another thread's draws.
#pragma once

namespace base {
const int RANDOM_MAX = 32767;

// Next value of this thread's sequence, 0 to 32767
int rand();
// Restarts this thread's sequence
void srand(unsigned seed);
} // namespace base
