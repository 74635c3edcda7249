// The fields of one new document as the record editor gives them, for benchmarks that add
// documents one after another: every field the same but the number.
#pragma once

#include "records/EditorFields.h"

#include <QDate>
#include <QString>

namespace veritan::bench {

inline void fillNewDocument(EditorFields& fields, int number)
{
    fields.docTypeIndex = 0;
    fields.levelIndex = 0;
    fields.regNum = QStringLiteral("1");
    fields.f = QStringLiteral("Петров");
    fields.i = QStringLiteral("Пётр");
    fields.o = QStringLiteral("Петрович");
    fields.start = QStringLiteral("2001");
    fields.stop = QStringLiteral("2006");
    fields.create = QDate(2006, 6, 30);
    fields.ser = QStringLiteral("ZZ");
    fields.num = QString::number(5'000'000 + number);
    fields.spec = fields.spz = fields.kw = QStringLiteral("Правоведение");
}

} // namespace veritan::bench
