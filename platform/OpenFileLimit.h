#pragma once

#include <cstddef>

// How many files this process may hold open at once (the soft limit); a
// modest figure when the system does not say.
std::size_t OpenFileLimit();

// How many more it may open now: the limit less the descriptors it holds.
std::size_t FreeFileDescriptors();
