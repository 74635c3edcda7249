// Fresh memory that a thread is about to fill, made present in one call. Each page of a fresh
// allocation costs a fault when first written; a hundred megabytes are tens of thousands of
// faults, and asking the system for the pages of a range at once costs about a third less.
// Nothing else changes: where the system cannot do it, the pages come as they are written.
#pragma once

#include <cstddef>

namespace veritan {

// The whole pages within [data, data + bytes), which the caller is about to write.
void prefaultForWriting(void* data, size_t bytes);

// For a program about to end: gives the whole pages within [data, data + bytes) back to the
// system now, a part on each worker thread. The end of a process frees its memory on one
// thread, about 15 ms for a register of a hundred megabytes; spread over the cores it costs a
// fraction of that. What the pages held is gone: nothing may read them afterwards.
void releaseBeforeExit(const void* data, size_t bytes);

} // namespace veritan
