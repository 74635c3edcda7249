/*
 * Reads, checks and writes a catalogue of specialities kept as Windows-1251 lines of four fields
 * separated by "~". There is no escaping, so the check finds the texts that would not survive a
 * write and a read.
 */
#include "reference/SpecCatalogFile.h"

#include "io/Cp1251.h"
#include "io/TextFile.h"

#include <QFileInfo>

namespace veritan {

SpecCatalogEntry parseSpecCatalogLine(const QString& line)
{
    QString rest = line;
    // Without a further "~" this returns an empty text and leaves the rest alone, so "08~Math"
    // gives code "08", two empty fields and qualification "Math".
    auto take = [&rest]() {
        const qsizetype tilde = rest.indexOf(u'~');
        if (tilde < 0)
            return QString();
        QString part = rest.left(tilde);
        rest.remove(0, tilde + 1);
        return part;
    };
    SpecCatalogEntry e;
    e.code = take();
    e.speciality = take();
    e.specialization = take();
    e.qualification = rest;
    return e;
}

SpecCatalogRead readSpecCatalog(const QString& path)
{
    SpecCatalogRead result;
    // A missing file is an empty catalogue, not an error.
    if (!QFileInfo::exists(path))
        return result;
    const TextLinesResult read = readTextLines(path);
    if (!read.ok()) {
        result.error = read.error;
        return result;
    }
    for (const QByteArray& line : read.lines)
        if (!line.isEmpty())
            result.entries.append(parseSpecCatalogLine(cp1251::decode(line)));
    return result;
}

QString specCatalogEntryFault(const SpecCatalogEntry& entry, int* field)
{
    const QString* fields[] = {&entry.code, &entry.speciality, &entry.specialization,
                               &entry.qualification};
    for (int k = 0; k < 4; ++k) {
        const QString& text = *fields[k];
        // The last field may hold "~", as parsing gives it all that remains: "a~b~c~d~e" ends in
        // qualification "d~e".
        QString why;
        if (k < 3 && text.contains(u'~'))
            why = QStringLiteral("знак \"~\" разделяет поля файла специальностей");
        else if (text.contains(u'\r') || text.contains(u'\n'))
            why = QStringLiteral("перевод строки разделяет записи файла специальностей");
        else if (const qsizetype at = cp1251::firstUnencodable(text); at >= 0)
            why = QStringLiteral("знак \"") + text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1) +
                  QStringLiteral("\" не входит в кодировку Windows-1251");
        // Stops at the first fault; field is optional and is set only when there is one.
        if (!why.isEmpty()) {
            if (field)
                *field = k;
            return why;
        }
    }
    return {};
}

// Does not check the entries itself; run specCatalogEntryFault() on them first, or a separator
// inside a field shifts the fields when read back.
QString writeSpecCatalog(const QString& path, const QList<SpecCatalogEntry>& entries)
{
    QList<QByteArray> lines;
    lines.reserve(entries.size());
    for (const SpecCatalogEntry& e : entries)
        lines.append(cp1251::encode(QString(e.code + u'~' + e.speciality + u'~' + e.specialization +
                                            u'~' + e.qualification)));
    return writeTextLines(path, lines);
}

} // namespace veritan
