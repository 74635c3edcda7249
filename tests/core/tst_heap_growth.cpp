// A thread that starts allocating after the program asked for large steps gets a heap whose
// whole size can be written at once, not one that the C library widens a page at a time.
#include "core/HeapGrowth.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <thread>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

using namespace veritan;

namespace {

// The size of the mapping of this process that holds address, from /proc/self/maps; 0 if none.
qint64 mappingSizeAt(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const quintptr at = quintptr(address);
    // The file tells no size, so it is read to its end in one go.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray range = line.split(' ').value(0);
        const QList<QByteArray> ends = range.split('-');
        if (ends.size() != 2)
            continue;
        bool ok1 = false, ok2 = false;
        const quintptr begin = ends[0].toULongLong(&ok1, 16), end = ends[1].toULongLong(&ok2, 16);
        if (ok1 && ok2 && begin <= at && at < end)
            return qint64(end - begin);
    }
    return 0;
}

} // namespace

class HeapGrowthTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aThreadsHeapIsWritableWhole()
    {
#if !defined(__GLIBC__)
        QSKIP("only the GNU C library grows the heaps of threads this way");
#elif defined(VERITAN_SANITIZED)
        QSKIP("the address sanitizer allocates from heaps of its own");
#endif
        growHeapsInLargeSteps();
        // A thread of its own allocates first from a heap made for it.
        void* block = nullptr;
        std::thread([&] { block = std::malloc(64); }).join();
        QVERIFY(block);
        const qint64 writable = mappingSizeAt(block);
        std::free(block);
        // A heap of a thread is at most 64 MiB; page by page it would start at some 132 KiB.
        QVERIFY2(writable >= qint64(32) << 20, qPrintable(QString::number(writable)));
    }
};

QTEST_APPLESS_MAIN(HeapGrowthTest)
#include "tst_heap_growth.moc"
