/*
 * Walks the register's lines once, correcting the institution of each record where needed and
 * hashing its type, series, number and institution, then reports the records whose four values
 * repeat. The correction comes before the hash, so duplicates are judged by the corrected
 * institution. Sorting the hashes brings candidates together and comparing the fields confirms
 * them, after which the confirmed groups are put in Russian collation order and written out. From
 * the sort on, the lines are referred to by index, so the list must not be reordered or resized
 * until the report is built.
 */
#include "app/RegisterRedraw.h"

#include "app/Operator.h"
#include "app/Progress.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DateText.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace veritan {

QString duplicateReportHeading()
{
    return QStringLiteral("Обнаружены записи о документах с одинаковой серией и номером.");
}

namespace {

// A record of the name history keeps its institution unless a name in force at its date of
// issue is known: an unknown id, a date that is no date, or no earlier name all leave it alone.
bool updateSchool(QByteArray& line, const RecordFieldViews& f, const Classifiers& classifiers)
{
    // Both years must be 1991 or later; a record with 1990 in either is left as it is.
    const int start = intOrZero(f[Start]);
    const int stop = intOrZero(f[Stop]);
    if (start < 1991 || stop < 1991)
        return false;
    const auto type = parseInt(f[DocType]);
    if (type && classifiers.isDuplicateType(*type))
        return false;
    const auto school = parseInt(f[School]);
    if (!school)
        return false;
    const auto years = classifiers.schoolPeriodYears(*school);
    // Only the Stop year is tested against the period, both ends included: with a period of 2000
    // to 2010, a Stop of 2010 keeps the institution, while 2011 goes on to the lookup by the
    // Create date.
    if (!years || (stop >= years->first && stop <= years->second))
        return false;
    const int newId = classifiers.SchoolIdAtDate(*school, parseDateText(f[Create]));
    if (newId < 0 || newId == *school)
        return false;
    // The offset is taken while the view still points into the line's buffer. Everything from
    // School onwards is then cut and replaced by the new id, which relies on School being the last
    // field.
    const qsizetype schoolStart = f[School].data() - line.constData();
    line.truncate(schoolStart);
    line.append(QByteArray::number(newId));
    return true;
}

struct KeyRef
{
    size_t hash;
    quint32 index;
};

RecordFieldViews keyFields(const QByteArray& line)
{
    return splitRecordViews(line);
}

// Compares field by field because the joined text is ambiguous: type 1 with series 23 and type 12
// with series 3 both begin "123~".
bool sameLongKey(const QByteArray& a, const QByteArray& b)
{
    const RecordFieldViews fa = keyFields(a), fb = keyFields(b);
    return fa[DocType] == fb[DocType] && fa[Ser] == fb[Ser] && fa[Num] == fb[Num] &&
           fa[School] == fb[School];
}

struct DuplicateGroup
{
    QString longKey; // DocType + Ser + "~" + Num + "~~" + School, for the locale order
    quint32 first;   // a record of the group
    qsizetype count;
};

} // namespace

RedrawOutcome rebuildRegister(RegisterState& state, const Classifiers& classifiers,
                              Progress& progress, Operator& op, const QString& reportDir)
{
    RedrawOutcome outcome;
    state.DocKeyList.invalidate();
    QList<QByteArray>& lines = state.DiplomList;
    const qsizetype n = lines.size();
    outcome.records = n;
    // An empty register returns here with the key index already invalidated and an existing
    // "Error.txt" untouched.
    if (n == 0)
        return outcome;

    std::vector<KeyRef> keys;
    keys.reserve(size_t(n));
    ProgressSteps steps(progress, n);
    for (qsizetype i = 0; i < n; ++i) {
        RecordFieldViews f = splitRecordViews(lines.at(i));
        if (updateSchool(lines[i], f, classifiers)) {
            ++outcome.schoolsUpdated;
            // The edit changed the line's buffer, so the earlier views no longer hold and the line
            // is split again before hashing.
            f = splitRecordViews(lines.at(i));
        }
        const size_t h = qHashMulti(0, f[DocType], f[Ser], f[Num], f[School]);
        keys.push_back({h, quint32(i)});
        steps.at(i + 1);
    }

    // Equal keys are found exactly (by hash, then by the fields themselves); only the keys
    // that repeat are put in the locale's order for the report.
    std::sort(keys.begin(), keys.end(), [](const KeyRef& a, const KeyRef& b) {
        // The index breaks ties, so records with equal hashes stay in register order and a group's
        // first record is its earliest.
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });
    std::vector<DuplicateGroup> groups;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].hash == keys[i].hash)
            ++j;
        if (j - i > 1) {
            // A run of equal hashes may still mix different keys. For records A, B, A the first
            // pass counts two and marks the third as taken, B counts one and is dropped, and the
            // third is skipped.
            std::vector<bool> taken(j - i, false);
            for (size_t a = i; a < j; ++a) {
                if (taken[a - i])
                    continue;
                qsizetype count = 1;
                for (size_t b = a + 1; b < j; ++b)
                    if (!taken[b - i] &&
                        sameLongKey(lines.at(keys[a].index), lines.at(keys[b].index))) {
                        taken[b - i] = true;
                        ++count;
                    }
                if (count > 1) {
                    const RecordFieldViews f = splitRecordViews(lines.at(keys[a].index));
                    const QString longKey = cp1251::decode(f[DocType]) + cp1251::decode(f[Ser]) +
                                            u'~' + cp1251::decode(f[Num]) + u"~~" +
                                            cp1251::decode(f[School]);
                    groups.push_back({longKey, keys[a].index, count});
                }
            }
        }
        i = j;
    }
    keys.clear();
    keys.shrink_to_fit();

    const QString reportPath = QDir(reportDir).filePath(QStringLiteral("Error.txt"));
    if (groups.empty()) {
        // With no duplicates, a report left by an earlier rebuild is deleted so that it doesn't
        // outlive its cause.
        if (QFile::exists(reportPath) && !QFile::remove(reportPath))
            op.message(QStringLiteral("Не удалось удалить файл \"") +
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
        // A type that isn't a number is looked up as -1, and a type without a name is shown as the
        // field's own text.
        const QString typeName =
            classifiers.docTypeName(type.value_or(-1)).value_or(cp1251::decode(f[DocType]));
        // Series and number are copied as the bytes stored in the record; only the name and the
        // labels need encoding.
        const QByteArray line = cp1251::encode(typeName) + cp1251::encode(u", серия: ") +
                                f[Ser].toByteArray() + cp1251::encode(u", номер: ") +
                                f[Num].toByteArray();
        // A group gives one line fewer than its records: three equal documents give two identical
        // lines and add two to duplicateLines.
        for (qsizetype k = 1; k < g.count; ++k)
            report.append(line);
        outcome.duplicateLines += g.count - 1;
    }
    // An empty string means the write succeeded, and only then is the report opened for the
    // operator.
    if (const QString error = writeFileAtomically(reportPath, joinCrLf(report)); !error.isEmpty())
        op.message(error);
    else
        op.openDocument(reportPath);
    return outcome;
}

} // namespace veritan
