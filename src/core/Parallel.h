// Work spread over the cores. A range is cut into chunks, each chunk runs on the program's
// worker pool (workerPool() below), and the caller merges the per-chunk results in chunk
// order, so that every output is the same whatever the number of threads.
#pragma once

#include <QByteArrayView>
#include <QList>

#include <functional>

class QThreadPool;

namespace veritan {

// The number of threads that parallel work uses: the environment's VERITAN_THREADS when it
// is a number from 1 up, else one per core; within a ParallelScope, the scope's.
int workerCount();

// Runs the parallel work started within its lifetime on threads worker threads (0: as many as
// the program uses outside any scope) and, when pieceSize is above 0, cut into pieces of pieceSize
// bytes or items each, whatever the kind of work (see WorkPieces.h). Tests use it to run the same
// work on one thread and on many, cut every way; the settings before it come back when it ends.
// Scopes nest, but are meant for one thread of the program at a time.
class ParallelScope
{
public:
    explicit ParallelScope(int threads, qsizetype pieceSize = 0);
    ~ParallelScope();
    ParallelScope(const ParallelScope&) = delete;
    ParallelScope& operator=(const ParallelScope&) = delete;

    // The piece size of the innermost scope that sets one, or 0.
    static qsizetype pieceSize();

private:
    int m_threadsBefore;
    qsizetype m_pieceSizeBefore;
};

// The threads of the program's parallel work: a pool of its own, apart from Qt's global pool,
// which Qt takes for work of its own (painting large areas, among others) and waits for. A
// command that lets pending events run while these threads wait for it (the in-order writer
// does) would otherwise wait for a repaint that waits for those very threads.
QThreadPool& workerPool();

// What the thread that sets it does between two pieces of the parallel work it takes part in
// (runParallel, runParallelInOrder), so that a window whose long commands work on many threads
// still lets its events run while they do: the progress window sets it while it is shown, and
// decides itself how often to act. No other thread calls it; an empty function clears it.
void setBetweenPieces(std::function<void()> work);
// Does that work when the calling thread set it.
void betweenPieces();

// Runs work, a step of a long command that cannot be cut into pieces (a sync to the disk, a
// rename that frees a large file), on a thread of its own while the calling thread keeps doing
// its between-pieces work, when it set such work; otherwise runs it right here. Returns when
// work has ended; an exception it throws is thrown again here.
void runLettingEventsRun(const std::function<void()>& work);

// Runs task(i) for every i in [0, count) on up to workerCount() threads and returns when all
// have run. The calling thread takes part, unless it set between-pieces work (a window's
// thread): then it takes no piece, however long pieces take, and only waits, doing its
// WhileWaiting and between-pieces work every few milliseconds. The first exception a task
// throws is thrown again here, once every task has ended.
void runParallel(qsizetype count, const std::function<void(qsizetype)>& task);

// Work that the thread which creates it does, for as long as it lives, whenever that thread
// waits for work it takes no part in (runParallel and runLettingEventsRun above), before its
// between-pieces work: a progress bar moved from what the pieces have done. The innermost one
// counts.
class WhileWaiting
{
public:
    explicit WhileWaiting(std::function<void()> work);
    ~WhileWaiting();
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;

    // Does the innermost one's work of the calling thread, if it has one.
    static void doWork();

private:
    std::function<void()> m_work;
    WhileWaiting* m_outer;
};

// Cuts data into at most parts pieces of about equal size, each ending just after a line end
// (LF, CR LF or a lone CR), the last one at the end of data. No line is cut in two.
QList<QByteArrayView> cutAtLineEnds(QByteArrayView data, int parts);

} // namespace veritan
