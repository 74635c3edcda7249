#include "records/RegisterRebuild.h"

#include "core/HashCounts.h"
#include "core/HashIndex.h"
#include "core/Operator.h"
#include "core/Parallel.h"
#include "core/PartsByHash.h"
#include "core/Prefault.h"
#include "core/Progress.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "io/GeneratedFile.h"
#include "io/TextFile.h"
#include "records/ErrorCheck.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"
#include "register/RecordWalker.h"
#include "register/RegisterState.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace veritan {

QString duplicateReportHeading()
{
    return QStringLiteral("Обнаружены записи о документах с одинаковой серией и номером.");
}

namespace {

// A record of the name history keeps its institution unless a name in force at its date of
// issue is known: an unknown id, a date that is no date, or no earlier name all leave it alone.
// Registers list the documents of few institutions: the periods of the last ones looked up are
// kept, each in the place its id picks.
class PeriodMemo
{
public:
    explicit PeriodMemo(const Classifiers& classifiers) : m_classifiers(classifiers) {}

    const std::optional<std::pair<int, int>>& yearsOf(int school)
    {
        Entry& e = m_entries[size_t(school) % m_entries.size()];
        if (!e.valid || e.school != school)
            e = {school, m_classifiers.schoolPeriodYears(school), true};
        return e.years;
    }

private:
    struct Entry
    {
        int school = 0;
        std::optional<std::pair<int, int>> years;
        bool valid = false;
    };
    const Classifiers& m_classifiers;
    std::array<Entry, 16> m_entries;
};

bool updateSchool(QByteArray& line, const RecordCuts& f, const Classifiers& classifiers,
                  PeriodMemo& memo)
{
    const int start = intOrZero(f[EntryYear]);
    const int stop = intOrZero(f[CompletionYear]);
    if (start < 1991 || stop < 1991)
        return false;
    int type = 0;
    if (parseIntTo(f[DocType], type) && classifiers.isDuplicateType(type))
        return false;
    int school = 0;
    if (!parseIntTo(f[School], school))
        return false;
    const auto& years = memo.yearsOf(school);
    if (!years || (stop >= years->first && stop <= years->second))
        return false;
    const int newId = classifiers.SchoolIdAtDate(school, parseDateText(f[IssueDate]));
    if (newId < 0 || newId == school)
        return false;
    const qsizetype schoolStart = f[School].data() - line.constData();
    line.truncate(schoolStart);
    line.append(QByteArray::number(newId));
    return true;
}

bool sameLongKey(const QByteArray& a, const QByteArray& b)
{
    const RecordFieldViews fa = splitRecordViews(a), fb = splitRecordViews(b);
    return fa[DocType] == fb[DocType] && fa[DocSeries] == fb[DocSeries] && fa[DocNumber] == fb[DocNumber] &&
           fa[School] == fb[School];
}

struct DuplicateGroup
{
    QString longKey; // DocType + Ser + "~" + Num + "~~" + School, for the locale order
    quint32 first;   // the first record of the group
    qsizetype count;
};

// Finds the records whose long keys are equal among those whose hash falls into one part of the
// hash range, with a table of that part.
std::vector<DuplicateGroup> findDuplicates(const QList<QByteArray>& lines,
                                           std::span<const quint64> hashes,
                                           const PartsByHash& parts, qsizetype part,
                                           HashIndex& table)
{
    table.reset(parts.members(part));
    std::vector<DuplicateGroup> groups;
    std::unordered_map<quint32, size_t> groupByFirst;
    parts.forEach(part, [&](quint32 i, qint64 later, qint64 farther) {
        if (farther >= 0)
            __builtin_prefetch(hashes.data() + farther);
        if (later >= 0)
            table.prefetch(hashes[size_t(later)]);
        const auto [other, added] = table.findOrAdd(hashes[i], i, [&](quint32 earlier) {
            return sameLongKey(lines.at(earlier), lines.at(i));
        });
        if (added)
            return;
        auto it = groupByFirst.find(other);
        if (it == groupByFirst.end()) {
            groups.push_back({QString(), other, 1});
            it = groupByFirst.emplace(other, groups.size() - 1).first;
        }
        ++groups[it->second].count;
    });
    return groups;
}

} // namespace

RedrawOutcome rebuildRegister(RegisterState& state, const Classifiers& classifiers,
                              Progress& progress, Operator& op, const QString& reportDir,
                              RedrawPass pass, KeyIndexPass keys, RecordWalker* walker)
{
    RedrawOutcome outcome;
    state.keyIndex.clear();
    QList<QByteArray>& lines = state.records;
    const qsizetype n = lines.size();
    outcome.records = n;
    if (n == 0)
        return outcome;

    // First walk, spread over the threads in pieces of consecutive records: the clean-up when
    // asked for, the institution update and the hash of each record's key (type, series,
    // number, institution). Every record is handled alone, so the outcome does not depend on
    // how the records are cut into pieces.
    RebuildMemory& memory = state.rebuildMemory;
    UninitializedVector<quint64>& hashes = memory.keyHashes;
    UninitializedVector<quint64>& docKeys = memory.docKeys;
    const bool buildKeys = keys == KeyIndexPass::Build;
    hashes.resize(static_cast<size_t>(n));
    docKeys.resize(buildKeys ? static_cast<size_t>(n) : 0);
    // Taken before the threads start: a list shared with another one would be copied at the
    // first write into it.
    QByteArray* records = lines.data();
    const bool clean = pass == RedrawPass::CleanFirst;
    const Pieces pieces(n, RecordWorkPieces);
    memory.keyParts.prepare(n, pieces.count());
    if (buildKeys)
        memory.docKeyParts.prepare(n, pieces.count());
    std::atomic<qsizetype> schoolsUpdated{0}, cleaned{0};
    if (walker)
        walker->begin(n, pieces.count());
    {
        ParallelProgress shared(progress, n);
        runParallel(pieces.count(), [&](qsizetype piece) {
            const qsizetype begin = pieces.begin(piece), end = pieces.end(piece);
            PeriodMemo memo(classifiers);
            ParallelProgress::Piece share(shared);
            qsizetype updatedHere = 0, cleanedHere = 0;
            prefaultForWriting(hashes.data() + begin, size_t(end - begin) * sizeof(quint64));
            if (buildKeys)
                prefaultForWriting(docKeys.data() + begin, size_t(end - begin) * sizeof(quint64));
            for (qsizetype i = begin; i < end; ++i) {
                QByteArray& line = records[i];
                RecordCuts f(line);
                if (clean) {
                    QByteArray c = cleanRecordLine(line, f);
                    if (c.constData() != line.constData()) {
                        line = std::move(c);
                        f = RecordCuts(line);
                        ++cleanedHere;
                    }
                }
                if (updateSchool(line, f, classifiers, memo)) {
                    ++updatedHere;
                    f = RecordCuts(line);
                }
                if (walker)
                    walker->record(piece, i, f);
                // One hash serves both keys: type, series and number for the key index, then
                // the institution added for the duplicate report's key.
                const quint64 h =
                    DocKeyIndex::partialHashOf(f[DocType], f[DocSeries], f[DocNumber]);
                if (buildKeys)
                    docKeys[size_t(i)] = h;
                hashes[size_t(i)] = textHash(f[School], h);
                share.at(i + 1 - begin);
            }
            // Each piece groups its keys by part of the hash range, so that the part that finds
            // the duplicates and the part that counts the key index look only at their own.
            memory.keyParts.group(piece, begin, end, hashes.data());
            if (buildKeys)
                memory.docKeyParts.group(piece, begin, end, docKeys.data());
            if (walker)
                walker->endPiece(piece);
            share.end(end - begin);
            schoolsUpdated += updatedHere;
            cleaned += cleanedHere;
        });
        shared.finish();
    }
    outcome.schoolsUpdated = schoolsUpdated;
    outcome.cleaned = cleaned;
    if (clean)
        progress.show(QStringLiteral("Перерисовка..."));

    // Second walk: equal long keys are found by part of the hash range, each part on a thread
    // of its own, and the key index is counted the same way. Only the keys that repeat are put
    // in the locale's order for the report.
    const qsizetype parts = PartsByHash::Count;
    // A table for each part that runs at once, handed from part to part: as many as there are
    // threads rather than parts, so that fewer pages are new.
    std::vector<HashIndex>& tables = memory.tables;
    tables.resize(size_t(qMin<qsizetype>(parts, workerCount())));
    std::mutex tablesLock;
    std::vector<HashIndex*> freeTables;
    for (HashIndex& table : tables)
        freeTables.push_back(&table);
    std::vector<std::vector<DuplicateGroup>> groupsOf(static_cast<size_t>(parts));
    // Both in one batch of tasks, so that no thread waits for the last part of the first.
    if (buildKeys)
        state.keyIndex.beginRebuild();
    else
        state.keyIndex.invalidate();
    const qsizetype keyParts = buildKeys ? DocKeyIndex::rebuildParts() : 0;
    runParallel(parts + keyParts, [&](qsizetype task) {
        if (task < parts) {
            HashIndex* table = nullptr;
            {
                std::lock_guard lock(tablesLock);
                if (!freeTables.empty()) {
                    table = freeTables.back();
                    freeTables.pop_back();
                }
            }
            // No more parts run at once than there are threads; should one more ever do, it
            // has a table of its own.
            HashIndex own;
            groupsOf[size_t(task)] =
                findDuplicates(lines, hashes, memory.keyParts, task, table ? *table : own);
            if (table) {
                std::lock_guard lock(tablesLock);
                freeTables.push_back(table);
            }
        } else
            state.keyIndex.rebuildPart(task - parts, docKeys, memory.docKeyParts);
    });
    std::vector<DuplicateGroup> groups;
    for (auto& part : groupsOf)
        for (DuplicateGroup& g : part) {
            const RecordFieldViews f = splitRecordViews(lines.at(g.first));
            g.longKey = cp1251::decode(f[DocType]) + cp1251::decode(f[DocSeries]) + u'~' +
                        cp1251::decode(f[DocNumber]) + u"~~" + cp1251::decode(f[School]);
            groups.push_back(std::move(g));
        }

    const QString reportPath = QDir(reportDir).filePath(QStringLiteral("Error.txt"));
    if (groups.empty()) {
        if (QFile::exists(reportPath) && !QFile::remove(reportPath))
            op.reportNotWritten(QStringLiteral("Не удалось удалить файл \"") +
                                QDir::toNativeSeparators(reportPath) + u'"');
        return outcome;
    }

    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const DuplicateGroup& a, const DuplicateGroup& b) {
                         const int c = collator.compare(a.longKey, b.longKey);
                         return c != 0 ? c < 0 : a.first < b.first;
                     });
    QList<QByteArray> report{cp1251::encode(duplicateReportHeading())};
    for (const DuplicateGroup& g : groups) {
        const RecordFieldViews f = splitRecordViews(lines.at(g.first));
        const auto type = parseInt(f[DocType]);
        const QString typeName =
            classifiers.docTypeName(type.value_or(-1)).value_or(cp1251::decode(f[DocType]));
        const QByteArray line = cp1251::encode(typeName) + cp1251::encode(u", серия: ") +
                                f[DocSeries].toByteArray() + cp1251::encode(u", номер: ") +
                                f[DocNumber].toByteArray();
        for (qsizetype k = 1; k < g.count; ++k)
            report.append(line);
        outcome.duplicateLines += g.count - 1;
    }
    // The report is made again at every redraw: it need not wait for the disk.
    if (const QString error =
            writeGeneratedFile(reportPath, joinCrLf(report), OutputMode::asPrivateAs(state.fileName),
                               GeneratedFile::Durability::LeftToSystem);
        !error.isEmpty())
        op.reportNotWritten(error);
    else
        op.showReport(ReportKind::ListDuplicates, reportPath);
    return outcome;
}

} // namespace veritan
