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
    fields.surname = QStringLiteral("Петров");
    fields.firstName = QStringLiteral("Пётр");
    fields.patronymic = QStringLiteral("Петрович");
    fields.entryYear = QStringLiteral("2001");
    fields.completionYear = QStringLiteral("2006");
    fields.issueDate = QDate(2006, 6, 30);
    fields.series = QStringLiteral("ZZ");
    fields.number = QString::number(5'000'000 + number);
    fields.speciality = fields.specialisation = fields.qualification = QStringLiteral("Правоведение");
}

} // namespace veritan::bench
