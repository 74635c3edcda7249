// One merge of register files (".diplom"), exchange files (".xml") and older files (".tarvik")
// into one new register file. The merge refuses while any document occurs more than once among the
// sources and then writes the duplicate report "Error.txt" instead.
#pragma once

#include "merge/MergeOutcome.h"
#include "merge/MergeSources.h"
#include "merge/RepeatedKeyHashes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace veritan {

class GeneratedFile;

class Classifiers;
class FileWriteback;
class MergeTypeIndex;
class Operator;
class Progress;
class TarvikFile;

class RegisterMerge
{
public:
    // reportDir: the folder of "Error.txt" (the current working folder).
    RegisterMerge(const Classifiers& classifiers, Operator& op, Progress& progress,
                  const QString& reportDir);
    ~RegisterMerge();

    // Merges sourceFiles, in this order, into resultPath. Messages go to the operator.
    MergeOutcome mergeFiles(const QStringList& sourceFiles, const QString& resultPath);

    static QString reportFileName(); // "Error.txt"
    static QString tooManyErrorsMessage();

private:
    struct DuplicateRecord
    {
        QString file;
        QByteArray line;        // a record line as the report prints it
        QByteArray documentKey; // type index, series and number it is matched on
    };

    // Reads the exchange files among the sources; false with m_error set when one fails.
    bool readExchangeSources();
    // The first look: the hashes of every record's key, the pieces of the sources walked on
    // every core; false, with m_error set, at the first source that cannot be read.
    bool collectKeyHashes();
    // True when duplicates exist; m_error is set when a file could not be read or written.
    bool findRepeatedKeys();
    // The records of source whose documents repeat, as the report lists them (older records
    // converted), at most MaxListedRecords of each document.
    void collectDuplicateRecords(qsizetype source);
    static QByteArray registerRecordForReport(QByteArrayView line);
    QByteArray legacyRecordForReport(const TarvikFile& file, QByteArrayView line) const;
    bool isDuplicateKey(const QByteArray& key) const;
    void writeDuplicateReport();
    // Writes every source into result in order, the pieces made on every core.
    bool appendSources(GeneratedFile& result, int position);
    bool appendRegisterFile(qsizetype source, GeneratedFile& result, FileWriteback& writeback);
    bool appendLegacyFile(qsizetype source, GeneratedFile& result, FileWriteback& writeback);
    // The institution of every key of an older source, settled in the order of their first
    // records, asking the operator where the classifier lacks a name. Where the operator breaks
    // off, cut is set to the first record of that key: it and the records after it are not
    // merged.
    QHash<QByteArray, int> settleLegacySchools(qsizetype source, const char*& cut);
    // What "Прервать" left out of an older source, for the operator and the merge report.
    void noteCutShort(qsizetype source, const QString& name, const char* cut);
    void reportCutShort(const QString& resultPath);

    bool write(GeneratedFile& result, QByteArrayView bytes);
    QByteArray reportRecordLines(const DuplicateRecord& record) const;

    const Classifiers& m_classifiers;
    Operator& m_op;
    Progress& m_progress;
    QString m_reportDir;
    QStringList m_sourceFiles;

    // The sources, read once for all the passes.
    MergeSources m_sources;
    // The hashes of keys that occur more than once; then, only where a hash repeats, how
    // often each of those keys occurs, counted exactly.
    RepeatedKeyHashes m_repeatedHashes;
    QHash<QByteArray, int> m_keys;
    QList<QByteArray> m_duplicateKeys; // at most 102 entries, in report order
    QHash<QByteArray, bool> m_duplicateKeySet;
    // Records of each repeated document found in the sources; only the first few are kept.
    QHash<QByteArray, qsizetype> m_recordsPerDocument;
    QList<DuplicateRecord> m_duplicateRecords;
    QHash<QString, int> m_nameCorrections;     // institution name -> id chosen by the operator
    QStringList m_cutShort; // one line for each older source "Прервать" cut short
    std::unique_ptr<MergeTypeIndex> m_types; // for the work on the calling thread
    QHash<QString, QList<QByteArray>> m_exchangeLines; // exchange files, read once
    QString m_error;
};

} // namespace veritan
