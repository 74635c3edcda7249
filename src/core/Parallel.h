// Work spread over the cores. A range is cut into chunks, each chunk runs on the global thread
// pool, and the caller merges the per-chunk results in chunk order, so that every output is the
// same whatever the number of threads.
#pragma once

#include <QByteArrayView>
#include <QList>

#include <functional>

namespace veritan {

// The number of threads that parallel work uses: the environment's VERITAN_THREADS when it
// is a number from 1 up, else one per core. setWorkerCount(n) overrides both (0: back to them),
// so that tests run the same work on one thread and on all.
int workerCount();
void setWorkerCount(int count);

// Runs task(i) for every i in [0, count) on up to workerCount() threads, the calling thread
// among them, and returns when all have run. The first exception a task throws is thrown
// again here, once every task has ended.
void runParallel(qsizetype count, const std::function<void(qsizetype)>& task);

// Cuts data into at most parts pieces of about equal size, each ending just after a line end
// (LF, CR LF or a lone CR), the last one at the end of data. No line is cut in two.
QList<QByteArrayView> cutAtLineEnds(QByteArrayView data, int parts);

} // namespace veritan
