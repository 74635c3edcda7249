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

    void setFileName(const QString& fileName) { m_fileName = fileName; }
    // Reads and converts the file. On Failed, error() names the file and the record.
    ImportOutcome run();

    // The stored type of an older record: the four type names the older format knew, else 0.
    static int legacyDocTypeIndex(const QString& typeName);

    // Converted record lines, in file order.
    QList<QByteArray>& records() { return m_records; }
    // One document key per record (type index, series and number), sorted.
    QList<QByteArray>& keys() { return m_keys; }
    // One report line per pair of equal neighbouring keys.
    QList<QByteArray>& duplicates() { return m_duplicates; }
    const QString& error() const { return m_error; }

    static QString reportHeading(); // "Обнаружены дубликаты"

private:
    bool readSections();
    ImportOutcome convert();
    void addDuplicate(const QByteArray& line) { m_duplicates.append(line); }
    void findDuplicates();
    QByteArray duplicateLine(const QByteArray& key) const;

    const Classifiers& m_classifiers;
    Operator& m_op;
    Progress& m_progress;
    QString m_fileName;
    TarvikFile m_file;
    QList<QByteArray> m_records;
    QList<QByteArray> m_keys;
    QList<QByteArray> m_duplicates;
    QString m_error;
};

} // namespace veritan
