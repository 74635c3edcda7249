#include "merge/RegisterMerge.h"

#include "core/Operator.h"
#include "core/Parallel.h"
#include "core/ParallelInOrder.h"
#include "core/Progress.h"
#include "merge/MergeKey.h"
#include "merge/MergeTypeIndex.h"
#include "merge/TarvikFile.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/FileWriteback.h"
#include "register/GeneratedFile.h"
#include "register/RegisterFile.h"
#include "register/TextFile.h"
#include "register/XmlExchange.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <vector>

namespace veritan {
namespace {

// The report lists at most this many entries; above MaxReportedErrors the operator is told.
constexpr qsizetype MaxDuplicateEntries = 102;
constexpr qsizetype MaxReportedErrors = 100;
// Records listed under one entry; a document repeated more often (a source of a million empty
// lines repeats one key a million times) is listed up to here and the rest only counted, so
// that the report stays small whatever the sources hold.
constexpr qsizetype MaxListedRecords = 100;

// Exchange files (".xml") are merged as the register lines they read as.
bool isExchangeFile(const QString& path)
{
    return QFileInfo(path).suffix().toUpper() == u"XML";
}

bool isRegisterFile(const QString& path)
{
    return QFileInfo(path).suffix().toUpper() == u"DIPLOM" || isExchangeFile(path);
}

bool isLegacyFile(const QString& path)
{
    return QFileInfo(path).suffix().toUpper() == u"TARVIK";
}

QByteArray enc(const QString& text)
{
    return cp1251::encode(text);
}

quint64 keyHash(const QByteArray& key)
{
    return finishHash(fnvHash(FnvHashStart, key.constData(), key.size()));
}

} // namespace

RegisterMerge::RegisterMerge(const Classifiers& classifiers, Operator& op, Progress& progress,
                             const QString& reportDir)
    : m_classifiers(classifiers), m_op(op), m_progress(progress), m_reportDir(reportDir),
      m_types(std::make_unique<MergeTypeIndex>(classifiers))
{
}

RegisterMerge::~RegisterMerge() = default;

QString RegisterMerge::reportFileName()
{
    return QStringLiteral("Error.txt");
}

QString RegisterMerge::tooManyErrorsMessage()
{
    return QStringLiteral("Слишком много ошибок (более 100)\n\rПродолжение невозможно!!");
}

QByteArray RegisterMerge::diplomKey(QByteArrayView line)
{
    const RecordFieldViews f = splitRecordViews(line);
    return MergeKey::ofRegisterRecord(m_types->of(f[DocType]), f[Ser], f[Num], f[School]);
}

QByteArray RegisterMerge::legacyKey(QByteArrayView line)
{
    const LegacyFieldViews f = splitLegacyRecordViews(line);
    return MergeKey::ofLegacyRecord(m_types->of(f[LegacyTypeName]), f[LegacySer], f[LegacyNum]);
}

QByteArray RegisterMerge::convertLegacyRecord(const TarvikFile& file, QByteArrayView line,
                                              int schoolId)
{
    const LegacyFieldViews l = splitLegacyRecordViews(line);
    char digits[12];
    const auto [last, ec] =
        std::to_chars(digits, digits + sizeof digits, m_types->of(l[LegacyTypeName]));
    return file.convertRecord(l, QByteArrayView(digits, last - digits), schoolId);
}

bool RegisterMerge::readTarvik(const QString& path, TarvikFile& file)
{
    m_error = file.read(path, TarvikFile::EmptyRecordLines::AreRecords);
    return m_error.isEmpty();
}

QString RegisterMerge::readSourceLines(const QString& path, QByteArray& buffer,
                                       const std::function<void(QByteArrayView)>& onLine) const
{
    if (!isExchangeFile(path))
        return readRegisterLines(path, buffer, onLine);
    // Exchange files were read before the merge's passes began (readExchangeSources).
    for (const QByteArray& line : m_exchangeLines.value(path))
        if (!line.isEmpty() && !line.startsWith('<'))
            onLine(line);
    return {};
}

bool RegisterMerge::readExchangeSources()
{
    // Read once, on the calling thread: the reader tells the operator about names the
    // classifiers lack, once per file.
    m_exchangeLines.clear();
    for (const QString& path : std::as_const(SourceFiles)) {
        if (!isExchangeFile(path) || m_exchangeLines.contains(path))
            continue;
        ReadXmlResult read = ReadXmlFile(path, m_classifiers, m_op);
        if (!read.error.isEmpty()) {
            m_error = read.error;
            return false;
        }
        m_exchangeLines.insert(path, std::move(read.lines));
    }
    return true;
}

QString RegisterMerge::readSourceKeys(const QString& path, MergeTypeIndex& types,
                                      QByteArray& buffer,
                                      const std::function<void(const QByteArray&)>& onKey) const
{
    QByteArray key;
    if (isLegacyFile(path)) {
        TarvikFile file;
        return file.read(path, TarvikFile::EmptyRecordLines::AreRecords,
                         [&](QByteArrayView line, qsizetype) {
                             const LegacyFieldViews f = splitLegacyRecordViews(line);
                             MergeKey::writeLegacyRecord(key, types.of(f[LegacyTypeName]),
                                                         f[LegacySer], f[LegacyNum]);
                             onKey(key);
                         });
    }
    if (!isRegisterFile(path))
        return {};
    return readSourceLines(path, buffer, [&](QByteArrayView line) {
        const RecordFieldViews f = splitRecordViews(line);
        MergeKey::writeRegisterRecord(key, types.of(f[DocType]), f[Ser], f[Num], f[School]);
        onKey(key);
    });
}

template <typename Keys, typename OnKey, typename Consume>
bool RegisterMerge::readSourceKeysInOrder(OnKey onKey, Consume consume)
{
    struct SourceKeys
    {
        Keys keys;
        QString error;
    };
    const qsizetype n = SourceFiles.size();
    std::vector<SourceKeys> sources(static_cast<size_t>(n));
    runParallelInOrder(
        n, workerCount(),
        [&](qsizetype i) {
            SourceKeys& source = sources[size_t(i)];
            MergeTypeIndex types(m_classifiers);
            QByteArray buffer;
            source.error =
                readSourceKeys(SourceFiles.at(i), types, buffer,
                               [&](const QByteArray& key) { onKey(i, source.keys, key); });
        },
        [&](qsizetype i) {
            SourceKeys& source = sources[size_t(i)];
            m_error = source.error;
            const bool ok = m_error.isEmpty() && consume(i, source.keys);
            source = {};
            return ok;
        });
    return m_error.isEmpty();
}

bool RegisterMerge::CollectKeyHashes()
{
    const qsizetype n = SourceFiles.size();
    return readSourceKeysInOrder<std::vector<quint64>>(
        [&](qsizetype i, std::vector<quint64>& hashes, const QByteArray& key) {
            if (hashes.empty()) // room for the keys of the whole file at once
                hashes.reserve(size_t(QFileInfo(SourceFiles.at(i)).size() / 64));
            hashes.push_back(keyHash(key));
        },
        [&](qsizetype i, const std::vector<quint64>& hashes) {
            m_progress.setPosition(int(10 * i / n));
            // The table is far larger than the caches: the slot of a later hash is fetched
            // ahead.
            constexpr size_t Ahead = 16;
            for (size_t k = 0; k < hashes.size(); ++k) {
                if (k + Ahead < hashes.size())
                    m_keyHashes.prefetch(hashes[k + Ahead]);
                m_keyHashes.change(hashes[k], +1);
            }
            return true;
        });
}

bool RegisterMerge::DuplicateIndex(const QByteArray& key) const
{
    return m_duplicateKeySet.contains(key);
}

bool RegisterMerge::FindDuplicates()
{
    DuplicateKeys.clear();
    DuplicateRecords.clear();
    m_duplicateKeySet.clear();
    m_recordsPerDocument.clear();

    // Only the repeated keys are put in order, letter case ignored, as the report lists them.
    struct Repeated
    {
        QByteArray folded;
        QByteArray key;
        int count;
    };
    // Hashes that repeat may be true duplicates or two keys of one hash: the keys of those
    // records are counted exactly in a second look at the sources.
    if (!m_keyHashes.anyRepeated())
        return false;
    // The sources are read on every core again, each keeping the keys of repeated hashes, which
    // are counted in source order.
    Keys.clear();
    readSourceKeysInOrder<QList<QByteArray>>(
        [&](qsizetype, QList<QByteArray>& keys, const QByteArray& key) {
            if (m_keyHashes.count(keyHash(key)) > 1)
                keys.append(key);
        },
        [&](qsizetype, const QList<QByteArray>& keys) {
            for (const QByteArray& key : keys)
                ++Keys[key];
            return true;
        });
    if (!m_error.isEmpty())
        return false;
    QList<Repeated> repeated;
    for (auto it = Keys.cbegin(); it != Keys.cend(); ++it)
        if (it.value() > 1)
            repeated.append(
                {cp1251::toLower(MergeKey::displayText(it.key())), it.key(), it.value()});
    if (repeated.isEmpty())
        return false;
    std::sort(repeated.begin(), repeated.end(), [](const Repeated& a, const Repeated& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.key < b.key;
    });
    // A key that occurs m times gives m - 1 entries.
    for (const Repeated& r : repeated) {
        for (int k = 1; k < r.count && DuplicateKeys.size() < MaxDuplicateEntries; ++k)
            DuplicateKeys.append(r.key);
        m_duplicateKeySet.insert(r.key, true);
        if (DuplicateKeys.size() >= MaxDuplicateEntries)
            break;
    }

    if (DuplicateKeys.size() > MaxReportedErrors)
        m_op.message(tooManyErrorsMessage());
    for (const QString& source : std::as_const(SourceFiles)) {
        const bool ok = isLegacyFile(source) ? CollectLegacyDuplicates(source)
                                             : CollectDiplomDuplicates(source);
        if (!ok)
            break;
    }
    if (m_error.isEmpty())
        WriteDuplicateReport();
    DuplicateKeys.clear();
    DuplicateRecords.clear();
    m_duplicateKeySet.clear();
    m_recordsPerDocument.clear();
    return true;
}

bool RegisterMerge::CollectDiplomDuplicates(const QString& path)
{
    QByteArray buffer;
    m_error = readSourceLines(path, buffer, [&](QByteArrayView line) {
        const QByteArray key = diplomKey(line);
        if (!DuplicateIndex(key))
            return;
        const QByteArray document = MergeKey::documentPart(key);
        if (m_recordsPerDocument[document]++ >= MaxListedRecords)
            return;
        RecordFields fields = SplitRecord(line);
        fields[Level] = "0";
        DuplicateRecords.append({path, JoinRecord(fields), document});
    });
    return m_error.isEmpty();
}

bool RegisterMerge::CollectLegacyDuplicates(const QString& path)
{
    TarvikFile file;
    if (!readTarvik(path, file))
        return false;
    for (const QByteArray& line : std::as_const(file.Records)) {
        const QByteArray key = legacyKey(line);
        if (!DuplicateIndex(key))
            continue;
        const QByteArray document = MergeKey::documentPart(key);
        if (m_recordsPerDocument[document]++ >= MaxListedRecords)
            continue;
        // No question is asked here: a name the classifier lacks is reported with -1.
        const LegacyFieldViews l = splitLegacyRecordViews(line);
        const int school = m_classifiers.SchoolIdByName(
            cp1251::decode(file.Institutions.find(l[LegacySchoolKey])));
        DuplicateRecords.append({path, convertLegacyRecord(file, line, school), document});
    }
    return true;
}

QByteArray RegisterMerge::reportRecordLines(const DuplicateRecord& record) const
{
    const RecordFieldViews f = splitRecordViews(record.line);
    const auto typeIndex = parseInt(f[DocType]);
    const auto typeName = m_classifiers.docTypeName(typeIndex.value_or(-1));
    // A type that is no position of the classifier is named by the value the record holds.
    const QByteArray type = typeName ? enc(*typeName)
                                     : enc(QStringLiteral("неизвестный тип документа (")) +
                                           f[DocType].toByteArray() + ')';
    const QByteArray pasp =
        isPaspNotGiven(f[Pasp]) ? enc(QStringLiteral("не установлен")) : f[Pasp].toByteArray();
    const int school = parseInt(f[School]).value_or(-1);
    const auto bytes = [](QByteArrayView v) { return v.toByteArray(); };

    QList<QByteArray> lines;
    lines << enc(QStringLiteral("    Файл \"") + QDir::toNativeSeparators(record.file) + u'"');
    lines << enc(QStringLiteral("     запись ")) + bytes(f[RegNum]) + ", " + type +
                 enc(QStringLiteral(" на имя ")) + bytes(f[F]) + ' ' + bytes(f[I]) + ' ' +
                 bytes(f[O]) + enc(QStringLiteral(" (личн.номер ")) + pasp + ')';
    lines << enc(QStringLiteral("     серия ")) + bytes(f[Ser]) + enc(QStringLiteral(" номер ")) +
                 bytes(f[Num]) + enc(QStringLiteral(" выдан ")) + bytes(f[Create]);
    lines << enc(QStringLiteral("     специальность \"")) + bytes(f[Spec]) + '"';
    lines << enc(QStringLiteral("     специализация \"")) + bytes(f[Spz]) + '"';
    lines << enc(QStringLiteral("     квалификация \"")) + bytes(f[Kw]) + '"';
    lines << enc(QStringLiteral("     учебное заведение \"") +
                 m_classifiers.SchoolNameById(school) + u'"');
    lines << QByteArray();
    return joinCrLf(lines);
}

void RegisterMerge::WriteDuplicateReport()
{
    // The records of each document, whatever their institution, in source order.
    QHash<QByteArray, QList<qsizetype>> recordsOf;
    for (qsizetype i = 0; i < DuplicateRecords.size(); ++i)
        recordsOf[DuplicateRecords.at(i).documentKey].append(i);

    QByteArray report = joinCrLf({enc(QStringLiteral("Внимание: невозможно объединить файлы!")),
                                  enc(QStringLiteral("Имеются дубликаты записей")), QByteArray()});
    QHash<QByteArray, QByteArray> linesOf; // the eight lines of every record of a document
    for (qsizetype n = 0; n < DuplicateKeys.size(); ++n) {
        report += enc(QStringLiteral("  Ошибка № ")) + QByteArray::number(n + 1) + ":\r\n";
        const QByteArray document = MergeKey::documentPart(DuplicateKeys.at(n));
        auto cached = linesOf.constFind(document);
        if (cached == linesOf.cend()) {
            QByteArray block;
            for (qsizetype i : recordsOf.value(document))
                block += reportRecordLines(DuplicateRecords.at(i));
            const qsizetype unlisted = m_recordsPerDocument.value(document) - MaxListedRecords;
            if (unlisted > 0)
                block += joinCrLf({enc(QStringLiteral("    и ещё записей с теми же типом, "
                                                      "серией и номером: ")) +
                                       QByteArray::number(unlisted),
                                   QByteArray()});
            cached = linesOf.insert(document, block);
        }
        report += *cached;
    }
    const QString path = QDir(m_reportDir).filePath(reportFileName());
    m_error = writeGeneratedFile(path, report);
    if (m_error.isEmpty())
        m_op.showReport(ReportKind::MergeDuplicates, path);
}

bool RegisterMerge::write(GeneratedFile& result, const QByteArray& bytes)
{
    if (writeFully(result, bytes))
        return true;
    m_error = cannotWriteMessage(result.path(), result.errorString());
    return false;
}

bool RegisterMerge::AppendSources(GeneratedFile& result, int position)
{
    // Each source is read on a core of its own: a register's lines gathered with CR LF line
    // ends, an older file's sections and records. The calling thread writes them in order and
    // converts the older records, as that may ask the operator.
    struct Source
    {
        QByteArray lines;
        std::unique_ptr<TarvikFile> legacy;
        QString error;
    };
    const qsizetype n = SourceFiles.size();
    std::vector<Source> sources(static_cast<size_t>(n));
    FileWriteback writeback(result);
    runParallelInOrder(
        n, qMin(workerCount(), 4),
        [&](qsizetype i) {
            Source& source = sources[size_t(i)];
            const QString& path = SourceFiles.at(i);
            if (isLegacyFile(path)) {
                source.legacy = std::make_unique<TarvikFile>();
                source.error = source.legacy->read(path, TarvikFile::EmptyRecordLines::AreRecords);
            } else if (isRegisterFile(path)) {
                QByteArray buffer;
                source.lines.reserve(qsizetype(QFileInfo(path).size()) + 64);
                source.error = readSourceLines(path, buffer, [&](QByteArrayView line) {
                    source.lines.append(line).append("\r\n", 2);
                });
            }
        },
        [&](qsizetype i) {
            m_progress.setPosition(position + int(10 * i / n));
            Source& source = sources[size_t(i)];
            m_error = source.error;
            bool ok = m_error.isEmpty();
            if (ok && source.legacy)
                ok = AppendLegacyFile(*source.legacy, result, writeback);
            else if (ok && !source.lines.isEmpty() && (ok = write(result, source.lines)))
                writeback.written(source.lines.size());
            source = {};
            return ok;
        });
    return m_error.isEmpty();
}

bool RegisterMerge::AppendLegacyFile(const TarvikFile& file, GeneratedFile& result,
                                     FileWriteback& writeback)
{
    // The institution of each key is settled once, asking the operator where the classifier
    // lacks its name.
    QHash<QByteArray, int> schoolOfKey;
    QByteArray out;
    for (const QByteArray& line : std::as_const(file.Records)) {
        const LegacyFieldViews l = splitLegacyRecordViews(line);
        const QByteArrayView key = l[LegacySchoolKey];
        auto settled = schoolOfKey.constFind(QByteArray::fromRawData(key.data(), key.size()));
        if (settled == schoolOfKey.cend()) {
            const QString name = cp1251::decode(file.Institutions.find(key));
            int school = m_classifiers.SchoolIdByName(name);
            if (school < 0) {
                auto known = NameCorrections.constFind(name);
                if (known == NameCorrections.cend()) {
                    SchoolCorrectionRequest request;
                    request.oldName = name;
                    const std::optional<int> chosen = m_op.correctSchoolName(request);
                    // "Прервать": the rest of this file is not written, the merge goes on.
                    if (!chosen)
                        break;
                    known = NameCorrections.insert(name, *chosen);
                }
                school = *known;
            }
            settled = schoolOfKey.insert(key.toByteArray(), school);
        }
        out.append(convertLegacyRecord(file, line, *settled)).append("\r\n", 2);
    }
    if (!write(result, out))
        return false;
    writeback.written(out.size());
    return true;
}

MergeOutcome RegisterMerge::MergeFiles(const QStringList& sourceFiles, const QString& resultPath)
{
    SourceFiles = sourceFiles;
    Keys.clear();
    m_keyHashes.clear();
    NameCorrections.clear();
    m_error.clear();
    const qsizetype n = SourceFiles.size();

    ProgressGuard hideAtEnd(m_progress);
    m_progress.show(QStringLiteral("Выполняется объединение файлов"));
    const auto fail = [&] {
        m_op.message(QStringLiteral("Файлы не объединены. ") + m_error);
        return MergeOutcome::Failed;
    };

    // Room for every key at once: a record line takes some tens of bytes at least.
    qint64 totalBytes = 0;
    for (const QString& source : std::as_const(SourceFiles))
        totalBytes += QFileInfo(source).size();
    m_keyHashes.reserve(qsizetype(qMin<qint64>(totalBytes / 64, 1LL << 28)));

    if (!readExchangeSources() || !CollectKeyHashes())
        return fail();
    int position = n > 0 ? int(10 * (n - 1) / n) : 0;
    const bool duplicates = FindDuplicates();
    Keys = {};
    m_keyHashes.clear();
    if (!m_error.isEmpty())
        return fail();
    if (duplicates)
        return MergeOutcome::Duplicates;
    position += 8;
    m_progress.setPosition(position);

    // The result replaces a file of that name only once it is written whole.
    GeneratedFile result(resultPath);
    if (m_error = result.openNew(); !m_error.isEmpty())
        return fail();
    if (!AppendSources(result, position)) {
        result.cancelWriting();
        return fail();
    }
    m_error = result.commit();
    if (!m_error.isEmpty())
        return fail();
    return MergeOutcome::Merged;
}

} // namespace veritan
