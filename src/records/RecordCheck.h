// The check of every record for what the record editor would refuse or the national data bank
// would not accept: an empty field, a level or type that is no position of its classifier, a
// date of issue that is missing or no date, years that contradict each other or the date, an
// institution the classifier lacks or whose name was not in force on the date of issue, a
// document number that is no number or too short, a document repeated (the duplicates of
// "Error.txt": the same type, series, number and institution), and characters a field cannot
// hold. The reasons are worded as the editor and the export word them. The records are checked
// on the worker threads; the findings are the same however the work is cut.
#pragma once

#include "register/DocumentRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <vector>

namespace veritan {

class Classifiers;

// In the order the findings of one record are listed.
enum class FindingKind : quint8 {
    EmptyField,
    Level,
    DocType,
    IssueDate,
    Years,
    School,
    Number,
    Duplicate,
    Characters,
};
inline constexpr int FindingKindCount = int(FindingKind::Characters) + 1;

// One finding, small enough that a register where every record has some costs little. What the
// text names is read from the record line when the text is made.
struct RecordFinding
{
    quint32 record = 0; // the record's index in the register
    FindingKind kind = FindingKind::EmptyField;
    quint8 detail = 0; // which of the kind's reasons
    quint8 field = 0;  // the field it concerns
    qint32 other = 0;  // the earlier record of a duplicate, the byte of a character, the
                       // institution in force on the date of issue (-1 none)
};

class RecordCheck
{
public:
    explicit RecordCheck(const Classifiers& classifiers);

    // Checks every line; the findings of an earlier run are replaced. A check whose stopped
    // is set meanwhile ends early, its findings incomplete.
    void run(const QList<QByteArray>& lines, const std::atomic<bool>* stopped = nullptr);
    // Takes the findings of other, a check of the same register run elsewhere (on a thread of
    // its own); other keeps none.
    void takeFindingsOf(RecordCheck& other);

    // In record order, each record's in the order of FindingKind.
    const std::vector<RecordFinding>& findings() const { return m_findings; }
    qsizetype count(FindingKind kind) const { return m_counts[size_t(kind)]; }
    qsizetype recordsWithFindings() const { return m_records; }
    // One byte per line of the last run: 1 where the record has a finding.
    const std::vector<quint8>& marks() const { return m_marks; }

    // The reason in the words of the editor, the export or the classifiers, for the line the
    // finding is of: "Номер документа слишком короткий!".
    QString reason(const RecordFinding& finding, QByteArrayView line) const;
    // "Запись № 12: " followed by the reason.
    QString text(const RecordFinding& finding, QByteArrayView line) const;
    // What the counts at the top of the window call each kind.
    static QString kindName(FindingKind kind);
    // The field as the editor names it: "Фамилия", "Номер документа".
    static QString fieldName(int field);

private:
    const Classifiers& m_classifiers;
    std::vector<RecordFinding> m_findings;
    std::array<qsizetype, FindingKindCount> m_counts{};
    qsizetype m_records = 0;
    std::vector<quint8> m_marks;
    std::vector<quint64> m_hashes; // kept between runs, as the window checks after every change
};

} // namespace veritan
