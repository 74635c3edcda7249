// Memory for one large block that the program fills at once, such as a register file read
// whole. Taken from the system directly and, where it offers them, in pages of two megabytes
// instead of four kilobytes: a hundred megabytes then cost some fifty faults instead of tens
// of thousands, and the system's work per fault is most of what a fresh page costs. The
// contents are left as the system gives them; smaller blocks come from the heap.
#pragma once

#include <atomic>
#include <cstddef>

namespace veritan {

class LargeBuffer
{
public:
    LargeBuffer() = default;
    explicit LargeBuffer(size_t bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }

    // Makes [offset, offset + bytes) present before the caller writes it, as prefaultForWriting
    // does; threads may do so for ranges of their own at once. Huge pages that come much
    // slower than clearing them takes (a virtual machine whose host took back the memory the
    // guest left free hands them out so: every small page of one is then a fault of the host)
    // are given up for the rest of the block, which comes in small pages, and for the blocks
    // taken after it.
    void makePresent(size_t offset, size_t bytes);

private:
    void release();

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0; // bytes taken from the system with mmap; 0 when from the heap
    std::atomic<bool> m_hugePages{false};
};

} // namespace veritan
