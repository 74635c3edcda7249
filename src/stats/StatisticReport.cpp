#include "stats/StatisticReport.h"

#include "core/Operator.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "io/Cp1251.h"
#include "io/GeneratedFile.h"
#include "io/TextFile.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "stats/CombinationCounts.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <vector>

namespace veritan {
namespace {

// One grouping of the report: its documents, and its sub-groups in order of first occurrence.
// Types are keyed by name, institutions by the stored id text, years by the whole Stop text,
// specialities by name. Keys point into the records and the type names counted.
struct Group
{
    QByteArrayView key;
    qsizetype count = 0;
    std::vector<Group> children;
    // Beyond a few children they are found by hash.
    QHash<QByteArrayView, size_t> childByKey;
    size_t lastHit = 0;

    static constexpr size_t LinearMax = 8;

    Group& child(QByteArrayView childKey)
    {
        if (lastHit < children.size() && children[lastHit].key == childKey)
            return children[lastHit];
        if (children.size() <= LinearMax) {
            for (size_t i = 0; i < children.size(); ++i)
                if (children[i].key == childKey) {
                    lastHit = i;
                    return children[i];
                }
        } else if (const auto it = childByKey.constFind(childKey); it != childByKey.cend()) {
            lastHit = *it;
            return children[*it];
        }
        lastHit = children.size();
        children.push_back(Group{childKey, 0, {}, {}, 0});
        if (children.size() > LinearMax) {
            if (childByKey.isEmpty()) {
                for (size_t i = 0; i < children.size(); ++i)
                    childByKey.insert(children[i].key, i);
            } else {
                childByKey.insert(children.back().key, lastHit);
            }
        }
        return children.back();
    }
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

// A type key is the classifier's name of the type, or the text stored where the field is no
// position of the classifier; that is named as missing from it.
QByteArray typeName(QByteArrayView key)
{
    if (!isMissingTypeKey(key))
        return key.toByteArray();
    return cp1251::encode(Classifiers::missingDocTypeName(cp1251::decode(key.sliced(1))));
}

// The fixed texts of the report's lines, in Windows-1251, made once for a report.
struct LineTexts
{
    QByteArray schools = text(u"\" всего учебных заведений: ");
    QByteArray documents = text(u"\" всего документов - ");
    QByteArray yearDocuments = text(u": всего документов - ");
    QByteArray specialityDocuments = text(u"\", кол-во документов - ");
    QByteArray year = text(u" год");
    QByteArray noYear = text(u"без года");
    QByteArray quotedYear = text(u"год \"");
};

void appendNumber(QByteArray& out, qsizetype n)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end - digits);
}

// "2009 год"; a text that is no four-digit year is shown as stored, in quotes.
void appendYearLabel(QByteArray& out, QByteArrayView year, const LineTexts& t)
{
    if (year.isEmpty()) {
        out.append(t.noYear);
        return;
    }
    const bool digits = year.size() == 4 && std::all_of(year.begin(), year.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (digits)
        out.append(year).append(t.year);
    else
        out.append(t.quotedYear).append(year).append('"');
}

// The lines of one type, each ended by CR LF: its institutions, their years in order of the
// year's text, and the specialities of each year.
QByteArray typeLines(Group& type, qsizetype n, const Classifiers& classifiers, const LineTexts& t,
                     qsizetype combinations)
{
    // Room for a line of each combination of a usual length, so that the block seldom grows.
    QByteArray out;
    out.reserve(combinations * 96 + 256);
    out.append("  #");
    appendNumber(out, n);
    out.append(" \"").append(typeName(type.key)).append(t.schools);
    appendNumber(out, qsizetype(type.children.size()));
    out.append("\r\n");
    qsizetype m = 0;
    for (Group& school : type.children) {
        out.append("     #");
        appendNumber(out, ++m);
        out.append(" \"").append(schoolName(classifiers, school.key)).append(t.documents);
        appendNumber(out, school.count);
        out.append("\r\n");
        // Years in order of their text; a year keeps its count and specialities.
        std::stable_sort(school.children.begin(), school.children.end(),
                         [](const Group& a, const Group& b) { return a.key < b.key; });
        for (const Group& year : school.children) {
            out.append(11, ' ');
            appendYearLabel(out, year.key, t);
            out.append(t.yearDocuments);
            appendNumber(out, year.count);
            out.append("\r\n");
            qsizetype k = 0;
            for (const Group& speciality : year.children) {
                out.append(15, ' ');
                appendNumber(out, ++k);
                out.append(") \"").append(speciality.key).append(t.specialityDocuments);
                appendNumber(out, speciality.count);
                out.append("\r\n");
            }
        }
    }
    return out;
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
                                  const CombinationCounts* counted)
{
    const QList<QByteArray>& records = state.records;
    CombinationCounts countedHere;
    if (!counted)
        countedHere = countCombinations(records, classifiers, progress);
    const CombinationCounts& counts = counted ? *counted : countedHere;
    // Types in the order of their first records, each with its combinations in that order.
    std::vector<std::vector<const RecordCombination*>> byType;
    std::vector<qsizetype> placeOfType(size_t(counts.types.size()), -1);
    for (const RecordCombination& c : counts.combinations) {
        qsizetype& place = placeOfType[size_t(c.type)];
        if (place < 0) {
            place = qsizetype(byType.size());
            byType.emplace_back();
        }
        byType[size_t(place)].push_back(&c);
    }
    QList<QByteArray> head;
    head.append(text(u"                  ТЕРКАС"));
    head.append(text(u"БАНК ДАННЫХ \"ЛОРВИН\""));
    head.append(QByteArray());
    head.append(text(u"Количественные характеристики файла \"") +
                cp1251::encode(QDir::toNativeSeparators(state.fileName)) + "\"");
    head.append(QByteArray());
    head.append(text(u"Всего записей: ") + number(records.size()));
    head.append(text(u"Всего типов документов: ") + number(qsizetype(byType.size())));
    head.append(QByteArray());

    // Each type's groups are made and its lines written on a core of their own, the blocks
    // joined in order. The groups are made in the order of the combinations' first records, so
    // every group keeps the place of its first record.
    std::vector<QByteArray> typeBlocks(byType.size());
    const LineTexts lineTexts;
    runParallel(qsizetype(byType.size()), [&](qsizetype n) {
        const std::vector<const RecordCombination*>& combinations = byType[size_t(n)];
        Group type{counts.types[combinations.front()->type], 0, {}, {}, 0};
        for (const RecordCombination* c : combinations) {
            Group& school = type.child(c->school);
            Group& year = school.child(c->year);
            Group& speciality = year.child(c->speciality);
            type.count += c->count;
            school.count += c->count;
            year.count += c->count;
            speciality.count += c->count;
        }
        typeBlocks[size_t(n)] =
            typeLines(type, n + 1, classifiers, lineTexts, qsizetype(combinations.size()));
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

    // Joined in one buffer of the whole size: a report of many combinations is a megabyte, and
    // growing it block by block copies it again and again into fresh memory.
    const QByteArray top = joinCrLf(head), bottom = joinCrLf(foot);
    qsizetype size = top.size() + bottom.size();
    for (const QByteArray& block : typeBlocks)
        size += block.size();
    QByteArray report;
    report.reserve(size);
    report += top;
    for (const QByteArray& block : typeBlocks)
        report += block;
    report += bottom;
    return report;
}

StatisticReportResult writeStatisticReport(const RegisterState& state,
                                           const Classifiers& classifiers, Progress& progress,
                                           const QDateTime& madeAt, const QString& folder,
                                           const CombinationCounts* counted)
{
    StatisticReportResult result;
    result.path = QDir(folder).filePath(statisticReportFileName(state.fileName));
    const QByteArray content =
        statisticReportContent(state, classifiers, madeAt, progress, counted);
    // Made again from the register at any time, like the export: the commit does not wait for
    // the disk.
    result.error = writeGeneratedFile(result.path, content, OutputMode::asPrivateAs(state.fileName),
                                      GeneratedFile::Durability::LeftToSystem);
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
        report = writeStatisticReport(state, classifiers, progress);
    }
    if (!report.error.isEmpty()) {
        op.message(QStringLiteral("Отчет не сформирован. ") + report.error);
        return {};
    }
    op.showReport(ReportKind::Statistics, report.path);
    return report.path;
}

} // namespace veritan
