#include "merge/RegisterMerge.h"

#include "core/Operator.h"
#include "core/Progress.h"
#include "merge/MergeKey.h"
#include "merge/TarvikFile.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/GeneratedFile.h"
#include "register/RegisterFile.h"
#include "register/TextFile.h"
#include "register/XmlExchange.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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

} // namespace

RegisterMerge::RegisterMerge(const Classifiers& classifiers, Operator& op, Progress& progress,
                             const QString& reportDir)
    : m_classifiers(classifiers), m_op(op), m_progress(progress), m_reportDir(reportDir)
{
}

QString RegisterMerge::reportFileName()
{
    return QStringLiteral("Error.txt");
}

QString RegisterMerge::tooManyErrorsMessage()
{
    return QStringLiteral("Слишком много ошибок (более 100)\n\rПродолжение невозможно!!");
}

int RegisterMerge::typeIndexOf(QByteArrayView typeText)
{
    // Few distinct type texts occur, so each is looked up in the classifier once.
    for (const auto& [text, index] : std::as_const(m_typeIndexByText))
        if (text == typeText)
            return index;
    const int index = m_classifiers.DocTypeIndexOf(cp1251::decode(typeText));
    m_typeIndexByText.append({typeText.toByteArray(), index});
    return index;
}

QByteArray RegisterMerge::diplomKey(QByteArrayView line)
{
    const RecordFieldViews f = splitRecordViews(line);
    return MergeKey::ofRegisterRecord(typeIndexOf(f[DocType]), f[Ser], f[Num], f[School]);
}

void RegisterMerge::countKey(const QByteArray& key)
{
    const quint64 hash = finishHash(fnvHash(FnvHashStart, key.constData(), key.size()));
    if (!m_exactPass)
        m_pendingHashes.push_back(hash);
    else if (m_keyHashes.count(hash) > 1)
        ++Keys[key];
}

bool RegisterMerge::collectKeys(const QString& path)
{
    const bool ok = isLegacyFile(path)     ? CollectLegacyKeys(path)
                    : isRegisterFile(path) ? CollectDiplomKeys(path)
                                           : true;
    // The table is far larger than the caches: the slot of a later hash is fetched ahead.
    constexpr size_t Ahead = 16;
    const std::vector<quint64>& hashes = m_pendingHashes;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (i + Ahead < hashes.size())
            m_keyHashes.prefetch(hashes[i + Ahead]);
        m_keyHashes.change(hashes[i], +1);
    }
    m_pendingHashes.clear();
    return ok;
}

QByteArray RegisterMerge::legacyKey(QByteArrayView line)
{
    const LegacyFields f = SplitLegacyRecord(line);
    return MergeKey::ofLegacyRecord(typeIndexOf(f[LegacyTypeName]), f[LegacySer], f[LegacyNum]);
}

QByteArray RegisterMerge::convertLegacyRecord(const TarvikFile& file, QByteArrayView line,
                                              int schoolId)
{
    const LegacyFields l = SplitLegacyRecord(line);
    return file.convertRecord(l, QByteArray::number(typeIndexOf(l[LegacyTypeName])), schoolId);
}

QString RegisterMerge::readSourceLines(const QString& path,
                                       const std::function<void(QByteArrayView)>& onLine)
{
    if (!isExchangeFile(path))
        return readRegisterLines(path, m_sourceBuffer, onLine);
    // An exchange file is read once per merge, so its warnings about names come once.
    auto it = m_exchangeLines.constFind(path);
    if (it == m_exchangeLines.cend()) {
        ReadXmlResult read = ReadXmlFile(path, m_classifiers, m_op);
        if (!read.error.isEmpty())
            return read.error;
        it = m_exchangeLines.insert(path, std::move(read.lines));
    }
    for (const QByteArray& line : *it)
        if (!line.isEmpty() && !line.startsWith('<'))
            onLine(line);
    return {};
}

bool RegisterMerge::readTarvik(const QString& path, TarvikFile& file)
{
    m_error = file.read(path, TarvikFile::EmptyRecordLines::AreRecords);
    return m_error.isEmpty();
}

bool RegisterMerge::CollectDiplomKeys(const QString& path)
{
    m_error = readSourceLines(path, [&](QByteArrayView line) {
        const RecordFieldViews f = splitRecordViews(line);
        MergeKey::writeRegisterRecord(m_keyScratch, typeIndexOf(f[DocType]), f[Ser], f[Num],
                                      f[School]);
        countKey(m_keyScratch);
    });
    return m_error.isEmpty();
}

bool RegisterMerge::CollectLegacyKeys(const QString& path)
{
    TarvikFile file;
    m_error = file.read(
        path, TarvikFile::EmptyRecordLines::AreRecords, [&](QByteArrayView line, qsizetype) {
            const LegacyFields f = SplitLegacyRecord(line);
            MergeKey::writeLegacyRecord(m_keyScratch, typeIndexOf(f[LegacyTypeName]), f[LegacySer],
                                        f[LegacyNum]);
            countKey(m_keyScratch);
        });
    return m_error.isEmpty();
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
    m_exactPass = true;
    Keys.clear();
    for (const QString& source : std::as_const(SourceFiles))
        if (!collectKeys(source))
            return false;
    m_exactPass = false;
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
    m_error = readSourceLines(path, [&](QByteArrayView line) {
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
        const LegacyFields l = SplitLegacyRecord(line);
        const int school = m_classifiers.SchoolIdByName(
            cp1251::decode(file.Institutions.lookup(l[LegacySchoolKey])));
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

bool RegisterMerge::AppendDiplomFile(const QString& path, GeneratedFile& result)
{
    // The lines go out unchanged, each ended by CR LF, gathered in a buffer that is written
    // whenever it holds a few megabytes.
    constexpr qsizetype Chunk = 4 << 20;
    m_outputBuffer.resize(0);
    bool written = true;
    m_error = readSourceLines(path, [&](QByteArrayView line) {
        m_outputBuffer.append(line).append("\r\n", 2);
        if (m_outputBuffer.size() >= Chunk && written) {
            written = write(result, m_outputBuffer);
            m_outputBuffer.resize(0);
        }
    });
    if (!m_error.isEmpty())
        return false;
    if (written && !m_outputBuffer.isEmpty())
        written = write(result, m_outputBuffer);
    m_outputBuffer.resize(0);
    return written;
}

bool RegisterMerge::AppendLegacyFile(const QString& path, GeneratedFile& result)
{
    TarvikFile file;
    if (!readTarvik(path, file))
        return false;
    QList<QByteArray> lines;
    for (const QByteArray& line : std::as_const(file.Records)) {
        const LegacyFields l = SplitLegacyRecord(line);
        const QString name = cp1251::decode(file.Institutions.lookup(l[LegacySchoolKey]));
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
        lines.append(convertLegacyRecord(file, line, school));
    }
    return write(result, joinCrLf(lines));
}

MergeOutcome RegisterMerge::MergeFiles(const QStringList& sourceFiles, const QString& resultPath)
{
    SourceFiles = sourceFiles;
    Keys.clear();
    m_keyHashes.clear();
    m_exactPass = false;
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

    int position = 0;
    for (qsizetype i = 0; i < n; ++i) {
        position = int(10 * i / n);
        m_progress.setPosition(position);
        if (!collectKeys(SourceFiles.at(i)))
            return fail();
    }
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
    for (qsizetype i = 0; i < n; ++i) {
        m_progress.setPosition(position + int(10 * i / n));
        const QString& source = SourceFiles.at(i);
        const bool ok = isLegacyFile(source)     ? AppendLegacyFile(source, result)
                        : isRegisterFile(source) ? AppendDiplomFile(source, result)
                                                 : true;
        if (!ok) {
            result.cancelWriting();
            return fail();
        }
    }
    m_error = result.commit();
    if (!m_error.isEmpty())
        return fail();
    return MergeOutcome::Merged;
}

} // namespace veritan
