// An open register of many documents for benchmarks that add documents to it: every record the
// same but its registration and document numbers, the key index out of date as after opening.
#pragma once

#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

#include <QString>

namespace veritan::bench {

// Fills state with records documents, leaving room for room more.
inline void fillRegister(RegisterState& state, const QString& fileName, int records, int room)
{
    state.fileName = fileName;
    state.listsCreated = true;
    state.records.reserve(records + room);
    RecordFields f;
    f[Level] = "0";
    f[DocType] = "0";
    f[Surname] = cp1251::encode(QStringLiteral("Иванов"));
    f[IssueDate] = "30.06.2006";
    f[DocSeries] = "AB";
    f[School] = "1";
    for (int i = 0; i < records; ++i) {
        f[RegNum] = QByteArray::number(i);
        f[DocNumber] = QByteArray::number(1'000'000 + i);
        state.records.append(joinRecord(f));
    }
    state.keyIndex.invalidate();
}

} // namespace veritan::bench
