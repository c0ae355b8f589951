#pragma once

#include <cstddef>

// Room for nodes, taken from large blocks: a read of a million directories
// makes a million nodes, and the allocator's own bookkeeping and rounding
// would add a fifth to each. Any thread may take and give back (the disposal
// frees on its own); the blocks go back to the system once no node is left.
namespace NodePool {

// Room for one node of that size; raises std::bad_alloc.
void* Take(std::size_t size);
// The same size as taken.
void Give(void* room, std::size_t size) noexcept;

} // namespace NodePool
