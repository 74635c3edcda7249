// The child process that reads what may make a library run away (the speciality workbook): it
// ends within its memory and its time whatever the work does, and only the work is lost.
#include "reference/BoundedChild.h"

#include "core/Parallel.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <csignal>
#include <cstdlib>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace veritan;
using namespace std::chrono_literals;

namespace {

#ifdef VERITAN_SANITIZED
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

std::vector<void*> kept; // so that no allocation below is optimised away

// What a damaged file made a library do: take memory block after block, 64 GiB in the end
// unless stopped, touching each block.
QByteArray allocateWithoutBound()
{
    for (int i = 0; i < 1024; ++i) {
        char* block = static_cast<char*>(std::malloc(size_t(64) << 20));
        if (!block)
            throw std::bad_alloc();
        block[0] = char(i);
        kept.push_back(block);
    }
    return "took all of it";
}

QByteArray hang()
{
    ::sleep(30);
    return "woke up";
}

enum class Work { Answer, Allocate, Hang, Crash, Exit };

} // namespace

Q_DECLARE_METATYPE(Work)
Q_DECLARE_METATYPE(ChildOutcome::Kind)

class BoundedChildTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsWithinItsBounds_data()
    {
        QTest::addColumn<Work>("work");
        QTest::addColumn<ChildOutcome::Kind>("kind");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("hands back its output")
            << Work::Answer << ChildOutcome::Finished << QByteArray("rows\0more", 9);
        QTest::newRow("allocates without bound")
            << Work::Allocate << ChildOutcome::Failed << QByteArray();
        QTest::newRow("never ends") << Work::Hang << ChildOutcome::TimedOut << QByteArray();
        QTest::newRow("crashes") << Work::Crash << ChildOutcome::Failed << QByteArray();
        QTest::newRow("exits with an error") << Work::Exit << ChildOutcome::Failed << QByteArray();
    }
    void endsWithinItsBounds()
    {
        QFETCH(Work, work);
        QFETCH(ChildOutcome::Kind, kind);
        QFETCH(QByteArray, output);
        if (work == Work::Allocate && Sanitized)
            QSKIP("a sanitizer build sets no memory limit");
        ChildLimits limits;
        limits.memoryBytes = qint64(256) << 20;
        limits.time = work == Work::Hang ? 300ms : 60s;
        const ChildOutcome outcome = runBoundedChild(
            [work] {
                switch (work) {
                case Work::Allocate:
                    return allocateWithoutBound();
                case Work::Hang:
                    return hang();
                case Work::Crash:
                    std::raise(SIGSEGV);
                    break;
                case Work::Exit:
                    ::_exit(3);
                case Work::Answer:
                    break;
                }
                return QByteArray("rows\0more", 9);
            },
            limits);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.output, output);
    }

    // The work's memory counts from what the child starts with. A worker that was still busy
    // when the call began maps a large block before it ends (as a worker's first allocation
    // reserves a heap of its own); the call waits for it before the fork, and the child gets
    // the block as well. Counted from the call's start, the child would begin beyond its
    // limit and fail its first allocation.
    void memoryCountsFromTheFork()
    {
        if (Sanitized)
            QSKIP("a sanitizer build sets no memory limit");
        constexpr size_t Reserved = size_t(768) << 20;
        void* reserved = MAP_FAILED;
        workerPool().start([&reserved] {
            QThread::msleep(100);
            reserved = ::mmap(nullptr, Reserved, PROT_NONE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        });
        ChildLimits limits;
        limits.memoryBytes = qint64(256) << 20;
        const ChildOutcome outcome = runBoundedChild(
            [] {
                char* block = static_cast<char*>(std::malloc(size_t(64) << 20));
                if (!block)
                    return QByteArray("no memory");
                block[0] = 1;
                kept.push_back(block);
                return QByteArray("took 64 MB");
            },
            limits);
        QVERIFY(reserved != MAP_FAILED);
        ::munmap(reserved, Reserved);
        QCOMPARE(outcome.kind, ChildOutcome::Finished);
        QCOMPARE(outcome.output, QByteArray("took 64 MB"));
    }
};

QTEST_GUILESS_MAIN(BoundedChildTest)
#include "tst_bounded_child.moc"
