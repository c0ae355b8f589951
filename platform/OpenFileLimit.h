#pragma once

#include <cstddef>

// How many files this process may hold open at once (the soft limit); a
// modest figure when the system does not say.
std::size_t OpenFileLimit();
