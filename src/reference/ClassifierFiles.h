// Readers and writers of the reference files: levels.xml and types.xml (XML), Schools.xml,
// Attrib.xml and Columns.xml (plain text despite the extension).
#pragma once

#include "reference/Classifiers.h"

#include <QString>

#include <array>
#include <optional>

namespace veritan {

inline constexpr int ListColumnCount = 16;
using ColumnVisibility = std::array<bool, ListColumnCount>;

struct InstitutionAttributes
{
    int schoolId = 1;
    int year = 2007;
};

// Each reader returns an empty text on success, or a message naming the file and the line.
// fileLabel is the name shown in messages (without the prefix).
QString readClassifierXml(const QString& path, const QString& fileLabel, const char* sectionName,
                          QList<ClassifierEntry>& out);
QString readSchoolsFile(const QString& path, const QString& fileLabel, QList<SchoolNameEntry>& out);
QString readAttribFile(const QString& path, const QString& fileLabel, InstitutionAttributes& out);
QString readColumnsFile(const QString& path, const QString& fileLabel, ColumnVisibility& out);

QByteArray attribFileContent(const InstitutionAttributes& attributes);
QByteArray columnsFileContent(const ColumnVisibility& visibility);

// Names the file, and the line (and column) when they are above 0.
QString fileFaultMessage(const QString& fileLabel, qint64 line, const QString& what,
                         qint64 column = 0);

} // namespace veritan
