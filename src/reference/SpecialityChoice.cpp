/*
 * Builds the texts offered in the selection lists and takes codes back out of them. Both item
 * builders put the code in front of a bar, and codeOfItem relies on that layout to recover it. No
 * state is kept between calls, and nextHandMadeCode works from the catalogue entries alone.
 */
#include "reference/SpecialityChoice.h"

namespace veritan {

QStringList specialityItems(const QList<SpecSheetRow>& rows)
{
    QStringList items;
    for (const SpecSheetRow& row : rows) {
        if (row.code.size() == 10)
            items.append(row.code + QStringLiteral("      | ") + row.name);
        else if (row.code.size() == 13 && row.code.at(10) == u'-')
            items.append(row.code + QStringLiteral(" | ") + row.name);
    }
    return items;
}

QString codeOfItem(const QString& item)
{
    const qsizetype bar = item.indexOf(QStringLiteral("| "));
    QString code = bar < 0 ? item : item.left(bar);
    while (!code.isEmpty() && code.back().isSpace())
        code.chop(1);
    return code;
}

QStringList specializationItems(const QList<SpecSheetRow>& rows, const QString& code)
{
    QString speciality = code;
    // With a blank as 11th character the last three characters go: "1-23 01 01 01" becomes "1-23
    // 01 01". A code with "-" there stays whole.
    if (speciality.size() > 10 && speciality.at(10) != u'-')
        speciality.chop(3);
    const QString prefix = speciality + u' ';
    QStringList items;
    for (const SpecSheetRow& row : rows)
        if (row.code.size() > speciality.size() && row.code.startsWith(prefix))
            items.append(row.code + QStringLiteral("      | ") + row.name);
    return items;
}

QString nextHandMadeCode(const QList<SpecCatalogEntry>& entries)
{
    qint64 highest = 0;
    for (const SpecCatalogEntry& e : entries) {
        if (e.code.size() < 2 || e.code.at(0) != u'K' || e.code.at(1) != u'1')
            continue;
        bool ok = false;
        // The number starts at the fourth character: "K1-007" gives 7, so the result is "K1-008".
        // Without any usable code it is "K1-001", and 999 is followed by "K1-1000".
        const qint64 number = e.code.mid(3).toLongLong(&ok);
        if (ok && number > highest)
            highest = number;
    }
    return QStringLiteral("K1-") + QStringLiteral("%1").arg(highest + 1, 3, 10, QChar(u'0'));
}

} // namespace veritan
