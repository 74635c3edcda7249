// One merge of register files (".diplom"), exchange files (".xml") and older files (".tarvik")
// into one new register file. The merge refuses while any document occurs more than once among the
// sources and then writes the duplicate report "Error.txt" instead.
#pragma once

#include "merge/MergeOutcome.h"
#include "register/HashCounts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace veritan {

class GeneratedFile;

class Classifiers;
class Operator;
class Progress;
class TarvikFile;

class RegisterMerge
{
public:
    // reportDir: the folder of "Error.txt" (the current working folder).
    RegisterMerge(const Classifiers& classifiers, Operator& op, Progress& progress,
                  const QString& reportDir);

    // Merges sourceFiles, in this order, into resultPath. Messages go to the operator.
    MergeOutcome MergeFiles(const QStringList& sourceFiles, const QString& resultPath);

    static QString reportFileName(); // "Error.txt"
    static QString tooManyErrorsMessage();

private:
    struct DuplicateRecord
    {
        QString file;
        QByteArray line;        // a record line as the report prints it
        QByteArray documentKey; // type index, series and number it is matched on
    };

    bool CollectDiplomKeys(const QString& path);
    bool CollectLegacyKeys(const QString& path);
    // True when duplicates exist; m_error is set when a file could not be read or written.
    bool FindDuplicates();
    bool CollectDiplomDuplicates(const QString& path);
    bool CollectLegacyDuplicates(const QString& path);
    bool DuplicateIndex(const QByteArray& key) const;
    void WriteDuplicateReport();
    bool AppendDiplomFile(const QString& path, GeneratedFile& result);
    bool AppendLegacyFile(const QString& path, GeneratedFile& result);

    int typeIndexOf(QByteArrayView typeText);
    QByteArray diplomKey(QByteArrayView line);
    QByteArray legacyKey(QByteArrayView line);
    // Counts the key of one record: by hash in the first look, exactly (in Keys) when the
    // keys are looked at again for hashes that repeat.
    void countKey(const QByteArray& key);
    // The register or older file's keys, each handed to countKey.
    bool collectKeys(const QString& path);
    QByteArray convertLegacyRecord(const TarvikFile& file, QByteArrayView line, int schoolId);
    bool readTarvik(const QString& path, TarvikFile& file);
    // The record lines of a register or exchange file, each handed to onLine; an error text.
    QString readSourceLines(const QString& path, const std::function<void(QByteArrayView)>& onLine);
    bool write(GeneratedFile& result, const QByteArray& bytes);
    QByteArray reportRecordLines(const DuplicateRecord& record) const;

    const Classifiers& m_classifiers;
    Operator& m_op;
    Progress& m_progress;
    QString m_reportDir;
    QStringList SourceFiles;

    // How often each merge key occurs: first by the keys' hashes for all records, then, only
    // where a hash repeats, exactly by the keys themselves.
    HashCounts m_keyHashes;
    std::vector<quint64> m_pendingHashes; // of the source being read, counted at its end
    bool m_exactPass = false;
    QHash<QByteArray, int> Keys;
    QByteArray m_keyScratch;
    QByteArray m_sourceBuffer;       // the bytes of the register file being read, reused
    QByteArray m_outputBuffer;       // lines on their way to the result
    QList<QByteArray> DuplicateKeys; // at most 102 entries, in report order
    QHash<QByteArray, bool> m_duplicateKeySet;
    // Records of each repeated document found in the sources; only the first few are kept.
    QHash<QByteArray, qsizetype> m_recordsPerDocument;
    QList<DuplicateRecord> DuplicateRecords;
    QHash<QString, int> NameCorrections; // institution name -> id chosen by the operator
    QList<std::pair<QByteArray, int>> m_typeIndexByText; // few distinct texts occur
    QHash<QString, QList<QByteArray>> m_exchangeLines;   // exchange files, read once
    QString m_error;
};

} // namespace veritan
