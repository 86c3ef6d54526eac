#pragma once

#include <cstddef>

// The process's heap, for the memory benchmarks.
namespace Heap {

// Bytes the allocator has handed out and not yet taken back.
std::size_t inUse();

}  // namespace Heap
