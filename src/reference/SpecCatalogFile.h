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

// Why an entry would not read back as written, or empty when it would: a "~" in any field but
// the last (the reader cuts the line there), a CR or LF (it splits the entry in two lines), or a
// character that Windows-1251 lacks. field receives the field at fault, 0 to 3.
QString specCatalogEntryFault(const SpecCatalogEntry& entry, int* field = nullptr);

// Writes the entries as given, one line each, through a temporary file that replaces the
// catalogue only when complete. Returns an error text naming the file, or empty.
QString writeSpecCatalog(const QString& path, const QList<SpecCatalogEntry>& entries);

} // namespace veritan
