#include "core/LargeBuffer.h"

#include "core/Prefault.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <utility>

#include <time.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace veritan {
namespace {

constexpr size_t HugePage = size_t(2) << 20;
// Below a few huge pages the heap serves as well.
constexpr size_t MappedFrom = 4 * HugePage;
// A huge page is cleared in a fifth to half a millisecond; its 512 small pages cost 1.3 to
// 1.6 ms on a virtual machine (2.5 to 3 us a page, most of it the system's work per fault), a
// third of a millisecond on a machine of its own. A virtual machine whose host took back the
// memory the guest left free hands out huge pages that take 4 to 10 ms, every small page of
// one a fault of the host, while those freed in the last seconds come back as fast as ever.
// Both kinds come mixed: the slow ones at first now and then, all of them once the fast ones
// run out. What they cost is kept over the whole command, so that a command that reads several
// files (a merge) goes on from what the earlier ones found; the flag is set once they are
// given up.
HugePageCosts g_hugePageCosts;
std::atomic<bool> g_hugePagesSlow{false};

qint64 nowNs()
{
    struct timespec t = {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

bool HugePageCosts::tooSlow(size_t bytes, qint64 ns)
{
    const qint64 over = ns - qint64(bytes) * BudgetNs / qint64(HugePage);
    qint64 behind = m_behindNs.load(std::memory_order_relaxed);
    qint64 now = 0;
    do
        now = std::max<qint64>(0, behind + over);
    while (!m_behindNs.compare_exchange_weak(behind, now, std::memory_order_relaxed));
    return now > SlackNs;
}

LargeBuffer::LargeBuffer(size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
#if defined(__linux__)
    if (bytes >= MappedFrom) {
        const size_t length = (bytes + HugePage - 1) & ~(HugePage - 1);
        // One huge page more, so that the block can start at a huge page's boundary.
        void* at = ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED) {
            char* const base = static_cast<char*>(at);
            char* const aligned = reinterpret_cast<char*>(
                (reinterpret_cast<size_t>(base) + HugePage - 1) & ~(HugePage - 1));
            // The unaligned ends go back at once.
            if (aligned > base)
                ::munmap(base, size_t(aligned - base));
            if (const size_t tail = size_t(base + length + HugePage - (aligned + length)))
                ::munmap(aligned + length, tail);
            // A system without huge pages, or with them off, refuses: small pages come instead.
            m_hugePages = !g_hugePagesSlow.load(std::memory_order_relaxed) &&
                          ::madvise(aligned, length, MADV_HUGEPAGE) == 0;
            m_data = aligned;
            m_mapped = length;
            return;
        }
    }
#endif
    m_data = new char[bytes];
}

LargeBuffer::~LargeBuffer()
{
    release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)), m_hugePages(other.m_hugePages.exchange(false))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_hugePages = other.m_hugePages.exchange(false);
    }
    return *this;
}

void LargeBuffer::makePresent(size_t offset, size_t bytes)
{
#if defined(__linux__)
    // A huge page at a time, each timed while huge pages are still taken; once they have cost
    // more than their budget, the rest comes in small pages.
    const size_t end = std::min(offset + bytes, m_size);
    while (offset < end) {
        if (!m_hugePages.load(std::memory_order_relaxed)) {
            prefaultForWriting(m_data + offset, end - offset);
            return;
        }
        const size_t next = std::min(end, (offset + HugePage) & ~(HugePage - 1));
        const qint64 before = nowNs();
        prefaultForWriting(m_data + offset, next - offset);
        if (g_hugePageCosts.tooSlow(next - offset, nowNs() - before) && m_hugePages.exchange(false)) {
            ::madvise(m_data, m_mapped, MADV_NOHUGEPAGE);
            g_hugePagesSlow = true;
        }
        offset = next;
    }
#else
    prefaultForWriting(m_data + offset, bytes);
#endif
}

void LargeBuffer::release()
{
#if defined(__linux__)
    if (m_mapped) {
        ::munmap(m_data, m_mapped);
        m_data = nullptr;
        m_mapped = 0;
        return;
    }
#endif
    delete[] m_data;
    m_data = nullptr;
}

} // namespace veritan
