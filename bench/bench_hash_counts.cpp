// HashCounts, the table of key hashes behind the key index, against the flat
// hash maps of Boost (boost::unordered_flat_map) and Abseil (absl::flat_hash_map) on the key
// index's work for a register of a million records:
//   build    reserve, then count each record's key hash once, fetching the slot 16 keys ahead
//            as DocKeyIndex::rebuild and the merge do;
//   lookup   count() of every record's hash, in record order (the merge's exact pass);
//   miss     count() of as many hashes that no record has (the editor's test of a new key);
//   delete   change(-1) of one record in ten (removed records);
//   recount  reset(), reserve and build again in the same table (a list rebuild).
// The workload figure is build + lookup + delete + recount. Each variant runs in a process of
// its own (fork), so that its peak memory is its own: "heap" is the most the table held at
// once, counted by operator new; "rss" is the rise of the peak resident set (VmHWM) over the
// run. Times are the best of the runs, in ns per operation; one thread, kept on the core it
// starts on (choose it with taskset).
//   bench_hash_counts [--records N] [--runs R]
// The library variants are built only when their headers are found (and, for Abseil, its
// CMake package; see bench/CMakeLists.txt).
#include "register/DocKeyIndex.h"
#include "core/HashCounts.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#if __has_include(<boost/unordered/unordered_flat_map.hpp>)
#include <boost/unordered/unordered_flat_map.hpp>
#define VERITAN_BENCH_BOOST 1
#endif
#if defined(VERITAN_BENCH_ABSL) && __has_include(<absl/container/flat_hash_map.h>)
#include <absl/container/flat_hash_map.h>
#else
#undef VERITAN_BENCH_ABSL
#endif

// Every allocation of the program is counted, so that a variant's peak is exact whatever
// allocator its table uses underneath.
namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void* counted(std::size_t size, std::size_t align)
{
    // The size and the offset are kept in the 16 bytes in front of the block.
    const std::size_t offset = std::max<std::size_t>(16, align);
    void* p = align <= alignof(std::max_align_t)
                  ? std::malloc(size + offset)
                  : std::aligned_alloc(align, (size + offset + align - 1) / align * align);
    if (!p)
        throw std::bad_alloc();
    char* block = static_cast<char*>(p) + offset;
    std::memcpy(block - 16, &size, sizeof size);
    std::memcpy(block - 8, &offset, sizeof offset);
    const long long now = liveBytes += (long long)size;
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void release(void* block)
{
    if (!block)
        return;
    std::size_t size, offset;
    std::memcpy(&size, static_cast<char*>(block) - 16, sizeof size);
    std::memcpy(&offset, static_cast<char*>(block) - 8, sizeof offset);
    liveBytes -= (long long)size;
    std::free(static_cast<char*>(block) - offset);
}
} // namespace

void* operator new(std::size_t size)
{
    return counted(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return counted(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return counted(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return counted(size, std::size_t(a));
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}

using namespace veritan;

namespace {

// HashCounts with prefetch() doing nothing: what the look-ahead of the callers is worth.
class CountsWithoutPrefetch
{
public:
    void reset() { m_counts.reset(); }
    void reserve(qsizetype keys) { m_counts.reserve(keys); }
    void change(quint64 hash, int delta) { m_counts.change(hash, delta); }
    int count(quint64 hash) const { return m_counts.count(hash); }
    qsizetype distinct() const { return m_counts.distinct(); }
    bool anyRepeated() const { return m_counts.anyRepeated(); }
    void prefetch(quint64) const {}

private:
    HashCounts m_counts;
};

// A library map behind HashCounts' interface: a key whose count falls to 0 is erased.
template <class Map, bool UsePrefetch> class MapCounts
{
public:
    void reset() { m_map.clear(); }
    void reserve(qsizetype keys) { m_map.reserve(size_t(keys)); }
    void change(quint64 hash, int delta)
    {
        if (delta > 0) {
            m_map[hash] += delta;
            return;
        }
        const auto it = m_map.find(hash);
        if (it != m_map.end() && (it->second += delta) <= 0)
            m_map.erase(it);
    }
    int count(quint64 hash) const
    {
        const auto it = m_map.find(hash);
        return it == m_map.end() ? 0 : it->second;
    }
    qsizetype distinct() const { return qsizetype(m_map.size()); }
    bool anyRepeated() const
    {
        return std::any_of(m_map.begin(), m_map.end(), [](const auto& e) { return e.second > 1; });
    }
    void prefetch(quint64 hash) const
    {
        if constexpr (UsePrefetch)
            m_map.prefetch(hash);
    }

private:
    Map m_map;
};

// The key hashes are already spread over all 64 bits (finishHash): taken as they are.
struct AsIsHash
{
    using is_avalanching = void; // tells Boost not to mix them again
    size_t operator()(quint64 h) const noexcept { return size_t(h); }
};

struct Workload
{
    std::vector<quint64> hashes;  // one per record, in record order
    std::vector<quint64> absent;  // hashes of keys no record has
    std::vector<quint64> removed; // one record in ten
    qsizetype distinct = 0;
};

// Keys as the register holds them: document type, series of two or three capital letters in
// Windows-1251, six- or seven-digit number; one record in a hundred repeats an earlier key.
Workload makeWorkload(qsizetype n)
{
    std::mt19937_64 random(2012);
    static constexpr char letters[] = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xCA\xCB\xCC\xCD"
                                      "\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDD"
                                      "\xDE\xDF";
    const auto below = [&](quint64 k) { return random() % k; };
    const auto key = [&](quint64 i) {
        QByteArray ser;
        const int len = 2 + int(below(2));
        for (int k = 0; k < len; ++k)
            ser.append(letters[below(sizeof letters - 1)]);
        const int num = int(100000 + (i * 7654321 + 4321) % 9900000);
        return DocKeyIndex::hashOf(DocKeyIndex::keyOf(QByteArray::number(1 + int(below(8))), ser,
                                                      QByteArray::number(num)));
    };
    Workload w;
    w.hashes.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        w.hashes.push_back(i > 0 && below(100) == 0 ? w.hashes[below(quint64(i))]
                                                    : key(quint64(i)));
    // Numbers beyond those of the records: keys that are not there.
    for (qsizetype i = 0; i < n; ++i)
        w.absent.push_back(key(quint64(n + i)));
    for (qsizetype i = 0; i < n; i += 10)
        w.removed.push_back(w.hashes[below(quint64(n))]);
    std::vector<quint64> sorted = w.hashes;
    std::sort(sorted.begin(), sorted.end());
    w.distinct = std::unique(sorted.begin(), sorted.end()) - sorted.begin();
    return w;
}

enum Phase { Build, Lookup, Miss, Delete, Recount, PhaseCount };
const char* const phaseNames[PhaseCount] = {"build", "lookup", "miss", "delete", "recount"};

struct Result
{
    double bestNs[PhaseCount] = {};
    double bestWorkloadNs = 0;
    long long heapBytes = 0;
    long long rssKb = 0;
    unsigned long long check = 0; // the same for every variant, or one of them counts wrongly
};

template <class Table> void countAll(Table& table, const std::vector<quint64>& hashes)
{
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (i + Ahead < hashes.size())
            table.prefetch(hashes[i + Ahead]);
        table.change(hashes[i], +1);
    }
}

long long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field));
    return 0;
}

template <class Table> Result measure(const Workload& w, int runs)
{
    using Clock = std::chrono::steady_clock;
    Result r;
    for (double& t : r.bestNs)
        t = 1e300;
    r.bestWorkloadNs = 1e300;
    // The peak resident set starts again from what the process holds now.
    {
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    const long long rssBefore = statusKb("VmRSS:");
    const long long heapBefore = liveBytes;
    peakBytes = heapBefore;
    const qsizetype n = qsizetype(w.hashes.size());
    for (int run = 0; run < runs; ++run) {
        Table table;
        double ns[PhaseCount];
        unsigned long long check = 0;
        auto t = Clock::now();
        const auto lap = [&](Phase p) {
            const auto now = Clock::now();
            ns[p] = std::chrono::duration<double, std::nano>(now - t).count();
            t = now;
        };
        table.reserve(n);
        countAll(table, w.hashes);
        lap(Build);
        for (quint64 h : w.hashes)
            check += table.count(h);
        lap(Lookup);
        for (quint64 h : w.absent)
            check += table.count(h);
        lap(Miss);
        for (quint64 h : w.removed)
            table.change(h, -1);
        lap(Delete);
        check = check * 31 + table.distinct() * 7 + table.anyRepeated();
        t = Clock::now();
        table.reset();
        table.reserve(n);
        countAll(table, w.hashes);
        lap(Recount);
        check = check * 31 + table.distinct() + table.anyRepeated() + table.count(w.hashes[0]);
        const double workload = ns[Build] + ns[Lookup] + ns[Delete] + ns[Recount];
        for (int p = 0; p < PhaseCount; ++p)
            r.bestNs[p] = std::min(r.bestNs[p], ns[p]);
        r.bestWorkloadNs = std::min(r.bestWorkloadNs, workload);
        r.check = check;
    }
    r.heapBytes = peakBytes - heapBefore;
    r.rssKb = statusKb("VmHWM:") - rssBefore;
    return r;
}

struct Variant
{
    const char* name;
    Result (*run)(const Workload&, int);
};

const Variant variants[] = {
    {"HashCounts", measure<HashCounts>},
    {"HashCounts, no prefetch", measure<CountsWithoutPrefetch>},
#ifdef VERITAN_BENCH_BOOST
    {"boost::unordered_flat_map",
     measure<MapCounts<boost::unordered_flat_map<quint64, qint32>, false>>},
    {"boost flat, hash as is",
     measure<MapCounts<boost::unordered_flat_map<quint64, qint32, AsIsHash>, false>>},
#endif
#ifdef VERITAN_BENCH_ABSL
    {"absl::flat_hash_map", measure<MapCounts<absl::flat_hash_map<quint64, qint32>, true>>},
    {"absl flat, no prefetch", measure<MapCounts<absl::flat_hash_map<quint64, qint32>, false>>},
    {"absl flat, hash as is",
     measure<MapCounts<absl::flat_hash_map<quint64, qint32, AsIsHash>, true>>},
#endif
};

// Runs a variant in a child process and reads its result back through a pipe.
bool runApart(const Variant& v, const Workload& w, int runs, Result& r)
{
    int fd[2];
    if (pipe(fd) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        const Result mine = v.run(w, runs);
        const bool ok = write(fd[1], &mine, sizeof mine) == ssize_t(sizeof mine);
        _exit(ok ? 0 : 1);
    }
    close(fd[1]);
    const bool ok = child > 0 && read(fd[0], &r, sizeof r) == ssize_t(sizeof r);
    close(fd[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    qsizetype records = 1'000'000;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    if (records < 100 || runs < 1) {
        std::fputs("usage: bench_hash_counts [--records N (>= 100)] [--runs R (>= 1)]\n", stderr);
        return 2;
    }
    // On one core throughout: a process moved between cores mid-run gave figures up to twice
    // as slow on this machine.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    const Workload w = makeWorkload(records);
    std::printf("%lld records, %lld distinct keys, %zu removed, best of %d runs, one thread on "
                "core %d of %ld\n",
                (long long)records, (long long)w.distinct, w.removed.size(), runs, sched_getcpu(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-27s", "ns per operation");
    for (const char* p : phaseNames)
        std::printf(" %8s", p);
    std::printf(" %9s %8s %8s %7s\n", "workload", "heap_MB", "rss_MB", "check");
    const double workloadOps = double(3 * w.hashes.size() + w.removed.size());
    double baseline = 0;
    for (const Variant& v : variants) {
        Result r;
        if (!runApart(v, w, runs, r)) {
            std::fprintf(stderr, "%s: the run failed\n", v.name);
            return 1;
        }
        const double ops[PhaseCount] = {double(w.hashes.size()), double(w.hashes.size()),
                                        double(w.absent.size()), double(w.removed.size()),
                                        double(w.hashes.size())};
        std::printf("%-27s", v.name);
        for (int p = 0; p < PhaseCount; ++p)
            std::printf(" %8.1f", r.bestNs[p] / ops[p]);
        const double workload = r.bestWorkloadNs / workloadOps;
        if (baseline == 0)
            baseline = workload;
        std::printf(" %9.1f %8.1f %8.1f %7llu  (%.2f x HashCounts)\n", workload,
                    double(r.heapBytes) / 1e6, double(r.rssKb) * 1024 / 1e6, r.check % 10000000,
                    workload / baseline);
    }
    return 0;
}
