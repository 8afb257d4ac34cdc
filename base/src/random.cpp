#include "base/src/random.h"

#include <cstdint>

namespace base {
// Only the low 32 bits of the state matter for the result, so a fixed 32-bit state gives
// the same sequence whatever the width of long.
static thread_local uint32_t s_next = 1;

int rand() {
	s_next = s_next * 1103515245u + 12345u;
	return (int)((s_next / 65536u) % 32768u);
}

void srand(unsigned seed) { s_next = seed; }
} // namespace base
