/*
 * Matches the columns of a table to the fields of a record by their headings, and keeps such a
 * match as a small text file. findHeading picks the heading row by asking guessField about its
 * cells, and guessMapping turns the texts of that row into column numbers. mappingFileContent
 * writes the result by field title and heading text; readMappingFile parses it back, and
 * applyMappingFile lays it over a fresh guess for the new table. Guessing compares headings as
 * normalised() leaves them, while the titles and words of the file must be met exactly.
 */
#include "table/ColumnMapping.h"

#include "io/Cp1251.h"
#include "io/TextFile.h"
#include "reference/ClassifierFiles.h"

#include <QDir>

namespace veritan {
namespace {

// Indexed by field number, so the order must follow the field constants. The titles are also the
// keys of the mapping file: once one is reworded, a file saved with the old wording is refused at
// that line.
constexpr const char16_t* Titles[FieldCount] = {
    u"Регистрационный номер",
    u"Уровень образования",
    u"Тип документа",
    u"Фамилия",
    u"Имя",
    u"Отчество",
    u"Год поступления",
    u"Год окончания",
    u"Дата выдачи",
    u"Серия",
    u"Номер",
    u"Личный номер",
    u"Специальность",
    u"Специализация",
    u"Квалификация",
    u"Учреждение образования",
};

// Headings as written once letter case, "ё", blanks and punctuation are gone.
struct Synonym
{
    int field;
    const char16_t* text;
};
// Each text must be written as normalised() would return it, or no heading can equal it. On an
// exact match the first entry wins, so one text should not stand under two fields.
constexpr Synonym Synonyms[] = {
    {RegNum, u"регномер"},
    {RegNum, u"регистрационныйномер"},
    {RegNum, u"регистрационныйномердокумента"},
    {RegNum, u"регистрационный"},
    {RegNum, u"рег"},
    {Level, u"уровень"},
    {Level, u"уровеньобразования"},
    {DocType, u"документ"},
    {DocType, u"типдокумента"},
    {DocType, u"виддокумента"},
    {DocType, u"тип"},
    {Surname, u"фамилия"},
    {FirstName, u"имя"},
    {Patronymic, u"отчество"},
    {EntryYear, u"пост"},
    {EntryYear, u"годпоступления"},
    {EntryYear, u"поступление"},
    {EntryYear, u"годпост"},
    {CompletionYear, u"оконч"},
    {CompletionYear, u"годокончания"},
    {CompletionYear, u"окончание"},
    {CompletionYear, u"годоконч"},
    {CompletionYear, u"годвыпуска"},
    {IssueDate, u"датавыдачи"},
    {IssueDate, u"датавруч"},
    {IssueDate, u"датавручения"},
    {IssueDate, u"дата"},
    {DocSeries, u"серия"},
    {DocSeries, u"сериядокумента"},
    {DocSeries, u"сериядиплома"},
    {DocNumber, u"номер"},
    {DocNumber, u"номердокумента"},
    {DocNumber, u"номердиплома"},
    {PersonalNumber, u"личнномер"},
    {PersonalNumber, u"личныйномер"},
    {PersonalNumber, u"личныйномерпопаспорту"},
    {PersonalNumber, u"идентификационныйномер"},
    {Speciality, u"специальность"},
    {Specialisation, u"специализация"},
    {Qualification, u"квалификация"},
    {School, u"учебноезаведение"},
    {School, u"учреждениеобразования"},
    {School, u"учреждение"},
    {School, u"вуз"},
};

// "Рег. номер" becomes "регномер". Digits stay, and a heading of punctuation alone becomes empty,
// which callers must not take for a match. Lower case comes before the test for "ё", so the
// capital letter is replaced too.
QString normalised(const QString& heading)
{
    QString out;
    out.reserve(heading.size());
    for (const QChar c : heading) {
        if (!c.isLetterOrNumber())
            continue;
        const QChar lower = c.toLower();
        out.append(lower == u'ё' ? QChar(u'е') : lower);
    }
    return out;
}

const QString MappingHeading = QStringLiteral("<Соответствие столбцов таблицы>");
const QString ColumnWord = QStringLiteral("столбец");
const QString ValueWord = QStringLiteral("значение");

} // namespace

QString fieldTitle(int field)
{
    return field >= 0 && field < FieldCount ? QString::fromUtf16(Titles[field]) : QString();
}

// Works in two passes: a synonym equal to the whole text is taken first, whatever its length, and
// only then one that merely opens it.
int guessField(const QString& heading)
{
    const QString text = normalised(heading);
    if (text.isEmpty())
        return -1;
    for (const Synonym& s : Synonyms)
        if (text == QStringView(s.text))
            return s.field;
    // "Фамилия выпускника", "Номер диплома об образовании": the longest heading word that
    // opens the text, when it is not a short one that opens many words.
    int best = -1;
    qsizetype bestSize = 0;
    for (const Synonym& s : Synonyms) {
        const QStringView word(s.text);
        // "Регион" opens with "рег", but three letters are too few, so it names no field.
        // "датавыдачидиплома" opens with "дата" (4) and "датавыдачи" (10), and the longer one is
        // kept.
        if (word.size() >= 4 && word.size() > bestSize && text.startsWith(word)) {
            best = s.field;
            bestSize = word.size();
        }
    }
    return best;
}

TableHeading findHeading(const Table& table)
{
    TableHeading heading;
    // Titles and notes may stand above the heading; the limit keeps a long table without one from
    // being searched to its end.
    constexpr qsizetype RowsLookedAt = 20;
    for (qsizetype i = 0; i < table.rows.size() && i < RowsLookedAt; ++i) {
        const TableRow& row = table.rows.at(i);
        int named = 0;
        for (const TableCell& cell : row.cells)
            if (cell.kind == TableCell::Kind::Text && guessField(cell.text) >= 0)
                ++named;
        // Cells are counted, not different fields, so two cells naming the same field are enough.
        // A table of one column has no second cell to offer, hence the exception.
        if (named >= 2 || (named == 1 && table.columnCount() == 1)) {
            heading.rowIndex = i;
            // Empty cells get an entry too, because the index in texts is used as the column
            // number everywhere below.
            for (const TableCell& cell : row.cells)
                heading.texts.append(cell.isEmpty() ? QString() : cell.text.trimmed());
            return heading;
        }
    }
    return heading;
}

ColumnMapping guessMapping(const TableHeading& heading)
{
    ColumnMapping mapping;
    for (int c = 0; c < heading.texts.size(); ++c) {
        const int field = guessField(heading.texts.at(c));
        // The leftmost column wins: with "Номер" in column 0 and "Номер диплома" in column 3, both
        // naming DocNumber, the field keeps column 0 and column 3 stays unused.
        if (field >= 0 && mapping.fields[size_t(field)].column < 0)
            mapping.fields[size_t(field)].column = c;
    }
    return mapping;
}

QByteArray mappingFileContent(const ColumnMapping& mapping, const TableHeading& heading)
{
    QList<QByteArray> lines{cp1251::encode(MappingHeading)};
    for (int f = 0; f < FieldCount; ++f) {
        const FieldSource& source = mapping.fields[size_t(f)];
        // A column goes before a constant when a source has both. The upper bound matters because
        // a heading row may have fewer cells than the column number asks for; a field with neither
        // source gets no line.
        if (source.column >= 0 && source.column < heading.texts.size())
            lines.append(cp1251::encode(QString(fieldTitle(f) + u'\t' + ColumnWord + u'\t' +
                                                heading.texts.at(source.column))));
        else if (!source.constant.isEmpty())
            lines.append(cp1251::encode(
                QString(fieldTitle(f) + u'\t' + ValueWord + u'\t' + source.constant)));
    }
    return joinCrLf(lines);
}

// Stops at the first fault. Fields read before it stay filled in, so ok() must be checked before
// the result is used. A later line for the same field and word replaces the earlier one.
MappingFile readMappingFile(const QString& path)
{
    MappingFile file;
    const QString label = QDir::toNativeSeparators(path);
    const TextLinesResult read = readTextLines(path);
    if (!read.ok()) {
        file.error = read.error;
        return file;
    }
    if (read.lines.isEmpty() || cp1251::decode(read.lines.first()) != MappingHeading) {
        file.error = fileFaultMessage(label, 1,
                                      QStringLiteral("это не файл соответствия столбцов (нет "
                                                     "строки \"") +
                                          MappingHeading + QStringLiteral("\")"));
        return file;
    }
    for (qsizetype i = 1; i < read.lines.size(); ++i) {
        const QString line = cp1251::decode(read.lines.at(i));
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(u'\t');
        int field = -1;
        // The test for three parts sits in the loop condition: a line with more or fewer tabs
        // leaves field at -1, and the check below then ends before it reaches parts that may not
        // exist.
        for (int f = 0; f < FieldCount && parts.size() == 3; ++f)
            if (parts.at(0) == fieldTitle(f))
                field = f;
        if (field < 0 || (parts.at(1) != ColumnWord && parts.at(1) != ValueWord) ||
            parts.at(2).isEmpty()) {
            file.error = fileFaultMessage(label, i + 1,
                                          QStringLiteral("ожидается \"ПОЛЕ<табуляция>столбец или "
                                                         "значение<табуляция>ТЕКСТ\", где ПОЛЕ — "
                                                         "одно из полей записи"));
            return file;
        }
        (parts.at(1) == ColumnWord ? file.headings : file.constants)[size_t(field)] = parts.at(2);
    }
    return file;
}

ColumnMapping applyMappingFile(const MappingFile& file, const TableHeading& heading, QString* error)
{
    // The guess is the base, so a field the file does not mention still gets the column its
    // heading suggests.
    ColumnMapping mapping = guessMapping(heading);
    for (int f = 0; f < FieldCount; ++f) {
        const QString& wanted = file.headings[size_t(f)];
        // Column -1 drops the guess, as a column would otherwise go before the constant.
        if (!file.constants[size_t(f)].isEmpty())
            mapping.fields[size_t(f)] = {-1, file.constants[size_t(f)]};
        if (wanted.isEmpty())
            continue;
        // The guessed column is cleared before the search, so that a heading missing from this
        // table is reported and not silently replaced by a guess. A constant set above stays.
        mapping.fields[size_t(f)].column = -1;
        const QString key = normalised(wanted);
        // The leftmost match is taken. The plain comparison is needed for headings such as "№",
        // whose key is empty; without the test for an empty key, such a heading would match any
        // blank one.
        for (int c = 0; c < heading.texts.size(); ++c)
            if (heading.texts.at(c) == wanted ||
                (!key.isEmpty() && normalised(heading.texts.at(c)) == key)) {
                mapping.fields[size_t(f)].column = c;
                break;
            }
        // Only the first missing heading is kept, and error is not cleared here, so it must come
        // in empty; it may be null. The loop goes on, so the other fields are still mapped.
        if (mapping.fields[size_t(f)].column < 0 && error && error->isEmpty())
            *error = QStringLiteral("в таблице нет столбца \"") + wanted +
                     QStringLiteral("\" для поля \"") + fieldTitle(f) + u'"';
    }
    return mapping;
}

} // namespace veritan
