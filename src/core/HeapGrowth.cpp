#include "core/HeapGrowth.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veritan {

void growHeapsInLargeSteps()
{
#if defined(__GLIBC__)
    // A heap of a thread is at most 64 MiB, so a step of that size makes it whole at once.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

} // namespace veritan
