// Work that goes along a walk over every record made for another purpose: the rebuild after an
// open splits every record anyway, and a command that reads every record right after the open
// (the command line's statistics) is handed them there instead of walking and splitting them
// again. The walk cuts the records into pieces of consecutive records, each worked on one thread;
// every record of a piece is handed over in order.
#pragma once

#include <QtGlobal>

namespace veritan {

class RecordCuts;

class RecordWalker
{
public:
    virtual ~RecordWalker() = default;
    // Before the first record: how many records and pieces the walk has.
    virtual void begin(qsizetype records, qsizetype pieces) = 0;
    // Record index of piece piece, as split; the line lives at least as long as the register.
    virtual void record(qsizetype piece, qsizetype index, const RecordCuts& fields) = 0;
    // After the last record of piece piece, on its thread.
    virtual void endPiece(qsizetype piece) = 0;
};

} // namespace veritan
