// Fresh memory that a thread is about to fill, made present in one call. Each page of a fresh
// allocation costs a fault when first written; a hundred megabytes are tens of thousands of
// faults, and asking the system for the pages of a range at once costs about a third less.
// Nothing else changes: where the system cannot do it, the pages come as they are written.
#pragma once

#include <cstddef>

namespace veritan {

// The whole pages within [data, data + bytes), which the caller is about to write.
void prefaultForWriting(void* data, size_t bytes);

} // namespace veritan
