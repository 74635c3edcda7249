// The institution's catalogue of specialities: one line per entry, four fields joined by "~"
// (code, speciality, specialization, qualification). Despite its name VUZspec.xml is not XML.
#pragma once

#include <QList>
#include <QString>

namespace veritan {

struct SpecCatalogEntry
{
    QString code;
    QString speciality;
    QString specialization; // "-" when the speciality has none
    QString qualification;  // several are joined by "; "
};

struct SpecCatalogRead
{
    QList<SpecCatalogEntry> entries;
    QString error; // empty when read; a missing file reads as an empty catalogue
    bool ok() const { return error.isEmpty(); }
};

// A line is taken apart at its first three "~": a part without its "~" is empty and leaves the
// rest for the next field, and field 4 is the whole rest, further "~" included. Empty lines
// are skipped; missing fields are empty texts.
SpecCatalogEntry parseSpecCatalogLine(const QString& line);
SpecCatalogRead readSpecCatalog(const QString& path);

// Writes the entries as given, one line each, through a temporary file that replaces the
// catalogue only when complete. Returns an error text naming the file, or empty.
QString writeSpecCatalog(const QString& path, const QList<SpecCatalogEntry>& entries);

} // namespace veritan
