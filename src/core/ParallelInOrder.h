// Work made in parallel and used in order: chunks are produced on the global thread pool while
// the calling thread takes each one up in chunk order as soon as it is ready, for writing a file
// or merging results whose order must not depend on the number of threads.
#pragma once

#include <QtGlobal>

#include <functional>

namespace veritan {

// Runs produce(i) for every i in [0, count) on up to workerCount() threads of the pool and
// consume(i) on the calling thread for i = 0, 1, ... each once produce(i) has ended. No chunk
// is produced more than ahead chunks beyond the one consumed last, which bounds the memory the
// chunks hold. consume returns false to stop: no further chunk is started and no further one
// consumed. The calling thread produces a chunk itself when the one it waits for has not been
// started, so the work ends even when the pool is busy. With one worker everything runs on the
// calling thread, chunk by chunk. The first exception produce throws is thrown again here, once
// every started chunk has ended.
void runParallelInOrder(qsizetype count, qsizetype ahead,
                        const std::function<void(qsizetype)>& produce,
                        const std::function<bool(qsizetype)>& consume);

} // namespace veritan
