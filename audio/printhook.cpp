#include "audio/audio.h"
#include "base/src/log.h"

// Stands in until a program provides its own printHook (the game's entry point does); a
// strong definition elsewhere replaces this one at link time.
__attribute__((weak)) void printHook(const char* text) { logPrint("%s", text); }
