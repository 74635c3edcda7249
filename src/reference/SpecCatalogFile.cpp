#include "reference/SpecCatalogFile.h"

#include "io/Cp1251.h"
#include "io/TextFile.h"

#include <QFileInfo>

namespace veritan {

SpecCatalogEntry parseSpecCatalogLine(const QString& line)
{
    QString rest = line;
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
