// The constant text between the fields of a document in the layout the export writes: joint k
// opens field k, closing field k - 1 where there is one, and joint FieldCount closes the
// document. Each is kept in 32 bytes, so that the writer copies it, and the reader compares it,
// sixteen bytes at a time.
#pragma once

#include "register/DocumentRecord.h"

namespace veritan {

struct ExchangeJoints
{
    static constexpr int Room = 32;
    alignas(16) char text[FieldCount + 1][Room] = {};
    qsizetype size[FieldCount + 1] = {};

    ExchangeJoints();
};

// Made once, for every thread to read.
const ExchangeJoints& exchangeJoints();

} // namespace veritan
