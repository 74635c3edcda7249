// Work made in parallel and used in order: chunks are produced on the worker pool (Parallel.h)
// while the calling thread takes each one up in chunk order as soon as it is ready, for writing
// a file or merging results whose order must not depend on the number of threads.
#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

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

// How many chunks are made ahead of the one written: two per worker thread, so that every
// thread finds a chunk to make while the calling thread writes.
qsizetype chunksAhead();

// Writes count chunks in their order while they are made on every core, each chunk in a buffer
// of a ring of chunksAhead() buffers: chunk c fills buffer c % ring size, which chunk c - ring
// size has given up by then, as no chunk starts more than that many beyond the last one written.
// A buffer keeps its memory from one chunk to the next, so that its pages are not faulted in
// afresh. make(buffer, c) runs on any thread; write(buffer, c) on the calling thread, in order,
// returns false to stop, as runParallelInOrder's consume does.
template <typename Buffer, typename Make, typename Write>
void writeChunksInOrder(qsizetype count, Make&& make, Write&& write)
{
    const qsizetype ahead = chunksAhead();
    std::vector<Buffer> ring(size_t(qMin(count, ahead)));
    runParallelInOrder(
        count, ahead, [&](qsizetype c) { make(ring[size_t(c % ahead)], c); },
        [&](qsizetype c) { return write(ring[size_t(c % ahead)], c); });
}

} // namespace veritan
