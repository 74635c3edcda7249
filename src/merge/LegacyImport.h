// One legacy import: reads a ".tarvik" file and converts its records into register record
// lines, asking once per institution name that the classifier lacks.
#pragma once

#include "merge/ImportOutcome.h"
#include "merge/TarvikFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace veritan {

class Classifiers;
class Operator;
class Progress;

class LegacyImport
{
public:
    LegacyImport(const Classifiers& classifiers, Operator& op, Progress& progress);

    void SetFileName(const QString& fileName) { FileName = fileName; }
    // Reads and converts the file. On Failed, error() names the file and the record.
    ImportOutcome Run();

    // The stored type of an older record: the four type names the older format knew, else 0.
    static int LegacyDocTypeIndex(const QString& typeName);

    // Converted record lines, in file order.
    QList<QByteArray>& GetRecords() { return Records; }
    // One document key per record (type index, series and number), sorted.
    QList<QByteArray>& GetKeys() { return Keys; }
    // One report line per pair of equal neighbouring keys.
    QList<QByteArray>& GetDuplicates() { return Duplicates; }
    const QString& error() const { return m_error; }

    static QString reportHeading(); // "Обнаружены дубликаты"

private:
    bool ReadSections();
    ImportOutcome Convert();
    void AddDuplicate(const QByteArray& line) { Duplicates.append(line); }
    void findDuplicates();
    QByteArray duplicateLine(const QByteArray& key) const;

    const Classifiers& m_classifiers;
    Operator& m_op;
    Progress& m_progress;
    QString FileName;
    TarvikFile m_file;
    QList<QByteArray> Records;
    QList<QByteArray> Keys;
    QList<QByteArray> Duplicates;
    QString m_error;
};

} // namespace veritan
