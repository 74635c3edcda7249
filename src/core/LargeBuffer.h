// Memory for one large block that the program fills at once, such as a register file read
// whole. Taken from the system directly and, where it offers them, in pages of two megabytes
// instead of four kilobytes: a hundred megabytes then cost some fifty faults instead of tens
// of thousands, and the system's work per fault is most of what a fresh page costs. The
// contents are left as the system gives them; smaller blocks come from the heap.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>

namespace veritan {

// Whether huge pages still pay, from what each one cost to make present. A huge page may cost
// up to a budget (what its 512 small pages cost on a virtual machine); those that cost less
// make up for later ones that cost more, but only for as much as one slow page, so that one
// slow page among fast ones does not end them and two close together do. Threads may add
// pages at once.
class HugePageCosts
{
public:
    static constexpr qint64 BudgetNs = 1000 * 1000;
    static constexpr qint64 SlackNs = 4 * 1000 * 1000;

    // Adds bytes made present in huge pages in ns; whether they have now fallen too far behind.
    bool tooSlow(size_t bytes, qint64 ns);

private:
    std::atomic<qint64> m_behindNs{0};
};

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
    // does; threads may do so for ranges of their own at once. Once huge pages come slower than
    // their small pages would (HugePageCosts above: a virtual machine whose host took back the
    // memory the guest left free hands them out so, every small page of one a fault of the
    // host), they are given up for the rest of the block, which comes in small pages, and for
    // the blocks taken after it.
    void makePresent(size_t offset, size_t bytes);

private:
    void release();

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0; // bytes taken from the system with mmap; 0 when from the heap
    std::atomic<bool> m_hugePages{false};
};

} // namespace veritan
