#include "merge/RegisterMerge.h"

#include "core/Operator.h"
#include "core/Parallel.h"
#include "core/ParallelInOrder.h"
#include "core/Progress.h"
#include "merge/MergeKey.h"
#include "merge/MergeTypeIndex.h"
#include "merge/TarvikFile.h"
#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/DocumentRecord.h"
#include "io/FileWriteback.h"
#include "io/GeneratedFile.h"
#include "core/HashCounts.h"
#include "register/RecordLines.h"
#include "io/TextFile.h"
#include "exchange/XmlExchange.h"

#include <QDir>

#include <algorithm>
#include <charconv>
#include <tuple>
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

QByteArray enc(const QString& text)
{
    return cp1251::encode(text);
}

// Sixteen bytes a step: hashed a byte at a time, the keys of a million records cost a tenth of
// a two-core merge.
quint64 keyHash(const QByteArray& key)
{
    return textHash(key);
}

// The register line of an older record, appended to out.
void appendLegacyRecord(QByteArray& out, const TarvikFile& file, MergeTypeIndex& types,
                        const LegacyFieldViews& l, int schoolId)
{
    char digits[12];
    const auto [last, ec] =
        std::to_chars(digits, digits + sizeof digits, types.of(l[LegacyTypeName]));
    file.appendConvertedRecord(out, l, QByteArrayView(digits, last - digits), schoolId);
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

bool RegisterMerge::readExchangeSources()
{
    // Read once, on the calling thread: the reader tells the operator about names the
    // classifiers lack, once per file.
    m_exchangeLines.clear();
    for (const QString& path : std::as_const(m_sourceFiles)) {
        if (MergeSources::kindOfFile(path) != MergeSources::Kind::Exchange ||
            m_exchangeLines.contains(path))
            continue;
        ReadXmlResult read = readExchangeFile(path, m_classifiers, m_op);
        if (!read.error.isEmpty()) {
            m_error = read.error;
            return false;
        }
        m_exchangeLines.insert(path, std::move(read.lines));
    }
    return true;
}

bool RegisterMerge::collectKeyHashes()
{
    // Each piece hashes the keys of its records on a core of its own; the calling thread takes
    // the pieces up in file order, so that the first source that cannot be read is the one
    // named, and the progress moves on as each source is done.
    const qsizetype n = m_sources.sourceCount();
    const qsizetype pieces = m_sources.pieceCount();
    m_repeatedHashes.reset(pieces);
    std::vector<RecordLineTally> tallyOf(static_cast<size_t>(pieces));
    qsizetype nextSource = 0;
    // Settles every source whose pieces all lie below consumed; false at one that failed.
    const auto settleSources = [&](qsizetype consumed) {
        for (; nextSource < n; ++nextSource) {
            const MergeSources::Source& s = m_sources.source(nextSource);
            if (s.firstPiece + s.pieceCount > consumed)
                return true;
            m_error = s.error;
            if (m_error.isEmpty() && s.kind == MergeSources::Kind::Register) {
                RecordLineTally tally;
                for (qsizetype p = s.firstPiece; p < s.firstPiece + s.pieceCount; ++p)
                    tally.add(tallyOf[size_t(p)]);
                m_error = recordLinesError(s.path, tally);
            }
            if (!m_error.isEmpty())
                return false;
            m_progress.setPosition(int(10 * nextSource / n));
        }
        return true;
    };
    if (!settleSources(0))
        return false;
    runParallelInOrder(
        pieces, pieces,
        [&](qsizetype p) {
            MergeTypeIndex types(m_classifiers);
            const MergeSources::Kind kind = m_sources.kindOf(p);
            std::vector<quint64> hashes;
            hashes.reserve(
                size_t(m_sources.piece(p).text.size() / 64 + m_sources.piece(p).lineCount + 16));
            QByteArray key;
            tallyOf[size_t(p)] = m_sources.forEachRecordLine(p, [&](QByteArrayView line) {
                MergeSources::writeKey(key, kind, line, types);
                hashes.push_back(keyHash(key));
            });
            m_repeatedHashes.setPiece(p, hashes);
        },
        [&](qsizetype p) { return settleSources(p + 1); });
    if (!m_error.isEmpty() || !settleSources(pieces))
        return false;
    m_repeatedHashes.find();
    return true;
}

bool RegisterMerge::isDuplicateKey(const QByteArray& key) const
{
    return m_duplicateKeySet.contains(key);
}

bool RegisterMerge::findRepeatedKeys()
{
    m_duplicateKeys.clear();
    m_duplicateRecords.clear();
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
    if (!m_repeatedHashes.any())
        return false;
    // The pieces are walked on every core again, each keeping the keys of repeated hashes,
    // which are counted in file order.
    m_keys.clear();
    const qsizetype pieces = m_sources.pieceCount();
    std::vector<QList<QByteArray>> keysOf(static_cast<size_t>(pieces));
    runParallelInOrder(
        pieces, pieces,
        [&](qsizetype p) {
            MergeTypeIndex types(m_classifiers);
            const MergeSources::Kind kind = m_sources.kindOf(p);
            QByteArray key;
            QList<QByteArray> keys;
            m_sources.forEachRecordLine(p, [&](QByteArrayView line) {
                MergeSources::writeKey(key, kind, line, types);
                if (m_repeatedHashes.contains(keyHash(key)))
                    keys.append(key);
            });
            keysOf[size_t(p)] = std::move(keys);
        },
        [&](qsizetype p) {
            for (const QByteArray& key : std::as_const(keysOf[size_t(p)]))
                ++m_keys[key];
            keysOf[size_t(p)] = {};
            return true;
        });
    QList<Repeated> repeated;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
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
        for (int k = 1; k < r.count && m_duplicateKeys.size() < MaxDuplicateEntries; ++k)
            m_duplicateKeys.append(r.key);
        m_duplicateKeySet.insert(r.key, true);
        if (m_duplicateKeys.size() >= MaxDuplicateEntries)
            break;
    }

    if (m_duplicateKeys.size() > MaxReportedErrors)
        m_op.message(tooManyErrorsMessage());
    for (qsizetype i = 0; i < m_sources.sourceCount(); ++i)
        collectDuplicateRecords(i);
    if (m_error.isEmpty())
        writeDuplicateReport();
    m_duplicateKeys.clear();
    m_duplicateRecords.clear();
    m_duplicateKeySet.clear();
    m_recordsPerDocument.clear();
    return true;
}

void RegisterMerge::collectDuplicateRecords(qsizetype source)
{
    const MergeSources::Source& s = m_sources.source(source);
    QByteArray key;
    for (qsizetype p = s.firstPiece; p < s.firstPiece + s.pieceCount; ++p) {
        m_sources.forEachRecordLine(p, [&](QByteArrayView line) {
            MergeSources::writeKey(key, s.kind, line, *m_types);
            if (!isDuplicateKey(key))
                return;
            const QByteArray document = MergeKey::documentPart(key);
            if (m_recordsPerDocument[document]++ >= MaxListedRecords)
                return;
            m_duplicateRecords.append({s.path,
                                     s.kind == MergeSources::Kind::Legacy
                                         ? legacyRecordForReport(*s.legacy, line)
                                         : registerRecordForReport(line),
                                     document});
        });
    }
}

QByteArray RegisterMerge::registerRecordForReport(QByteArrayView line)
{
    RecordFields fields = splitRecord(line);
    fields[Level] = "0";
    return joinRecord(fields);
}

QByteArray RegisterMerge::legacyRecordForReport(const TarvikFile& file, QByteArrayView line) const
{
    // No question is asked here: a name the classifier lacks is reported with -1.
    const LegacyFieldViews l = splitLegacyRecordViews(line);
    const int school =
        m_classifiers.SchoolIdByName(cp1251::decode(file.institutions.find(l[LegacySchoolKey])));
    QByteArray converted;
    appendLegacyRecord(converted, file, *m_types, l, school);
    return converted;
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
    const QByteArray personalNumber =
        isPersonalNumberNotGiven(f[PersonalNumber]) ? enc(QStringLiteral("не установлен")) : f[PersonalNumber].toByteArray();
    const int school = parseInt(f[School]).value_or(-1);
    const auto bytes = [](QByteArrayView v) { return v.toByteArray(); };

    QList<QByteArray> lines;
    lines << enc(QStringLiteral("    Файл \"") + QDir::toNativeSeparators(record.file) + u'"');
    lines << enc(QStringLiteral("     запись ")) + bytes(f[RegNum]) + ", " + type +
                 enc(QStringLiteral(" на имя ")) + bytes(f[Surname]) + ' ' + bytes(f[FirstName]) + ' ' +
                 bytes(f[Patronymic]) + enc(QStringLiteral(" (личн.номер ")) + personalNumber + ')';
    lines << enc(QStringLiteral("     серия ")) + bytes(f[DocSeries]) + enc(QStringLiteral(" номер ")) +
                 bytes(f[DocNumber]) + enc(QStringLiteral(" выдан ")) + bytes(f[IssueDate]);
    lines << enc(QStringLiteral("     специальность \"")) + bytes(f[Speciality]) + '"';
    lines << enc(QStringLiteral("     специализация \"")) + bytes(f[Specialisation]) + '"';
    lines << enc(QStringLiteral("     квалификация \"")) + bytes(f[Qualification]) + '"';
    lines << enc(QStringLiteral("     учебное заведение \"") +
                 m_classifiers.SchoolNameById(school) + u'"');
    lines << QByteArray();
    return joinCrLf(lines);
}

void RegisterMerge::writeDuplicateReport()
{
    // The records of each document, whatever their institution, in source order.
    QHash<QByteArray, QList<qsizetype>> recordsOf;
    for (qsizetype i = 0; i < m_duplicateRecords.size(); ++i)
        recordsOf[m_duplicateRecords.at(i).documentKey].append(i);

    QByteArray report = joinCrLf({enc(QStringLiteral("Внимание: невозможно объединить файлы!")),
                                  enc(QStringLiteral("Имеются дубликаты записей")), QByteArray()});
    QHash<QByteArray, QByteArray> linesOf; // the eight lines of every record of a document
    for (qsizetype n = 0; n < m_duplicateKeys.size(); ++n) {
        report += enc(QStringLiteral("  Ошибка № ")) + QByteArray::number(n + 1) + ":\r\n";
        const QByteArray document = MergeKey::documentPart(m_duplicateKeys.at(n));
        auto cached = linesOf.constFind(document);
        if (cached == linesOf.cend()) {
            QByteArray block;
            for (qsizetype i : recordsOf.value(document))
                block += reportRecordLines(m_duplicateRecords.at(i));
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
    m_error = writeGeneratedFile(path, report, OutputMode::asPrivateAs(m_sourceFiles));
    if (m_error.isEmpty())
        m_op.showReport(ReportKind::MergeDuplicates, path);
}

bool RegisterMerge::write(GeneratedFile& result, QByteArrayView bytes)
{
    if (writeFully(result, bytes.data(), bytes.size()))
        return true;
    m_error = cannotWriteMessage(result.path(), result.errorString());
    return false;
}

bool RegisterMerge::appendSources(GeneratedFile& result, int position)
{
    // The calling thread writes the sources in order; the pieces of each are made ready on
    // every core. An older file's institutions are settled first, as that may ask the operator.
    const qsizetype n = m_sources.sourceCount();
    FileWriteback writeback(result);
    for (qsizetype i = 0; i < n; ++i) {
        m_progress.setPosition(position + int(10 * i / n));
        const bool ok = m_sources.source(i).kind == MergeSources::Kind::Legacy
                            ? appendLegacyFile(i, result, writeback)
                            : appendRegisterFile(i, result, writeback);
        if (!ok)
            return false;
    }
    return true;
}

bool RegisterMerge::appendRegisterFile(qsizetype source, GeneratedFile& result,
                                       FileWriteback& writeback)
{
    // A piece whose every line is a record ended by CR LF is written straight from the
    // bytes read; any other piece is gathered with CR LF line ends first.
    const MergeSources::Source& s = m_sources.source(source);
    struct Chunk
    {
        bool unchanged = false;
        QByteArray lines;
    };
    writeChunksInOrder<Chunk>(
        s.pieceCount,
        [&](Chunk& chunk, qsizetype k) {
            const qsizetype p = s.firstPiece + k;
            chunk.unchanged = m_sources.addsItselfUnchanged(p);
            chunk.lines = chunk.unchanged ? QByteArray() : m_sources.resultLines(p);
        },
        [&](const Chunk& chunk, qsizetype k) {
            const QByteArrayView bytes = chunk.unchanged ? m_sources.piece(s.firstPiece + k).text
                                                         : QByteArrayView(chunk.lines);
            if (bytes.isEmpty())
                return true;
            if (!write(result, bytes))
                return false;
            writeback.written(bytes.size());
            return true;
        });
    return m_error.isEmpty();
}

QHash<QByteArray, int> RegisterMerge::settleLegacySchools(qsizetype source, const char*& cut)
{
    // The keys of each piece in the order of their first records, found on every core, then
    // put together in file order.
    const MergeSources::Source& s = m_sources.source(source);
    const TarvikFile& file = *s.legacy;
    // key, its first record, that record's date of issue
    using FirstRecord = std::tuple<QByteArrayView, const char*, QByteArrayView>;
    std::vector<std::vector<FirstRecord>> firstOf(size_t(s.pieceCount));
    runParallel(s.pieceCount, [&](qsizetype k) {
        QHash<QByteArray, bool> seen;
        m_sources.forEachRecordLine(s.firstPiece + k, [&](QByteArrayView line) {
            const LegacyFieldViews l = splitLegacyRecordViews(line);
            const QByteArrayView key = l[LegacySchoolKey];
            const QByteArray raw = QByteArray::fromRawData(key.data(), key.size());
            if (seen.contains(raw))
                return;
            seen.insert(raw, true);
            firstOf[size_t(k)].emplace_back(key, line.data(), l[LegacyCreate]);
        });
    });
    QHash<QByteArray, int> schoolOfKey;
    cut = nullptr;
    for (const std::vector<FirstRecord>& first : firstOf) {
        for (const auto& [key, record, issued] : first) {
            const QByteArray raw = QByteArray::fromRawData(key.data(), key.size());
            if (schoolOfKey.contains(raw))
                continue;
            const QString name = cp1251::decode(file.institutions.find(key));
            int school = m_classifiers.SchoolIdByName(name);
            if (school < 0) {
                auto known = m_nameCorrections.constFind(name);
                if (known == m_nameCorrections.cend()) {
                    // Asked as the import asks: with the date of issue of the name's first
                    // record, and the names in force on it.
                    SchoolCorrectionRequest request;
                    request.oldName = name;
                    request.issueDateText = cp1251::decode(issued);
                    if (const QDate date = parseDateText(issued); date.isValid())
                        request.listDate = date;
                    const std::optional<int> chosen = m_op.correctSchoolName(request);
                    // "Прервать": the rest of this file is not written, the merge goes on.
                    if (!chosen) {
                        cut = record;
                        noteCutShort(source, name, record);
                        return schoolOfKey;
                    }
                    known = m_nameCorrections.insert(name, *chosen);
                }
                school = *known;
            }
            schoolOfKey.insert(key.toByteArray(), school);
        }
    }
    return schoolOfKey;
}

void RegisterMerge::noteCutShort(qsizetype source, const QString& name, const char* cut)
{
    const MergeSources::Source& s = m_sources.source(source);
    qsizetype total = 0, left = 0;
    for (qsizetype p = s.firstPiece; p < s.firstPiece + s.pieceCount; ++p)
        m_sources.forEachRecordLine(p, [&](QByteArrayView line) {
            ++total;
            left += line.data() >= cut ? 1 : 0;
        });
    m_cutShort.append(QStringLiteral("Файл \"") + QDir::toNativeSeparators(s.path) +
                      QStringLiteral("\" объединен не полностью: название учреждения \"") + name +
                      QStringLiteral("\" не исправлено (\"Прервать\"), в результат не вошли ") +
                      QString::number(left) + QStringLiteral(" из ") + QString::number(total) +
                      QStringLiteral(" записей файла, начиная с первой записи этого учреждения."));
}

void RegisterMerge::reportCutShort(const QString& resultPath)
{
    const QString head = QStringLiteral("Файл \"") + QDir::toNativeSeparators(resultPath) +
                         QStringLiteral("\" записан без части записей:");
    QList<QByteArray> lines{enc(head), QByteArray()};
    for (const QString& note : std::as_const(m_cutShort))
        lines << enc(QStringLiteral("  ") + note);
    const QString path = QDir(m_reportDir).filePath(reportFileName());
    const QString error = writeGeneratedFile(path, joinCrLf(lines), OutputMode::asPrivateAs(m_sourceFiles));
    m_op.message(head + u'\n' + m_cutShort.join(u'\n') +
                 (error.isEmpty() ? QString() : QStringLiteral("\nОтчет не записан. ") + error));
    if (error.isEmpty())
        m_op.showReport(ReportKind::MergeCutShort, path);
}

bool RegisterMerge::appendLegacyFile(qsizetype source, GeneratedFile& result,
                                     FileWriteback& writeback)
{
    const MergeSources::Source& s = m_sources.source(source);
    const TarvikFile& file = *s.legacy;
    const char* cut = nullptr;
    const QHash<QByteArray, int> schoolOfKey = settleLegacySchools(source, cut);
    writeChunksInOrder<QByteArray>(
        s.pieceCount,
        [&](QByteArray& chunk, qsizetype k) {
            const qsizetype p = s.firstPiece + k;
            // Gathered apart and moved in at the end: the pieces' arrays lie side by side, and
            // one thread growing its own there would slow down those next to it.
            QByteArray out;
            if (cut && m_sources.piece(p).text.data() >= cut)
                return;
            out.reserve(m_sources.piece(p).text.size() + m_sources.piece(p).text.size() / 4);
            MergeTypeIndex types(m_classifiers);
            bool cutReached = false;
            m_sources.forEachRecordLine(p, [&](QByteArrayView line) {
                cutReached = cutReached || line.data() == cut;
                if (cutReached)
                    return;
                const LegacyFieldViews l = splitLegacyRecordViews(line);
                const QByteArrayView key = l[LegacySchoolKey];
                const int school =
                    schoolOfKey.value(QByteArray::fromRawData(key.data(), key.size()));
                appendLegacyRecord(out, file, types, l, school);
                out.append("\r\n", 2);
            });
            chunk = std::move(out);
        },
        [&](QByteArray& out, qsizetype) {
            if (!out.isEmpty() && !write(result, out))
                return false;
            writeback.written(out.size());
            out = {};
            return true;
        });
    return m_error.isEmpty();
}

MergeOutcome RegisterMerge::mergeFiles(const QStringList& sourceFiles, const QString& resultPath)
{
    m_sourceFiles = sourceFiles;
    m_keys.clear();
    m_nameCorrections.clear();
    m_cutShort.clear();
    m_error.clear();
    const qsizetype n = m_sourceFiles.size();

    ProgressGuard hideAtEnd(m_progress);
    m_progress.show(QStringLiteral("Выполняется объединение файлов"));
    const auto fail = [&] {
        m_op.message(QStringLiteral("Файлы не объединены. ") + m_error);
        return MergeOutcome::Failed;
    };

    if (!readExchangeSources())
        return fail();
    // Every source is read once, here; the passes below walk what is kept.
    m_sources.open(m_sourceFiles, m_exchangeLines);
    m_exchangeLines.clear();
    if (!collectKeyHashes())
        return fail();
    int position = n > 0 ? int(10 * (n - 1) / n) : 0;
    const bool duplicates = findRepeatedKeys();
    m_keys = {};
    m_repeatedHashes.reset(0);
    if (!m_error.isEmpty())
        return fail();
    if (duplicates)
        return MergeOutcome::Duplicates;
    position += 8;
    m_progress.setPosition(position);

    // The result replaces a file of that name only once it is written whole.
    GeneratedFile result(resultPath, OutputMode::asPrivateAs(m_sourceFiles));
    if (m_error = result.openNew(); !m_error.isEmpty())
        return fail();
    if (!appendSources(result, position)) {
        result.cancelWriting();
        return fail();
    }
    m_error = result.commit();
    if (!m_error.isEmpty())
        return fail();
    if (!m_cutShort.isEmpty())
        reportCutShort(resultPath);
    return MergeOutcome::Merged;
}

} // namespace veritan
