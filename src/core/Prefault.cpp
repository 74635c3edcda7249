#include "core/Prefault.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"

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

void releaseBeforeExit(const void* data, size_t bytes)
{
#if defined(__linux__)
    constexpr uintptr_t Page = 4096;
    const uintptr_t begin = (uintptr_t(data) + Page - 1) & ~(Page - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~(Page - 1);
    if (!data || end <= begin)
        return;
    // Pieces of whole pages, a few for each thread; the system's bookkeeping of a range is
    // shared, so that many small ones would wait for each other.
    const Pieces pieces(qsizetype((end - begin) / Page), PageReleasePieces);
    runParallel(pieces.count(), [&](qsizetype p) {
        ::madvise(reinterpret_cast<void*>(begin + uintptr_t(pieces.begin(p)) * Page),
                  size_t(pieces.end(p) - pieces.begin(p)) * Page, MADV_DONTNEED);
    });
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace veritan
