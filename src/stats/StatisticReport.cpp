#include "stats/StatisticReport.h"

#include "core/Operator.h"
#include "core/Progress.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/GeneratedFile.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"

#include <QHash>

#include <algorithm>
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

} // namespace

QString statisticReportFileName(const QString& registerPath)
{
    const qsizetype cut = std::max({registerPath.lastIndexOf(u'/'), registerPath.lastIndexOf(u'\\'),
                                    registerPath.lastIndexOf(u':')});
    return QStringLiteral("Сводная информация по ") + registerPath.mid(cut + 1) +
           QStringLiteral(".txt");
}

QByteArray statisticReportContent(const RegisterState& state, const Classifiers& classifiers,
                                  const QDateTime& madeAt, Progress& progress)
{
    const QList<QByteArray>& records = state.DiplomList;
    Group root;
    TypeGroups types(classifiers, root);
    ProgressSteps steps(progress, records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const RecordFieldViews f = splitRecordViews(records.at(i));
        Group& type = types.of(f[DocType]);
        Group& school = type.child(f[School]);
        Group& year = school.child(f[Stop]);
        Group& speciality = year.child(f[Spec]);
        ++type.count;
        ++school.count;
        ++year.count;
        ++speciality.count;
        steps.at(i);
    }

    QList<QByteArray> out;
    out.append(text(u"                  ТЕРКАС"));
    out.append(text(u"БАНК ДАННЫХ \"ЛОРВИН\""));
    out.append(QByteArray());
    out.append(text(u"Количественные характеристики файла \"") +
               cp1251::encode(QDir::toNativeSeparators(state.CurrentFileName)) + "\"");
    out.append(QByteArray());
    out.append(text(u"Всего записей: ") + number(records.size()));
    out.append(text(u"Всего типов документов: ") + number(root.children.size()));
    out.append(QByteArray());
    qsizetype n = 0;
    for (Group& type : root.children) {
        out.append("  #" + number(++n) + " \"" + type.key + text(u"\" всего учебных заведений: ") +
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
    }
    out.append(QByteArray());
    out.append(QByteArray());
    out.append(QByteArray());
    out.append(
        text(u"Исполнитель                ________________        ________________________"));
    out.append(QByteArray());
    out.append(
        text(u"Руководитель организации   ________________        ________________________"));
    out.append(QByteArray());
    const QDate d = madeAt.date();
    const QTime t = madeAt.time();
    out.append(text(u"Дата составления отчета: ") + number(d.day()) + "." + number(d.month()) +
               "." + number(d.year()) + "  " + number(t.hour()) + ":" + number(t.minute()));
    out.append(text(u"Контактный телефон исполнителя: ______________"));
    out.append(text(u"Электронная почта: _________________"));
    return joinCrLf(out);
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
