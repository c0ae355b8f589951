#pragma once

#include <cstddef>

// How many files this process may hold open at once (the soft limit); a
// modest figure when the system does not say.
std::size_t OpenFileLimit();

// How many more it may open now: the limit less the descriptors it holds.
std::size_t FreeFileDescriptors();

// Grows the process's table of descriptors so that `count` more than it holds
// now fit, within the limit. The kernel grows the table as descriptors are
// opened, and each time it does while several threads share it, every open
// of every thread waits for it; a read about to open many from many threads
// pays that once, before they start.
void ReserveFileDescriptors(std::size_t count);
