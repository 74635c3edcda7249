/*
 * Checks each record of a register and words the findings for the user. RecordCheck::run works in
 * two parallel passes: the first judges every line by itself and hashes its long key, the second
 * splits the hashes into ranges and looks for repeated documents in each. The second needs all the
 * hashes of the first, so the passes cannot overlap. The calling thread then merges both sets of
 * findings in record order and derives the counts and marks from the result. A finding holds only
 * codes and indexes, so reason and text need the record's line again to make a message.
 */
#include "records/RecordCheck.h"

#include "core/HashCounts.h"
#include "core/HashIndex.h"
#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "records/RecordConfirmation.h"
#include "records/StorableText.h"
#include "reference/Classifiers.h"
#include "register/DocKeyIndex.h"

#include <algorithm>
#include <array>

namespace veritan {
namespace {

// The details of each kind.
enum : quint8 { EndBeforeStart, IssueBeforeEnd, YearNotNumeric };

// A year as the editor takes it: a number, or "-" for none.
bool isYearField(QByteArrayView text)
{
    // Only whether a number is present matters here, not its value: a year of 0 passes this test,
    // and the bounds in checkOne then leave it out of the comparison.
    return text == "-" || parseInt(text).has_value();
}
// The values of these enums overlap: detail 0 is EndBeforeStart, SchoolUnknown, NumberNotNumeric
// or RefusedByExport, so a detail can be read only together with its finding's kind.
enum : quint8 { SchoolUnknown, SchoolNotInForce };
enum : quint8 { NumberNotNumeric, NumberTooShort };
enum : quint8 { RefusedByExport, RefusedByEditor };

// The fields the editor will not confirm empty; level, type and date have findings of their own,
// and an unset personal number shows as "Не установлен".
constexpr int RequiredFields[] = {RegNum,     Surname,        FirstName,    Patronymic,
                                  DocSeries,  DocNumber,      EntryYear,    CompletionYear,
                                  Speciality, Specialisation, Qualification};

// The fields whose editor boxes take no control character at all (names, series, number).
constexpr bool strictField(int field)
{
    // These are the five fields to which fieldTextRule gives a kind other than Text; the two lists
    // have to change together, or the check and the editor's input rule would disagree.
    return field == Surname || field == FirstName || field == Patronymic || field == DocSeries ||
           field == DocNumber;
}

// Tables indexed by byte value, so that the scan of a register costs one lookup a byte instead of
// a decoding. The field separator is in none of them: it stands in whole lines, and counting it
// would make each of those suspect.
struct ByteClasses
{
    // A control byte the export refuses in any field (the tab alone is written).
    std::array<bool, 256> refusedByExport{};
    // A character the editor refuses in a strict field: controls and format characters.
    std::array<bool, 256> refusedByEditor{};
    // Either: a line without any such byte needs no closer look.
    std::array<bool, 256> suspect{};
    ByteClasses()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString c = cp1251::decode(QByteArrayView(&byte, 1));
            refusedByExport[size_t(b)] = b < 0x20 && b != '\t' && b != FieldSeparator;
            refusedByEditor[size_t(b)] =
                b != FieldSeparator && (isControlChar(c.at(0)) || !isStorableChar(c.at(0)));
            // Suspect does not yet mean a finding: a byte only the editor refuses makes the line
            // suspect even in a field that is not strict, and checkOne then reports nothing for
            // it.
            suspect[size_t(b)] = refusedByExport[size_t(b)] || refusedByEditor[size_t(b)];
        }
    }
};

const ByteClasses& byteClasses()
{
    // Initialising a function's static is thread-safe in C++, so the workers may make the first
    // call at the same time; afterwards the tables are only read.
    static const ByteClasses classes;
    return classes;
}

bool anySuspect(QByteArrayView line, const std::array<bool, 256>& suspect)
{
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    // The loop gathers the result without leaving at the first hit, which keeps a branch out of
    // it; nearly always the whole line has to be read anyway. An empty line gives false.
    bool found = false;
    for (qsizetype i = 0; i < line.size(); ++i)
        found |= suspect[p[i]];
    return found;
}

// The field is narrowed to a byte, which holds any position below 256. The default 0 of other
// carries no meaning for kinds that do not use it, though for a duplicate 0 is the first record.
void add(std::vector<RecordFinding>& out, quint32 record, FindingKind kind, quint8 detail = 0,
         int field = 0, qint32 other = 0)
{
    out.push_back({record, kind, detail, quint8(field), other});
}

// The findings of one record but its duplicates, in the order of FindingKind.
void checkOne(quint32 record, QByteArrayView line, const RecordFieldViews& f,
              const Classifiers& classifiers, std::vector<RecordFinding>& out)
{
    // Only an empty text counts, so "-" passes. The checks of years and number below skip an empty
    // field, as it has its finding here already.
    for (const int field : RequiredFields)
        if (f[field].isEmpty())
            add(out, record, FindingKind::EmptyField, 0, field);

    const auto level = parseInt(f[Level]);
    if (!level || !classifiers.levelName(*level))
        add(out, record, FindingKind::Level, 0, Level);
    const auto type = parseInt(f[DocType]);
    if (!type || !classifiers.docTypeName(*type))
        add(out, record, FindingKind::DocType, 0, DocType);

    // An invalid date gets this one finding and switches off the tests below that need a date, so
    // that one mistake is not reported several times.
    const QDate issued = parseDateText(f[IssueDate]);
    if (!issued.isValid())
        add(out, record, FindingKind::IssueDate, 0, IssueDate);

    // The editor refuses a year that is neither a number nor "-", naming its field.
    if (issued.isValid()) {
        // The first bad year ends the loop: with both years unreadable only EntryYear is named.
        for (const int field : {EntryYear, CompletionYear})
            if (!f[field].isEmpty() && !isYearField(f[field])) {
                add(out, record, FindingKind::Years, YearNotNumeric, field);
                break;
            }
    }
    // The editor's rule: for documents other than duplicates, of years it knows.
    const int start = intOrZero(f[EntryYear]);
    const int stop = intOrZero(f[CompletionYear]);
    // A type that is no number cannot be told to be a duplicate's, so its years are compared as
    // well.
    if (start >= 1986 && stop >= 1991 && !(type && classifiers.isDuplicateType(*type))) {
        // Equal years pass both tests. With 2005 and 2010 a date in 2010 is accepted and one in
        // 2009 gives IssueBeforeEnd; with 2012 and 2010 the finding is EndBeforeStart whatever the
        // date.
        if (start > stop)
            add(out, record, FindingKind::Years, EndBeforeStart, CompletionYear);
        else if (issued.isValid() && issued.year() < stop)
            add(out, record, FindingKind::Years, IssueBeforeEnd, CompletionYear);
    }

    const auto school = parseInt(f[School]);
    if (!school || !classifiers.schoolPeriodYears(*school)) {
        add(out, record, FindingKind::School, SchoolUnknown, School);
    } else if (issued.isValid()) {
        // The classifier gives the institution in force on the date of issue; when it differs from
        // the recorded one it is kept in the finding, so that the message can name it.
        const int inForce = classifiers.SchoolIdAtDate(*school, issued);
        if (inForce != *school)
            add(out, record, FindingKind::School, SchoolNotInForce, School, inForce);
    }

    if (!f[DocNumber].isEmpty()) {
        const auto number = parseInt(f[DocNumber]);
        // A number of -1 is treated like a text that is no number. The length below is that of the
        // text and not of the value, so leading zeros count towards the five characters.
        if (!number || *number == -1)
            add(out, record, FindingKind::Number, NumberNotNumeric, DocNumber);
        else if (f[DocNumber].size() < 5)
            add(out, record, FindingKind::Number, NumberTooShort, DocNumber);
    }

    // Duplicates are found across the records and merged in afterwards.
    const ByteClasses& bytes = byteClasses();
    if (!anySuspect(line, bytes.suspect))
        return;
    for (int field = 0; field < FieldCount; ++field) {
        const QByteArrayView v = f[field];
        for (qsizetype i = 0; i < v.size(); ++i) {
            const uchar b = uchar(v[i]);
            // The export's refusal is tested first, so a byte both refuse is reported as the
            // export's. Each field gives at most one finding, for its first refused byte.
            if (bytes.refusedByExport[b]) {
                add(out, record, FindingKind::Characters, RefusedByExport, field, b);
                break;
            }
            if (strictField(field) && bytes.refusedByEditor[b]) {
                add(out, record, FindingKind::Characters, RefusedByEditor, field, b);
                break;
            }
        }
    }
}

// The hash of a record's long key: type, series, number and institution, as "Error.txt" pairs
// documents.
quint64 longKeyHash(const RecordFieldViews& f)
{
    // The institution's text is hashed on top of the partial hash of the record's other key
    // fields, so one value stands for the whole long key.
    return textHash(f[School], DocKeyIndex::partialHashOfRecord(f));
}

// Equal hashes do not prove equal keys, so the texts themselves decide. They are compared byte by
// byte: numbers "0123" and "123" make different documents.
bool sameLongKey(QByteArrayView a, QByteArrayView b)
{
    const RecordFieldViews fa = splitRecordViews(a), fb = splitRecordViews(b);
    return fa[DocType] == fb[DocType] && fa[DocSeries] == fb[DocSeries] &&
           fa[DocNumber] == fb[DocNumber] && fa[School] == fb[School];
}

// Findings of the same record and kind, such as two empty fields, rank as equal. The merge in run
// relies on checkOne adding its findings in this same order.
bool inOrder(const RecordFinding& a, const RecordFinding& b)
{
    return a.record != b.record ? a.record < b.record : a.kind < b.kind;
}

QString quotedField(QByteArrayView value)
{
    return u'"' + cp1251::decode(value) + u'"';
}

// The text for expected has to fit grammatically after "а не", as it ends the sentence.
QString fieldValueText(int field, QByteArrayView value, const QString& expected)
{
    return QStringLiteral("Поле \"") + RecordCheck::fieldName(field) +
           QStringLiteral("\" содержит ") + quotedField(value) + QStringLiteral(", а не ") +
           expected;
}

} // namespace

// Only a reference is kept, so the classifiers must outlive this object.
RecordCheck::RecordCheck(const Classifiers& classifiers) : m_classifiers(classifiers) {}

// The hashes stay behind, being working memory that the next run fills anew. A moved-from vector
// has no promised content, hence the explicit clearing of other.
void RecordCheck::takeFindingsOf(RecordCheck& other)
{
    m_findings = std::move(other.m_findings);
    m_counts = other.m_counts;
    m_records = other.m_records;
    m_marks = std::move(other.m_marks);
    other.m_findings.clear();
    other.m_marks.clear();
    other.m_counts.fill(0);
    other.m_records = 0;
}

// The results are replaced only after the last look at stopped, so a run that ends early leaves
// the findings, counts and marks as they were before it. The flag must stay set until run returns,
// as later steps rely on seeing it again.
void RecordCheck::run(const QList<QByteArray>& lines, const std::atomic<bool>* stopped)
{
    const qsizetype n = lines.size();
    m_hashes.resize(size_t(n));
    const Pieces pieces(n, RecordWorkPieces);
    // Each piece writes to its own vector and to its own elements of m_hashes, so no lock is
    // needed, and reading the vectors by index gives record order whichever thread finishes first.
    std::vector<std::vector<RecordFinding>> ofPiece(static_cast<size_t>(pieces.count()));
    const auto isStopped = [stopped] {
        // Without a flag the run cannot be stopped. Relaxed order is enough, since no other data
        // is handed over through the flag.
        return stopped && stopped->load(std::memory_order_relaxed);
    };
    runParallel(pieces.count(), [&](qsizetype piece) {
        if (isStopped())
            return;
        std::vector<RecordFinding>& out = ofPiece[size_t(piece)];
        for (qsizetype i = pieces.begin(piece); i < pieces.end(piece); ++i) {
            const QByteArray& line = lines.at(i);
            const RecordFieldViews f = splitRecordViews(line);
            checkOne(quint32(i), line, f, m_classifiers, out);
            m_hashes[size_t(i)] = longKeyHash(f);
        }
    });

    // The repeats, found by part of the hash range, each part on a thread with a table of its
    // own; every record whose long key an earlier one carries is a duplicate of the first.
    const int partBits = hashRangeParts(pieces.count()) > 1 ? 4 : 0;
    const qsizetype parts = qsizetype(1) << partBits;
    std::vector<std::vector<RecordFinding>> repeatsOf(static_cast<size_t>(parts));
    // Pieces skipped by a stop leave hashes that are zero or from an earlier run; searching them
    // would miss repeats.
    if (isStopped())
        return;
    runParallel(parts, [&](qsizetype part) {
        if (isStopped())
            return;
        const auto inPart = [&](quint64 h) {
            // With 16 parts the top four bits choose the part: a hash beginning with hex A goes to
            // part 10. Equal keys have equal hashes and so meet in the same part. A single part is
            // tested first, because shifting by 64 bits is undefined.
            return partBits == 0 || qsizetype(h >> (64 - partBits)) == part;
        };
        qsizetype members = 0;
        for (const quint64 h : m_hashes)
            members += inPart(h);
        if (isStopped())
            return;
        // Counting first lets the table be sized once, and a part with fewer than two members
        // cannot hold a repeat.
        if (members < 2)
            return;
        HashIndex table;
        table.reset(members);
        std::vector<RecordFinding>& out = repeatsOf[size_t(part)];
        // Going upwards makes the lowest index the one the table keeps: if records 3, 8 and 12
        // share a key, 8 and 12 both refer to 3, and 3 itself gets no finding.
        for (qsizetype i = 0; i < n; ++i) {
            // A check dropped by a change ends within a few milliseconds.
            if ((i & 0xFFFF) == 0 && isStopped())
                return;
            const quint64 h = m_hashes[size_t(i)];
            if (!inPart(h))
                continue;
            const auto [first, added] = table.findOrAdd(h, quint32(i), [&](quint32 earlier) {
                return sameLongKey(lines.at(earlier), lines.at(i));
            });
            if (!added)
                out.push_back({quint32(i), FindingKind::Duplicate, 0, DocNumber, qint32(first)});
        }
    });
    if (isStopped())
        return;
    std::vector<RecordFinding> repeats;
    for (const auto& part : repeatsOf)
        repeats.insert(repeats.end(), part.begin(), part.end());
    // The parts follow the hashes, not the records. A record repeats at most once, so sorting
    // gives one fixed order however many parts there were.
    std::sort(repeats.begin(), repeats.end(), inOrder);

    qsizetype total = qsizetype(repeats.size());
    for (const auto& piece : ofPiece)
        total += qsizetype(piece.size());
    m_findings.clear();
    m_findings.reserve(size_t(total));
    auto repeat = repeats.cbegin();
    for (const auto& piece : ofPiece)
        for (const RecordFinding& f : piece) {
            // Repeats that come before f go in first: a record with a short number, a repeat and a
            // bad character lists them as Number, Duplicate, Characters.
            for (; repeat != repeats.cend() && inOrder(*repeat, f); ++repeat)
                m_findings.push_back(*repeat);
            m_findings.push_back(f);
        }
    // What remains are repeats that come after the last finding of the first pass.
    m_findings.insert(m_findings.end(), repeat, repeats.cend());

    m_counts.fill(0);
    m_marks.assign(size_t(n), 0);
    m_records = 0;
    for (const RecordFinding& f : m_findings) {
        ++m_counts[size_t(f.kind)];
        // The mark is still 0 only at a record's first finding, so the record is counted once; the
        // mark has to be set after this line.
        m_records += m_marks[f.record] == 0;
        m_marks[f.record] = 1;
    }
}

QString RecordCheck::fieldName(int field)
{
    switch (field) {
    case RegNum:
        return QStringLiteral("Регистрационный номер");
    case Level:
        return QStringLiteral("Уровень образования");
    case DocType:
        return QStringLiteral("Тип документа");
    case Surname:
        return QStringLiteral("Фамилия");
    case FirstName:
        return QStringLiteral("Имя");
    case Patronymic:
        return QStringLiteral("Отчество");
    case EntryYear:
        return QStringLiteral("Год поступления");
    case CompletionYear:
        return QStringLiteral("Год окончания");
    case IssueDate:
        return QStringLiteral("Дата выдачи");
    case DocSeries:
        return QStringLiteral("Серия документа");
    case DocNumber:
        return QStringLiteral("Номер документа");
    case PersonalNumber:
        return QStringLiteral("Личный номер по паспорту");
    case Speciality:
        return QStringLiteral("Специальность");
    case Specialisation:
        return QStringLiteral("Специализация");
    case Qualification:
        return QStringLiteral("Квалификация");
    case School:
        return QStringLiteral("Учреждение образования");
    }
    return {};
}

QString RecordCheck::kindName(FindingKind kind)
{
    // There is no default, so a compiler that checks switches over enums can point out a new kind
    // without a name.
    switch (kind) {
    case FindingKind::EmptyField:
        return QStringLiteral("Не заполнено поле");
    case FindingKind::Level:
        return QStringLiteral("Уровень образования не из классификатора");
    case FindingKind::DocType:
        return QStringLiteral("Тип документа не из классификатора");
    case FindingKind::IssueDate:
        return QStringLiteral("Нет даты выдачи или она неверна");
    case FindingKind::Years:
        return QStringLiteral("Годы не согласуются с датой выдачи");
    case FindingKind::School:
        return QStringLiteral("Учреждение образования неизвестно или не действовало на дату "
                              "выдачи");
    case FindingKind::Number:
        return QStringLiteral("Номер документа не числовой или слишком короткий");
    case FindingKind::Duplicate:
        return QStringLiteral("Документ повторяется");
    case FindingKind::Characters:
        return QStringLiteral("Символы, которые нельзя сохранить");
    }
    return {};
}

// The values quoted are split from the line anew; a line edited since the check would give a text
// that no longer matches the finding.
QString RecordCheck::reason(const RecordFinding& finding, QByteArrayView line) const
{
    const RecordFieldViews f = splitRecordViews(line);
    switch (finding.kind) {
    case FindingKind::EmptyField:
        return QStringLiteral("Не заполнено поле \"") + fieldName(finding.field) + u'"';
    case FindingKind::Level:
        return fieldValueText(Level, f[Level],
                              QStringLiteral("номер уровня образования из классификатора"));
    case FindingKind::DocType:
        return fieldValueText(DocType, f[DocType],
                              QStringLiteral("номер типа документа из классификатора"));
    case FindingKind::IssueDate:
        // In the editor's words, which a missing date gets too.
        return issueDateMissingMessage();
    case FindingKind::Years:
        if (finding.detail == YearNotNumeric)
            return yearNotNumericMessage(fieldName(finding.field));
        return finding.detail == EndBeforeStart ? endBeforeStartMessage().trimmed()
                                                : issueBeforeEndMessage();
    case FindingKind::School: {
        if (finding.detail == SchoolUnknown)
            return QStringLiteral("Учреждения образования с кодом ") + quotedField(f[School]) +
                   QStringLiteral(" нет в классификаторе");
        const int id = intOrZero(f[School]);
        const QString named = QStringLiteral("Учреждение образования \"") +
                              m_classifiers.SchoolNameById(id) + QStringLiteral("\" (код ") +
                              QString::number(id) + QStringLiteral(") на дату выдачи ") +
                              cp1251::decode(f[IssueDate]);
        // A negative id means that no institution was in force on that date, so there is no other
        // name to quote.
        if (finding.other < 0)
            return named + QStringLiteral(" еще не действовало под этим названием");
        return named + QStringLiteral(" называлось \"") +
               m_classifiers.SchoolNameById(finding.other) + QStringLiteral("\" (код ") +
               QString::number(finding.other) + u')';
    }
    case FindingKind::Number:
        return finding.detail == NumberNotNumeric ? numberNotNumericMessage()
                                                  : numberTooShortMessage();
    case FindingKind::Duplicate:
        // Indexes start at 0 and the numbers shown at 1: an earlier record with index 3 is shown
        // as 4. Widening before the addition rules out an overflow.
        return duplicateDocumentMessage() + QStringLiteral(": запись № ") +
               QString::number(qint64(finding.other) + 1);
    // The code shown is the byte of the record line in decimal, so 0x1F appears as 31.
    case FindingKind::Characters:
        if (finding.detail == RefusedByExport)
            return QStringLiteral("Поле \"") + fieldName(finding.field) +
                   QStringLiteral("\": управляющий символ с кодом ") +
                   QString::number(finding.other) + QStringLiteral(" недопустим в файле XML");
        return QStringLiteral("Поле \"") + fieldName(finding.field) +
               QStringLiteral("\" содержит символ с кодом ") + QString::number(finding.other) +
               QStringLiteral(", который в это поле не вводится");
    }
    return {};
}

QString RecordCheck::text(const RecordFinding& finding, QByteArrayView line) const
{
    return QStringLiteral("Запись № ") + QString::number(qint64(finding.record) + 1) +
           QStringLiteral(": ") + reason(finding, line);
}

} // namespace veritan
