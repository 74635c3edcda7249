/*
 * Turns the rows below a table's heading into record lines and adds the accepted ones to the
 * register in memory. The work takes two calls: planTableImport either refuses the table as a
 * whole or sorts its rows into accepted lines and rejected ones with reasons, and addImportedRows
 * later appends the accepted lines. Rows are checked in pieces by runParallel, and a pass in row
 * order then settles documents that repeat among them. The checks share the register state and the
 * classifiers, so the key index is brought up to date before they start. Row indexes in a plan
 * refer to Table::rows, so rejectedRowText needs the same table that was planned.
 */
#include "table/TableImport.h"

#include "core/Parallel.h"
#include "core/RegisterView.h"
#include "core/WorkPieces.h"
#include "io/CleanField.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "records/EditorRecordLine.h"
#include "records/ErrorCheck.h"
#include "records/FieldTextRule.h"
#include "records/RecordConfirmation.h"
#include "records/StorableText.h"
#include "reference/Classifiers.h"
#include "register/DocKeyIndex.h"
#include "register/RegisterState.h"

#include <QHash>

#include <algorithm>

namespace veritan {
namespace {

// The fields the editor will not confirm empty, in the order of its form.
constexpr int RequiredFields[] = {
    DocType,   Level,     RegNum,    Surname,        FirstName,  Patronymic,     DocSeries,
    DocNumber, IssueDate, EntryYear, CompletionYear, Speciality, Specialisation, Qualification};

QString quoted(const QString& text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// Gives the code beside the character, as many characters look alike. A control character is named
// by its code alone, since it would be invisible in a message or break its line. The code is
// padded to four hexadecimal digits: a tab, 9, becomes U+0009.
QString charName(QChar c)
{
    const QString code =
        QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    if (isControlChar(c))
        return QStringLiteral("управляющий символ ") + code;
    return quoted(QString(c)) + QStringLiteral(" (") + code + u')';
}

// The outcome for one row: either line is filled, or reason tells why the row was refused.
// planTableImport tells the two apart by reason alone, so a refusal needs a text.
struct RowVerdict
{
    QByteArray line;
    int field = -1; // the field at fault when refused
    QString reason; // empty when accepted
};

// Holds references, so the mapping, the state and the classifiers must outlive it. check keeps its
// working values in local variables, which lets one checker serve several threads at once.
class RowChecker
{
public:
    RowChecker(const ColumnMapping& mapping, RegisterState& state, const Classifiers& classifiers)
        : m_mapping(mapping), m_state(state), m_classifiers(classifiers)
    {
    }

    RowVerdict check(const TableRow& row) const;

private:
    const ColumnMapping& m_mapping;
    RegisterState& m_state;
    const Classifiers& m_classifiers;
};

// A field of -1 stands for a fault that belongs to no single field; it becomes column -1 in the
// rejected row.
RowVerdict refuse(int field, const QString& reason)
{
    return {{}, field, reason};
}

// Goes from the single texts to the record as a whole and stops at the first fault, so a refused
// row carries one reason. Later steps lean on earlier ones: the lookups and the date see filled
// texts, and the final confirmation sees cleaned values.
RowVerdict RowChecker::check(const TableRow& row) const
{
    std::array<QString, FieldCount> text;
    // A field without a column takes the mapping's constant as it stands, while the text of a cell
    // is trimmed. A row that ends before the mapped column gives an empty cell, which is caught
    // below if the field is required.
    for (int f = 0; f < FieldCount; ++f) {
        const FieldSource& source = m_mapping.fields[size_t(f)];
        if (source.column < 0) {
            text[size_t(f)] = source.constant;
            continue;
        }
        const TableCell& cell = row.cell(source.column);
        // The text of such a cell is an explanation and not a value, so it must become the reason
        // before it can be taken for the field's content.
        if (cell.kind == TableCell::Kind::Fault)
            return refuse(f, cell.text);
        text[size_t(f)] = cell.text.trimmed();
    }
    // The characters first, as the editor takes them in.
    for (int f = 0; f < FieldCount; ++f) {
        const QString& t = text[size_t(f)];
        // Printable ASCII and the Cyrillic of the code page hold no control character: only
        // a text with another character is looked at closely.
        const bool plain = std::all_of(t.begin(), t.end(), [](QChar c) {
            const char16_t u = c.unicode();
            // U+0410 to U+044F is А to я. Ё (U+0401) and ё (U+0451) lie outside, so a text with
            // them is not plain and merely gets the closer look; it is not refused for that.
            return (u >= 0x20 && u < 0x7F) || (u >= 0x0410 && u <= 0x044F);
        });
        for (const QChar c : t)
            if (!plain && isControlChar(c))
                return refuse(f, QStringLiteral("в ячейке ") + charName(c) +
                                     QStringLiteral(", которого в поле быть не может"));
        const FieldTextRule rule = fieldTextRule(f);
        const qsizetype bad = firstRefusedChar(rule, t);
        if (bad >= 0) {
            const QChar c = t.at(bad);
            QString why;
            // The order of the cases decides the wording: a character that cannot be stored is
            // reported as such even in a name, and the rule of the field speaks after that.
            if (!isStorableChar(c))
                why = QStringLiteral("символ ") + charName(c) +
                      QStringLiteral(" не может храниться в реестре (Windows-1251)");
            else if (rule.kind == FieldTextKind::Name)
                why = QStringLiteral("символ ") + charName(c) +
                      QStringLiteral(" не допускается: имена пишутся буквами, пробелом, "
                                     "апострофом и дефисом");
            else
                why = numberNotNumericMessage();
            return refuse(f, why);
        }
        // A negative maxLength means no limit. The wording knows the number and, for any other
        // field, the series, so a limit given to a further field needs a message of its own here.
        if (rule.maxLength >= 0 && t.size() > rule.maxLength)
            return refuse(f, f == DocNumber
                                 ? QStringLiteral("Номер документа длиннее ") +
                                       QString::number(NumberMaxLength) + QStringLiteral(" цифр")
                                 : QStringLiteral("Серия документа длиннее ") +
                                       QString::number(SeriesMaxLength) +
                                       QStringLiteral(" символов"));
    }
    // Runs after the characters of all fields were looked at, so a bad character anywhere in the
    // row is reported before a missing value.
    for (const int f : RequiredFields)
        if (text[size_t(f)].isEmpty())
            return refuse(f, QStringLiteral("не заполнено поле ") + quoted(fieldTitle(f)));

    // The table holds names where the editor holds list indexes. A negative index means that the
    // classifier has no such name.
    EditorFields e;
    e.docTypeIndex = m_classifiers.DocTypeIndexByName(text[DocType]);
    if (e.docTypeIndex < 0)
        return refuse(DocType, QStringLiteral("типа документа ") + quoted(text[DocType]) +
                                   QStringLiteral(" нет в классификаторе типов документов"));
    e.levelIndex = m_classifiers.LevelIndexByName(text[Level]);
    if (e.levelIndex < 0)
        return refuse(Level, QStringLiteral("уровня образования ") + quoted(text[Level]) +
                                 QStringLiteral(" нет в классификаторе уровней образования"));
    // Both bounds belong to the range: 1900 and 2100 pass, 1899 and 2101 are refused, as is a text
    // that is not a number. The two years are not compared with each other here.
    for (const int f : {EntryYear, CompletionYear}) {
        const auto year = parseInt(QStringView(text[size_t(f)]));
        if (!year || *year < 1900 || *year > 2100)
            return refuse(f, fieldTitle(f) + u' ' + quoted(text[size_t(f)]) +
                                 QStringLiteral(" — не год от 1900 до 2100"));
    }
    // The date has to be known before the school is settled, since the choice among the school's
    // periods depends on it.
    e.issueDate = parseDateText(QStringView(text[IssueDate]));
    if (!e.issueDate.isValid())
        return refuse(IssueDate, QStringLiteral("дата выдачи ") + quoted(text[IssueDate]) +
                                     QStringLiteral(" — не дата вида ДД.ММ.ГГГГ"));

    // The register's current school stands in when the table names none. A name that the
    // classifier does not know refuses the row instead of falling back to the current school.
    int school = m_state.currentSchoolId;
    if (!text[School].isEmpty()) {
        school = m_classifiers.SchoolIdByName(text[School]);
        if (school < 0)
            return refuse(School, QStringLiteral("учреждения образования ") + quoted(text[School]) +
                                      QStringLiteral(" нет в классификаторе учреждений"));
    }
    // The name in force on the date of issue, as the import of older files takes it.
    const auto period = m_classifiers.SchoolPeriod(school);
    // Both ends of the period count as inside it. Without a period, or when the search by date
    // gives a negative number, the school found first stays and the row is not refused for it.
    if (period && (e.issueDate < period->from || e.issueDate > period->to)) {
        const int atDate = m_classifiers.SchoolIdAtDate(school, e.issueDate);
        if (atDate >= 0)
            school = atDate;
    }

    // Every save cleans the fields: the record is checked as it will be stored.
    auto cleaned = [&](int f, bool capitalise) { return CleanField(text[size_t(f)], capitalise); };
    // A name written all in capitals or all in small letters gets the editor's capitalisation;
    // one written in both ("Иванова-Петрова") is kept as written.
    auto name = [&](int f) {
        const QString t = cleaned(f, false);
        // ИВАНОВА equals its upper form and иванова its lower one, so both go on to be
        // capitalised; Иванова equals neither and returns here. The capitalisation works on
        // Windows-1251 bytes, hence the encoding and decoding around it.
        if (t != t.toUpper() && t != t.toLower())
            return t;
        return cp1251::decode(cp1251::capitalise(cp1251::encode(t)));
    };
    e.regNum = text[RegNum];
    e.surname = name(Surname);
    e.firstName = name(FirstName);
    e.patronymic = name(Patronymic);
    e.entryYear = cleaned(EntryYear, false);
    e.completionYear = cleaned(CompletionYear, false);
    e.series = cleaned(DocSeries, false);
    e.number = cleaned(DocNumber, false);
    // PersonalNumber is not among RequiredFields: an empty one is replaced by a set text and does
    // not refuse the row.
    e.personalNumber = text[PersonalNumber].isEmpty() ? personalNumberNotGivenText()
                                                      : cleaned(PersonalNumber, false);
    // For these three the capitalise flag is set however the text is written, unlike for the names
    // above.
    e.speciality = cleaned(Speciality, true);
    e.specialisation = cleaned(Specialisation, true);
    e.qualification = cleaned(Qualification, true);
    e.school = school;
    // Cleaning may empty a text that passed the first check, so the cleaned values are checked
    // once more. A required field that is not listed below gives nullptr and is skipped.
    for (const int f : RequiredFields) {
        const QString* value = f == Surname          ? &e.surname
                               : f == FirstName      ? &e.firstName
                               : f == Patronymic     ? &e.patronymic
                               : f == DocSeries      ? &e.series
                               : f == Speciality     ? &e.speciality
                               : f == Specialisation ? &e.specialisation
                               : f == Qualification  ? &e.qualification
                                                     : nullptr;
        if (value && value->isEmpty())
            return refuse(f, QStringLiteral("не заполнено поле ") + quoted(fieldTitle(f)));
    }

    // The register itself comes in at this step. Documents repeated within the table are left to
    // planTableImport, because rows are checked in parallel and do not see each other.
    const RecordVerdict verdict = confirmRecordFields(e, EditKey{}, m_state, m_classifiers);
    // The editor's focus is turned back into a field, from which the column at fault follows. Any
    // other focus gives -1, and the message then goes without a column.
    if (!verdict.accepted)
        return refuse(verdict.focus == EditorFocus::YearEnd  ? CompletionYear
                      : verdict.focus == EditorFocus::DocNum ? DocNumber
                                                             : -1,
                      verdict.message.trimmed());
    RowVerdict accepted;
    // The key for finding repeated documents is later taken from this finished line, so it
    // compares what will be stored and not the spelling in the cells.
    accepted.line = cleanRecordLine(recordLineFromEditor(e, QByteArray::number(school)));
    return accepted;
}

// The first filled cell decides, whatever its column and the case of its letters: "Всего 25" in
// column C after two empty cells makes a total row, while "1" in A followed by "Итого" in B does
// not.
bool isTotalRow(const TableRow& row)
{
    for (const TableCell& cell : row.cells) {
        if (cell.isEmpty())
            continue;
        const QString text = cell.text.trimmed().toLower();
        return text.startsWith(QStringLiteral("итого")) || text.startsWith(QStringLiteral("всего"));
    }
    return false;
}

} // namespace

QString tableImportRefusal(const Table& table, const TableHeading& heading,
                           const ColumnMapping& mapping)
{
    if (!table.ok())
        return table.error;
    if (table.rows.isEmpty())
        return tableFault(table.path, table.sheet,
                          QStringLiteral("лист пуст: в нём нет ни одной "
                                         "заполненной ячейки"));
    if (heading.rowIndex < 0)
        return tableFault(table.path, table.sheet,
                          QStringLiteral("на листе нет строки заголовков: ни в одной из первых "
                                         "строк нет хотя бы двух названий полей, таких как "
                                         "«Фамилия», «Имя», «Серия», «Номер»"));
    // Merged ranges speak of row numbers in the sheet, while heading.rowIndex counts the non-empty
    // rows. With two empty rows above it, the row at index 0 has number 3, so the number has to be
    // looked up before the two are compared.
    const qsizetype headingRow = table.rows.at(heading.rowIndex).number;
    for (const QString& range : table.mergedRanges) {
        const auto [first, last] = rangeRows(range);
        // With the heading in row 3, "A1:C1" ends above it and passes. "A2:A3" reaches it and is
        // refused; the message names row 3, the later of the range's first row and the heading's.
        if (last >= headingRow)
            return tableFault(table.path, table.sheet,
                              QStringLiteral("объединённые ячейки ") + range +
                                  QStringLiteral(": в строке заголовков и в строках записей у "
                                                 "каждой ячейки должно быть своё значение; "
                                                 "разъедините их"),
                              std::max(first, headingRow));
    }
    // All missing fields are gathered into one message, unlike the checks above, which end at the
    // first fault.
    QStringList missing;
    for (const int f : RequiredFields)
        if (!mapping.isSet(f))
            missing.append(quoted(fieldTitle(f)));
    if (!missing.isEmpty())
        return tableFault(table.path, table.sheet,
                          QStringLiteral("не выбран ни столбец, ни общее значение для полей ") +
                              missing.join(QStringLiteral(", ")));
    return {};
}

TableImportPlan planTableImport(const Table& table, const TableHeading& heading,
                                const ColumnMapping& mapping, RegisterState& state,
                                const Classifiers& classifiers)
{
    TableImportPlan plan;
    plan.error = tableImportRefusal(table, heading, mapping);
    if (!plan.ok())
        return plan;
    // Built here, so that the checks on the worker threads only read it.
    if (state.listsCreated)
        state.keyIndex.ensureBuilt(state.records);
    const RowChecker checker(mapping, state, classifiers);
    // Skips the heading and whatever stands above it. A heading in the last row gives a count of
    // 0, hence a plan without rows and without an error.
    const qsizetype first = heading.rowIndex + 1;
    const qsizetype count = table.rows.size() - first;
    // Has its full size before the threads start, so that each row has a slot of its own and no
    // lock is needed. It must not be copied while they run, as indexing a shared QList detaches
    // it.
    QList<RowVerdict> verdicts(count);
    const Pieces pieces(count, TableRowPieces);
    runParallel(pieces.count(), [&](qsizetype piece) {
        for (qsizetype i = pieces.begin(piece); i < pieces.end(piece); ++i) {
            const TableRow& row = table.rows.at(first + i);
            // Totals are sorted out before the record checks, so that such a row is named for what
            // it is and not refused for its empty fields.
            verdicts[i] = isTotalRow(row)
                              ? refuse(-1, QStringLiteral("итоговая строка таблицы, а не запись"))
                              : checker.check(row);
        }
    });
    // A document may stand once among the rows, too: the first row of a key goes in.
    QHash<QByteArray, qsizetype> firstOfKey;
    firstOfKey.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        RowVerdict& v = verdicts[i];
        const qsizetype rowIndex = first + i;
        if (!v.reason.isEmpty()) {
            // A fault without a field, and one in a field filled from a constant, both give a
            // negative column, which rejectedRowText leaves out.
            plan.rejected.append(RejectedRow{
                rowIndex, v.field >= 0 ? mapping.fields[size_t(v.field)].column : -1, v.reason});
            continue;
        }
        // Refused rows do not get this far and so do not claim a key: if row 5 fails on its date
        // and row 9 holds the same document, row 9 can still go in.
        const QByteArray key = DocKeyIndex::keyOfRecord(v.line);
        const auto it = firstOfKey.constFind(key);
        if (it != firstOfKey.cend()) {
            plan.rejected.append(RejectedRow{
                rowIndex, mapping.fields[DocNumber].column,
                duplicateDocumentMessage() + QStringLiteral(" (строка ") +
                    QString::number(table.rows.at(*it).number) + QStringLiteral(" таблицы)")});
            continue;
        }
        // The first row stays the one on record, so a third row with the same key is also pointed
        // to the first and not to the second.
        firstOfKey.insert(key, rowIndex);
        plan.accepted.append(ImportedRow{rowIndex, std::move(v.line)});
    }
    return plan;
}

// Takes the lines as planned without checking them again, so the register should not change
// between the plan and this call. The records change before the journal is written: a returned
// error text does not mean that the rows were left out.
QString addImportedRows(RegisterState& state, RegisterView& view, const QList<ImportedRow>& rows)
{
    // Without rows the register is neither marked as modified nor redrawn, and no journal entry is
    // made.
    if (rows.isEmpty())
        return {};
    state.records.reserve(state.records.size() + rows.size());
    for (const ImportedRow& row : rows) {
        state.records.append(row.line);
        // An index that is not valid is left alone; planTableImport asks for it to be built before
        // the next checks.
        if (state.keyIndex.isValid())
            state.keyIndex.add(DocKeyIndex::keyOfRecord(row.line));
    }
    state.modified = true;
    // The view is told once the records and the key index both hold the new rows.
    view.registerRedrawn();
    view.setRecordCountText(recordCountText(state.records.size()));
    view.updateCommandState();
    // One entry: the register as it now stands, so that a crash brings back all of the rows or
    // none of them.
    if (state.journal)
        return state.journal->registerReplaced(state.records);
    return {};
}

QString rejectedRowText(const Table& table, const TableHeading& heading, const RejectedRow& row)
{
    QString text = QStringLiteral("Строка ") + QString::number(table.rows.at(row.rowIndex).number);
    if (row.column >= 0) {
        text += QStringLiteral(", столбец ") + columnLetter(row.column);
        // A column beyond the heading's texts, or one with an empty heading, is named by its
        // letter alone: «столбец C» instead of «столбец C (Серия)».
        if (row.column < heading.texts.size() && !heading.texts.at(row.column).isEmpty())
            text += QStringLiteral(" (") + heading.texts.at(row.column) + u')';
    }
    return text + QStringLiteral(": ") + row.reason;
}

} // namespace veritan
