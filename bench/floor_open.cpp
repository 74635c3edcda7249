// The least an open of a register can cost on this machine: the yardstick of how far
// veritan-cli's open is from what the hardware allows. No Qt, no checks, no list of lines: the
// file is cut into pieces of a megabyte, one after another on every thread the process may run
// on, each piece's separators are found sixteen bytes at a time, the key fields (type, series,
// number, institution) and the group fields (type, institution, year of completion,
// speciality) of every record are hashed, and the key hashes are sorted into 256 parts by their
// top byte. With --count the records are also counted by their group hash, in a table of each
// thread's own: the least the statistics add to an open.
//
//   floor_open [--copy | --copy-huge] [--count] FILE
//
// Without an option the file is mapped, as a program that may keep a live view into it would
// do. With --copy its bytes are read into fresh memory of the program's own first, as a
// program that must not keep such a view does (veritan-cli does): every thread makes its
// pieces' pages present and reads them with pread; --copy-huge asks for huge pages for that
// memory. Lines that cross from one piece into the next are left out: a floor need not be exact.
// Prints the records found and a sum of their hashes, so that no work can be left out.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t Piece = size_t(1) << 20;
constexpr char Separator = '\x0F';
constexpr int PopulateRead = 22;  // MADV_POPULATE_READ
constexpr int PopulateWrite = 23; // MADV_POPULATE_WRITE

// Hashes the n bytes at p; the eight bytes from p on may be read when p + 8 <= limit.
uint64_t mix(uint64_t h, const char* p, size_t n, const char* limit)
{
    // FNV-1a over the bytes, eight at a time, then a final mix: cheap and good enough here.
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    uint64_t w = 0;
    if (p + 8 <= limit) { // one load, its bytes beyond the field masked off
        std::memcpy(&w, p, 8);
        w &= n ? ~0ull >> (64 - 8 * n) : 0;
    } else
        std::memcpy(&w, p, n);
    h = (h ^ w ^ n) * 0x100000001b3ull;
    return h ^ (h >> 31);
}

struct Result
{
    uint64_t records = 0;
    uint64_t sum = 0;
    std::vector<std::vector<uint64_t>> parts = std::vector<std::vector<uint64_t>>(256);
    // Open addressing by the group hash: the hash, then its count (0: a free slot).
    std::vector<uint64_t> groups;
    uint64_t groupsUsed = 0;

    void count(uint64_t group)
    {
        if (2 * (groupsUsed + 1) > groups.size() / 2) {
            std::vector<uint64_t> old = std::move(groups);
            groups.assign(std::max<size_t>(1 << 12, old.size() * 2), 0);
            groupsUsed = 0;
            for (size_t k = 0; k < old.size(); k += 2)
                if (old[k + 1])
                    add(old[k], old[k + 1]);
        }
        add(group, 1);
    }
    void add(uint64_t group, uint64_t n)
    {
        const size_t mask = groups.size() / 2 - 1;
        for (size_t slot = group & mask;; slot = (slot + 1) & mask) {
            if (groups[2 * slot + 1] == 0) {
                groups[2 * slot] = group;
                groups[2 * slot + 1] = n;
                ++groupsUsed;
                return;
            }
            if (groups[2 * slot] == group) {
                groups[2 * slot + 1] += n;
                return;
            }
        }
    }
};

// The separators and the line ends among the sixteen bytes from p on, as masks.
inline void masks16(const char* p, unsigned& seps, unsigned& ends)
{
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    seps = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(Separator))));
    ends = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')))));
#else
    seps = ends = 0;
    for (unsigned k = 0; k < 16; ++k) {
        seps |= unsigned(p[k] == Separator) << k;
        ends |= unsigned(p[k] == '\r' || p[k] == '\n') << k;
    }
#endif
}

// The record lines wholly within [begin, end) of text.
void walk(const char* text, size_t begin, size_t end, bool count, Result& out)
{
    size_t at = begin;
    if (begin > 0) { // the line that began before the piece is the last piece's
        while (at < end && text[at] != '\n')
            ++at;
        ++at;
    }
    size_t cuts[16 + 64];
    while (at < end) {
        const char* line = text + at;
        int count = 0;
        size_t i = 0;
        size_t stop = end - at;
        for (;;) {
            if (i + 16 > stop) {
                for (; i < stop && line[i] != '\n' && line[i] != '\r'; ++i)
                    if (line[i] == Separator && count < 16)
                        cuts[count++] = i;
                break;
            }
            unsigned seps = 0, ends = 0;
            masks16(line + i, seps, ends);
            if (ends) {
                seps &= (ends & -ends) - 1;
                for (; seps && count < 16; seps &= seps - 1)
                    cuts[count++] = i + size_t(__builtin_ctz(seps));
                i += size_t(__builtin_ctz(ends));
                break;
            }
            for (; seps && count < 16; seps &= seps - 1)
                cuts[count++] = i + size_t(__builtin_ctz(seps));
            i += 16;
        }
        if (i >= stop)
            break; // crosses into the next piece
        if (count >= 15) {
            const auto field = [&](int k, size_t& n) {
                const size_t b = k == 0 ? 0 : cuts[k - 1] + 1;
                const size_t e = k < count ? cuts[k] : i;
                n = e - b;
                return line + b;
            };
            size_t n = 0;
            uint64_t key = 0xcbf29ce484222325ull;
            for (const int k : {2, 9, 10, 15}) {
                const char* f = field(k, n);
                key = mix(key, f, n, text + end);
            }
            uint64_t group = 0xcbf29ce484222325ull;
            for (const int k : {2, 15, 7, 12}) {
                const char* f = field(k, n);
                group = mix(group, f, n, text + end);
            }
            out.parts[key >> 56].push_back(key);
            out.sum += key ^ group;
            if (count)
                out.count(group);
            ++out.records;
        }
        at += i + 1;
        while (at < end && (text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool copy = false, huge = false, count = false;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "--copy") == 0)
            copy = true;
        else if (std::strcmp(argv[arg], "--copy-huge") == 0)
            copy = huge = true;
        else if (std::strcmp(argv[arg], "--count") == 0)
            count = true;
        else
            break;
    }
    if (arg != argc - 1) {
        std::fprintf(stderr, "usage: floor_open [--copy | --copy-huge] [--count] FILE\n");
        return 2;
    }
    const int fd = ::open(argv[arg], O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
        std::perror(argv[arg]);
        return 1;
    }
    const size_t size = size_t(st.st_size);
    char* text = nullptr;
    if (copy) {
        void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return 1;
        if (huge)
            ::madvise(at, size, MADV_HUGEPAGE);
        text = static_cast<char*>(at);
    } else {
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED)
            return 1;
        text = static_cast<char*>(at);
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int threads =
        ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::max(1, CPU_COUNT(&cpus)) : 1;
    const size_t pieces = (size + Piece - 1) / Piece;
    std::atomic<size_t> next{0};
    std::vector<Result> results(static_cast<size_t>(threads));
    // Room for a share of the records in each part: records average a hundred bytes or more.
    for (Result& r : results)
        for (auto& part : r.parts)
            part.reserve(size / 100 / size_t(threads) / 256 * 5 / 4 + 16);
    const auto work = [&](int t) {
        for (size_t p; (p = next.fetch_add(1)) < pieces;) {
            const size_t begin = p * Piece, end = std::min(size, begin + Piece);
            // The piece's pages are made present in one call, as the program does.
            const uintptr_t page = 4096;
            const uintptr_t b = (uintptr_t(text + begin) + page - 1) & ~(page - 1);
            const uintptr_t e = uintptr_t(text + end) & ~(page - 1);
            if (e > b)
                ::madvise(reinterpret_cast<void*>(b), e - b, copy ? PopulateWrite : PopulateRead);
            if (copy && ::pread(fd, text + begin, end - begin, off_t(begin)) != ssize_t(end - begin))
                std::abort();
            walk(text, begin, end, count, results[size_t(t)]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool)
        t.join();
    uint64_t records = 0, sum = 0, groups = 0;
    for (const Result& r : results)
        records += r.records, sum += r.sum, groups = std::max(groups, r.groupsUsed);
    std::printf("records %llu sum %016llx", (unsigned long long)records, (unsigned long long)sum);
    if (count) // the threads' tables are not merged: the most one of them holds
        std::printf(" groups %llu", (unsigned long long)groups);
    std::printf("\n");
    std::fflush(stdout);
    ::_exit(0);
}
