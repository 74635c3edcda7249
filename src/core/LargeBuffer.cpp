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
// A huge page is cleared in about a fifth of a millisecond; one the host has to fetch page
// by page takes 4 to 5 ms, more than its small pages would. A thread that waits for its core
// while making one present may take a millisecond or so longer.
constexpr qint64 SlowHugePageNs = 2 * 1000 * 1000;

// Set once huge pages came slowly: the host's memory does not change its ways within one
// command, and a command that reads several files (a merge) would pay a slow one for each.
std::atomic<bool> g_hugePagesSlow{false};

qint64 nowNs()
{
    struct timespec t = {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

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
    // A huge page at a time, each timed while huge pages are still taken. The first slow one
    // gives them up: the system hands out the huge pages freed last first, and those the host
    // took back last, so that after one slow page the rest are slow too.
    const size_t end = std::min(offset + bytes, m_size);
    while (offset < end) {
        if (!m_hugePages.load(std::memory_order_relaxed)) {
            prefaultForWriting(m_data + offset, end - offset);
            return;
        }
        const size_t next = std::min(end, (offset + HugePage) & ~(HugePage - 1));
        const qint64 before = nowNs();
        prefaultForWriting(m_data + offset, next - offset);
        if (nowNs() - before > SlowHugePageNs && m_hugePages.exchange(false)) {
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
