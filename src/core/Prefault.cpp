#include "core/Prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace veritan {

void prefaultForWriting(void* data, size_t bytes)
{
#if defined(__linux__)
    // MADV_POPULATE_WRITE (Linux 5.14); older systems refuse it, and the pages then come as
    // they are written.
    constexpr int PopulateWrite = 23;
    constexpr uintptr_t Page = 4096;
    // A few pages are not worth the call.
    if (!data || bytes < 16 * Page)
        return;
    const uintptr_t begin = (uintptr_t(data) + Page - 1) & ~(Page - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~(Page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, PopulateWrite);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace veritan
