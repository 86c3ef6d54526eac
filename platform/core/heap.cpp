/*
 * Reads glibc's mallinfo2, whose size_t fields hold counts above 2 GiB.
 */
#include "platform/core/heap.h"

#include <malloc.h>

std::size_t Heap::inUse() { return mallinfo2().uordblks; }
