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
    state.CurrentFileName = fileName;
    state.ListsCreated = true;
    state.DiplomList.reserve(records + room);
    RecordFields f;
    f[Level] = "0";
    f[DocType] = "0";
    f[F] = cp1251::encode(QStringLiteral("Иванов"));
    f[Create] = "30.06.2006";
    f[Ser] = "AB";
    f[School] = "1";
    for (int i = 0; i < records; ++i) {
        f[RegNum] = QByteArray::number(i);
        f[Num] = QByteArray::number(1'000'000 + i);
        state.DiplomList.append(JoinRecord(f));
    }
    state.DocKeyList.invalidate();
}

} // namespace veritan::bench
