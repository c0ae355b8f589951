#pragma once

#include <cstddef>

// Room for nodes, taken from large blocks: a read of a million directories
// makes a million nodes, and the allocator's own bookkeeping and rounding
// would add a fifth to each. Any thread may take and give back (the disposal
// frees on its own); a block goes back to the system once none of its nodes
// is left.
namespace NodePool {

// Room for one node of that size; raises std::bad_alloc.
void* Take(std::size_t size);
// The same size as taken.
void Give(void* room, std::size_t size) noexcept;

// Blocks taken from the system; 0 in a build for the address sanitizer,
// which takes every node from the system on its own.
std::size_t BlocksHeld();

} // namespace NodePool
