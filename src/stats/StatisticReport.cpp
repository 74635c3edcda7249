#include "stats/StatisticReport.h"

#include "core/Operator.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/GeneratedFile.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace veritan {
namespace {

// One grouping of the report: its documents, and its sub-groups in order of first occurrence.
// Types are keyed by name, institutions by the stored id text, years by the whole Stop text,
// specialities by name. A key is copied only when its group is made; finding a group compares
// the texts of the record where they lie.
struct Group
{
    QByteArray key;
    qsizetype count = 0;
    std::vector<Group> children;
    // Beyond a few children they are found by hash; the views point into the children's keys,
    // whose bytes stay where they are when the vector grows.
    QHash<QByteArrayView, size_t> childByKey;
    size_t lastHit = 0;

    static constexpr size_t LinearMax = 8;

    Group& child(QByteArrayView childKey)
    {
        if (lastHit < children.size() && QByteArrayView(children[lastHit].key) == childKey)
            return children[lastHit];
        if (children.size() <= LinearMax) {
            for (size_t i = 0; i < children.size(); ++i)
                if (QByteArrayView(children[i].key) == childKey) {
                    lastHit = i;
                    return children[i];
                }
        } else if (const auto it = childByKey.constFind(childKey); it != childByKey.cend()) {
            lastHit = *it;
            return children[*it];
        }
        lastHit = children.size();
        children.push_back(Group{childKey.toByteArray(), 0, {}, {}, 0});
        if (children.size() > LinearMax) {
            if (childByKey.isEmpty()) {
                for (size_t i = 0; i < children.size(); ++i)
                    childByKey.insert(QByteArrayView(children[i].key), i);
            } else {
                childByKey.insert(QByteArrayView(children.back().key), lastHit);
            }
        }
        return children.back();
    }
};

// The type group of a record; the classifier name of each position is converted once. A
// position outside the classifier is counted under the stored text, so nothing is read outside
// the classifier and the odd records stay visible.
class TypeGroups
{
public:
    TypeGroups(const Classifiers& c, Group& root) : m_classifiers(c), m_root(root)
    {
        m_byIndex.assign(size_t(c.DocTypeClassifier.size()), -1);
    }

    Group& of(QByteArrayView stored)
    {
        const auto index = parseInt(stored);
        if (!index || *index < 0 || size_t(*index) >= m_byIndex.size())
            return m_root.child(stored);
        qsizetype& position = m_byIndex[size_t(*index)];
        if (position < 0) {
            // Positions of one name share their group.
            m_root.child(cp1251::encode(*m_classifiers.docTypeName(*index)));
            position = qsizetype(m_root.lastHit);
        }
        return m_root.children[size_t(position)];
    }

private:
    const Classifiers& m_classifiers;
    Group& m_root;
    std::vector<qsizetype> m_byIndex;
};

// The institution line shows the classifier name of the id; a text that is no id shows itself.
QByteArray schoolName(const Classifiers& c, QByteArrayView stored)
{
    const auto id = parseInt(stored);
    return id ? cp1251::encode(c.SchoolNameById(*id)) : stored.toByteArray();
}

QByteArray text(const char16_t* s)
{
    return cp1251::encode(QStringView(s));
}

QByteArray number(qsizetype n)
{
    return QByteArray::number(n);
}

void countRecord(TypeGroups& types, QByteArrayView line)
{
    const RecordFieldViews f = splitRecordViews(line);
    Group& type = types.of(f[DocType]);
    Group& school = type.child(f[School]);
    Group& year = school.child(f[Stop]);
    Group& speciality = year.child(f[Spec]);
    ++type.count;
    ++school.count;
    ++year.count;
    ++speciality.count;
}

// Adds the counts of from into into; sub-groups new to into come after its own, in their order.
void mergeGroup(Group& into, Group& from)
{
    into.count += from.count;
    if (into.children.empty() && into.key == from.key) {
        // The first chunk's groups are taken over as they are.
        into.children = std::move(from.children);
        into.childByKey = std::move(from.childByKey);
        into.lastHit = 0;
        return;
    }
    for (Group& child : from.children)
        mergeGroup(into.child(child.key), child);
}

// The lines of one type, each ended by CR LF: its institutions, their years in order of the
// year's text, and the specialities of each year.
QByteArray typeLines(Group& type, qsizetype n, const Classifiers& classifiers)
{
    QList<QByteArray> out;
    out.append("  #" + number(n) + " \"" + type.key + text(u"\" всего учебных заведений: ") +
               number(type.children.size()));
    qsizetype m = 0;
    for (Group& school : type.children) {
        out.append("     #" + number(++m) + " \"" + schoolName(classifiers, school.key) +
                   text(u"\" всего документов - ") + number(school.count));
        // Years in order of their text; a year keeps its count and specialities.
        std::stable_sort(school.children.begin(), school.children.end(),
                         [](const Group& a, const Group& b) { return a.key < b.key; });
        for (const Group& year : school.children) {
            out.append(QByteArray(11, ' ') + year.key + text(u" год: всего документов - ") +
                       number(year.count));
            qsizetype k = 0;
            for (const Group& speciality : year.children)
                out.append(QByteArray(15, ' ') + number(++k) + ") \"" + speciality.key +
                           text(u"\", кол-во документов - ") + number(speciality.count));
        }
    }
    return joinCrLf(out);
}

} // namespace

QString statisticReportFileName(const QString& registerPath)
{
    const qsizetype cut = std::max({registerPath.lastIndexOf(u'/'), registerPath.lastIndexOf(u'\\'),
                                    registerPath.lastIndexOf(u':')});
    return QStringLiteral("Сводная информация по ") + registerPath.mid(cut + 1) +
           QStringLiteral(".txt");
}

QByteArray statisticReportContent(const RegisterState& state, const Classifiers& classifiers,
                                  const QDateTime& madeAt, Progress& progress,
                                  qsizetype recordsPerChunk)
{
    const QList<QByteArray>& records = state.DiplomList;
    // By default one chunk per thread: every chunk builds a tree of its own that is merged and
    // freed, so more chunks than threads cost more than they balance.
    const qsizetype perChunk =
        recordsPerChunk > 0
            ? recordsPerChunk
            : qMax<qsizetype>(4096, (records.size() + workerCount() - 1) / workerCount());
    const qsizetype chunks = (records.size() + perChunk - 1) / perChunk;
    std::vector<Group> counted(static_cast<size_t>(chunks));

    // The chunks are counted on every core; the calling thread, which counts chunks too, moves
    // the bar by the records counted so far.
    ProgressSteps steps(progress, records.size());
    std::atomic<qsizetype> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    runParallel(chunks, [&](qsizetype c) {
        const bool reports = std::this_thread::get_id() == caller;
        const qsizetype begin = c * perChunk;
        const qsizetype end = qMin(records.size(), begin + perChunk);
        Group& root = counted[size_t(c)];
        TypeGroups types(classifiers, root);
        for (qsizetype i = begin; i < end; ++i) {
            countRecord(types, records.at(i));
            if (reports)
                steps.at(done.load(std::memory_order_relaxed) + i - begin);
        }
        done.fetch_add(end - begin, std::memory_order_relaxed);
    });
    // Neighbouring chunks are merged, the later into the earlier, pair by pair on every core
    // until one is left: every group keeps the place of its first record.
    for (size_t step = 1; step < counted.size(); step *= 2) {
        const qsizetype pairs = qsizetype((counted.size() + 2 * step - 1) / (2 * step));
        runParallel(pairs, [&](qsizetype k) {
            const size_t left = size_t(k) * 2 * step;
            if (left + step < counted.size()) {
                mergeGroup(counted[left], counted[left + step]);
            }
        });
    }
    Group root = counted.empty() ? Group() : std::move(counted.front());
    // The trees merged away are freed each on a core at once, not one after another here.
    runParallel(qsizetype(counted.size()), [&](qsizetype c) { counted[size_t(c)] = Group(); });
    counted.clear();
    QList<QByteArray> head;
    head.append(text(u"                  ТЕРКАС"));
    head.append(text(u"БАНК ДАННЫХ \"ЛОРВИН\""));
    head.append(QByteArray());
    head.append(text(u"Количественные характеристики файла \"") +
                cp1251::encode(QDir::toNativeSeparators(state.CurrentFileName)) + "\"");
    head.append(QByteArray());
    head.append(text(u"Всего записей: ") + number(records.size()));
    head.append(text(u"Всего типов документов: ") + number(root.children.size()));
    head.append(QByteArray());

    // Each type's lines are written on a core of their own and joined in order.
    std::vector<QByteArray> typeBlocks(root.children.size());
    runParallel(qsizetype(root.children.size()), [&](qsizetype n) {
        typeBlocks[size_t(n)] = typeLines(root.children[size_t(n)], n + 1, classifiers);
    });

    QList<QByteArray> foot;
    foot.append(QByteArray());
    foot.append(QByteArray());
    foot.append(QByteArray());
    foot.append(
        text(u"Исполнитель                ________________        ________________________"));
    foot.append(QByteArray());
    foot.append(
        text(u"Руководитель организации   ________________        ________________________"));
    foot.append(QByteArray());
    const QDate d = madeAt.date();
    const QTime t = madeAt.time();
    foot.append(text(u"Дата составления отчета: ") + number(d.day()) + "." + number(d.month()) +
                "." + number(d.year()) + "  " + number(t.hour()) + ":" + number(t.minute()));
    foot.append(text(u"Контактный телефон исполнителя: ______________"));
    foot.append(text(u"Электронная почта: _________________"));

    QByteArray report = joinCrLf(head);
    for (const QByteArray& block : typeBlocks)
        report += block;
    report += joinCrLf(foot);
    return report;
}

StatisticReportResult WriteStatisticReport(const RegisterState& state,
                                           const Classifiers& classifiers, Progress& progress,
                                           const QDateTime& madeAt, const QString& folder)
{
    StatisticReportResult result;
    result.path = QDir(folder).filePath(statisticReportFileName(state.CurrentFileName));
    result.error = writeGeneratedFile(result.path,
                                      statisticReportContent(state, classifiers, madeAt, progress));
    return result;
}

QString showStatisticReport(const RegisterState& state, const Classifiers& classifiers,
                            Operator& op, Progress& progress)
{
    if (!state.isOpen())
        return {};
    StatisticReportResult report;
    {
        ProgressGuard hideAtEnd(progress);
        progress.show(QStringLiteral("Сбор информации о документах"));
        report = WriteStatisticReport(state, classifiers, progress);
    }
    if (!report.error.isEmpty()) {
        op.message(QStringLiteral("Отчет не сформирован. ") + report.error);
        return {};
    }
    op.showReport(ReportKind::Statistics, report.path);
    return report.path;
}

} // namespace veritan
