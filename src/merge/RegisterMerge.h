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

    // Reads one source and hands the merge key of each record to onKey; an error text naming
    // the file, or empty. Sources of neither kind give no keys. Safe on several threads at once,
    // each with its own type cache and buffer.
    // The record lines of a register or an exchange file read before, each handed to onLine;
    // an error text.
    QString readSourceLines(const QString& path, QByteArray& buffer,
                            const std::function<void(QByteArrayView)>& onLine) const;
    // Reads the exchange files among the sources; false with m_error set when one fails.
    bool readExchangeSources();
    QString readSourceKeys(const QString& path, MergeTypeIndex& types, QByteArray& buffer,
                           const std::function<void(const QByteArray&)>& onKey) const;
    // The first look: the hashes of every source's keys, the sources read on every core.
    // Reads the keys of every source on every core, each into a Keys of its own (onKey(source,
    // keys, key) adds a key to it), and hands them to consume in source order; false, with m_error
    // set, at the first source that cannot be read or where consume says to stop.
    template <typename Keys, typename OnKey, typename Consume>
    bool readSourceKeysInOrder(OnKey onKey, Consume consume);
    bool CollectKeyHashes();
    // True when duplicates exist; m_error is set when a file could not be read or written.
    bool FindDuplicates();
    bool CollectDiplomDuplicates(const QString& path);
    bool CollectLegacyDuplicates(const QString& path);
    bool DuplicateIndex(const QByteArray& key) const;
    void WriteDuplicateReport();
    // Writes every source into result in order, the sources read on every core.
    bool AppendSources(GeneratedFile& result, int position);
    bool AppendLegacyFile(const TarvikFile& file, GeneratedFile& result, FileWriteback& writeback);

    QByteArray diplomKey(QByteArrayView line);
    QByteArray legacyKey(QByteArrayView line);
    QByteArray convertLegacyRecord(const TarvikFile& file, QByteArrayView line, int schoolId);
    bool readTarvik(const QString& path, TarvikFile& file);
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
    QHash<QByteArray, int> Keys;
    QList<QByteArray> DuplicateKeys; // at most 102 entries, in report order
    QHash<QByteArray, bool> m_duplicateKeySet;
    // Records of each repeated document found in the sources; only the first few are kept.
    QHash<QByteArray, qsizetype> m_recordsPerDocument;
    QList<DuplicateRecord> DuplicateRecords;
    QHash<QString, int> NameCorrections;     // institution name -> id chosen by the operator
    std::unique_ptr<MergeTypeIndex> m_types; // for the work on the calling thread
    QHash<QString, QList<QByteArray>> m_exchangeLines; // exchange files, read once
    QString m_error;
};

} // namespace veritan
