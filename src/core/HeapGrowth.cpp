#include "core/HeapGrowth.h"

// Included whatever the library: glibc tells itself apart only once one of its headers is in.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace veritan {

void growHeapsInLargeSteps()
{
#if defined(__GLIBC__) && defined(M_TOP_PAD)
    // A heap of a thread is at most 64 MiB, so a step of that size makes it whole at once.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

} // namespace veritan
