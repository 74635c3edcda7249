// The rows of a table made into records by the record editor's rules: what passes is stored as
// the editor and the save would store it, what fails is turned away naming its column and the
// editor's reason; the heading guess, the mapping file, and the one change the accepted rows
// make to the register.
#include "io/Cp1251.h"
#include "records/RecordConfirmation.h"
#include "register/RecordsFingerprint.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/RecordingView.h"
#include "table/ColumnMapping.h"
#include "table/TableImport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// A valid record by the field titles, which head the columns of the test tables.
QStringList validRow()
{
    // Positions follow the field numbers, so row[DocNumber] and the "10=" of rowStored_data reach
    // the same cell. The two blank cells, personal number and institution, are optional: the "as
    // typed" case expects them stored as "-" and as 1, the currentSchoolId that Session sets.
    return {u"Р-1"_qs,
            u"высшее/бакалавр"_qs,
            u"Диплом бакалавра"_qs,
            u"Иванов"_qs,
            u"Пётр"_qs,
            u"Сергеевич"_qs,
            u"2016"_qs,
            u"2020"_qs,
            u"30.06.2020"_qs,
            u"АБ"_qs,
            u"1234567"_qs,
            QString(),
            u"Экономика"_qs,
            u"Финансы"_qs,
            u"Экономист"_qs,
            QString()};
}

// number is the row number of the sheet, counted from 1, which messages print; it is separate from
// the row's index in Table::rows, which RejectedRow-style checks on rowIndex use.
TableRow textRow(qsizetype number, const QStringList& texts)
{
    TableRow row;
    row.number = number;
    // An empty string becomes a cell of kind Empty, not a Text cell with nothing in it, so blank
    // fields reach the import as blank cells.
    for (const QString& t : texts)
        row.cells.append(
            TableCell{t.isEmpty() ? TableCell::Kind::Empty : TableCell::Kind::Text, t});
    return row;
}

// A table headed by the sixteen field titles, its rows from row 2 on.
Table tableOf(const QList<QStringList>& rows)
{
    // The table is built in memory and no file is opened; path and sheet matter because
    // tableRefused compares messages that quote them.
    Table table;
    table.path = u"/tmp/выпуск.xlsx"_qs;
    table.sheet = u"Лист1"_qs;
    QStringList titles;
    // Titles go in by field number, so a field's column index equals the field itself. The tests
    // rely on this when they pass int(Surname) as the expected column.
    for (int f = 0; f < FieldCount; ++f)
        titles.append(fieldTitle(f));
    table.rows.append(textRow(1, titles));
    // The heading is index 0 and row 1 of the sheet, so rows.at(0) lands at index 1 with number 2,
    // and rows.at(1) at index 2 with number 3.
    for (qsizetype i = 0; i < rows.size(); ++i)
        table.rows.append(textRow(i + 2, rows.at(i)));
    return table;
}

struct Session
{
    // Members are initialised in the order they are declared, and the initialiser of classifiers
    // calls app, so app has to stay above it.
    TempApp app;
    Classifiers classifiers = app.loadClassifiers();
    RegisterState state;
    Session()
    {
        // Just a name for the state to carry; a test that writes beside the register must put a
        // path in a temporary folder here first, as rowsAddedAsOneChange does.
        state.fileName = u"/tmp/uni.diplom"_qs;
        state.listsCreated = true;
        state.currentSchoolId = 1;
    }
    // Runs the import without a mapping file: heading row found, fields guessed from its texts,
    // rows planned. A test that alters a heading therefore alters the mapping too. The state is
    // passed along, so records put into it beforehand take part in the duplicate check.
    TableImportPlan plan(const Table& table)
    {
        const TableHeading heading = findHeading(table);
        return planTableImport(table, heading, guessMapping(heading), state, classifiers);
    }
};

} // namespace

// Slots with a matching _data slot run once per row of it, and each run builds its own Session, so
// records or keys added by one case cannot reach another.
class TableImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One field of a valid row changed: the row is refused, naming the field's column and the
    // reason in the editor's words.
    void rowRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        // Kept apart from the changed field because a rule that compares two fields may name the
        // other one: a changed EntryYear is reported at CompletionYear.
        QTest::addColumn<int>("column"); // the column named, -1 for none
        QTest::addColumn<QString>("reason");
        QTest::newRow("digit in a surname")
            << int(Surname) << u"Иванов2"_qs << int(Surname)
            << u"символ «2» (U+0032) не допускается: имена пишутся буквами, пробелом, апострофом "
               "и дефисом"_qs;
        // A name field would also refuse this character as not a letter; the expected reason shows
        // that the control character check has to speak first. The escape takes exactly four hex
        // digits, so the letter after it stays part of the text.
        QTest::newRow("control character in a surname")
            << int(Surname) << u"Ива\u0007нов"_qs << int(Surname)
            << u"в ячейке управляющий символ U+0007, которого в поле быть не может"_qs;
        QTest::newRow("control character in a speciality")
            << int(Speciality) << u"Эконо\u001Fмика"_qs << int(Speciality)
            << u"в ячейке управляющий символ U+001F, которого в поле быть не может"_qs;
        QTest::newRow("character Windows-1251 lacks")
            << int(Specialisation) << u"Финансы ☺"_qs << int(Specialisation)
            << u"символ «☺» (U+263A) не может храниться в реестре (Windows-1251)"_qs;
        QTest::newRow("first name empty")
            << int(FirstName) << QString() << int(FirstName) << u"не заполнено поле «Имя»"_qs;
        QTest::newRow("qualification of blanks")
            << int(Qualification) << u"   "_qs << int(Qualification)
            << u"не заполнено поле «Квалификация»"_qs;
        // The cell is not blank as typed, but the clean-up strips every sign in it. The check for
        // an empty field must therefore look at the cleaned text, or a record without a speciality
        // would be stored.
        QTest::newRow("speciality the clean-up empties")
            << int(Speciality) << u"//!"_qs << int(Speciality)
            << u"не заполнено поле «Специальность»"_qs;
        QTest::newRow("series too long") << int(DocSeries) << u"АБВГДЕЖ"_qs << int(DocSeries)
                                         << u"Серия документа длиннее 6 символов"_qs;
        // Seven characters, the permitted length, so the letter is the one thing wrong and the
        // length messages cannot hide it.
        QTest::newRow("number with a letter")
            << int(DocNumber) << u"12а4567"_qs << int(DocNumber) << numberNotNumericMessage();
        QTest::newRow("number too short")
            << int(DocNumber) << u"1234"_qs << int(DocNumber) << numberTooShortMessage();
        QTest::newRow("number too long") << int(DocNumber) << u"12345678"_qs << int(DocNumber)
                                         << u"Номер документа длиннее 7 цифр"_qs;
        QTest::newRow("year no number")
            << int(EntryYear) << u"шестнадцатый"_qs << int(EntryYear)
            << u"Год поступления «шестнадцатый» — не год от 1900 до 2100"_qs;
        // The valid row ends in 2020, so a start in 2021 breaks the order of years. The shared
        // message is trimmed here because the reason is expected without outer white space.
        QTest::newRow("end before start") << int(EntryYear) << u"2021"_qs << int(CompletionYear)
                                          << endBeforeStartMessage().trimmed();
        // Issued in 2019 against a completion year of 2020: the date itself is valid, and the
        // completion year is the column named.
        QTest::newRow("issued before the end")
            << int(IssueDate) << u"30.06.2019"_qs << int(CompletionYear) << issueBeforeEndMessage();
        // The form is right but February 2020 has 29 days, so matching the pattern of digits and
        // dots is not enough.
        QTest::newRow("no date") << int(IssueDate) << u"31.02.2020"_qs << int(IssueDate)
                                 << u"дата выдачи «31.02.2020» — не дата вида ДД.ММ.ГГГГ"_qs;
        // This is the first part of the valid "высшее/бакалавр"; a name has to match a whole entry
        // of the classifier, not its beginning.
        QTest::newRow("unknown level")
            << int(Level) << u"высшее"_qs << int(Level)
            << u"уровня образования «высшее» нет в классификаторе уровней образования"_qs;
        QTest::newRow("unknown type")
            << int(DocType) << u"Аттестат"_qs << int(DocType)
            << u"типа документа «Аттестат» нет в классификаторе типов документов"_qs;
        QTest::newRow("unknown institution")
            << int(School) << u"Университет Нигде"_qs << int(School)
            << u"учреждения образования «Университет Нигде» нет в классификаторе учреждений"_qs;
    }
    void rowRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(int, column);
        QFETCH(QString, reason);
        Session s;
        // The second row is the one changed, with a number of its own.
        QStringList changed = validRow();
        // With the number of the first row it would be refused as a repeated document, and the
        // reason under test would not be seen.
        changed[DocNumber] = u"7654321"_qs;
        // Has to follow the line above: when the field under test is DocNumber, the value of the
        // case must replace 7654321, not be overwritten by it.
        changed[field] = value;
        const TableImportPlan plan = s.plan(tableOf({validRow(), changed}));
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        // The untouched first row still passes, so one bad row does not hold back its neighbours.
        QCOMPARE(plan.accepted.size(), 1);
        QCOMPARE(plan.rejected.size(), 1);
        // An index into Table::rows: heading 0, valid row 1, changed row 2. In the sheet the same
        // row has number 3.
        QCOMPARE(plan.rejected.first().rowIndex, 2);
        QCOMPARE(plan.rejected.first().column, column);
        QCOMPARE(plan.rejected.first().reason, reason);
    }

    // What passes is stored as the editor stores a confirmed record and the save cleans it.
    void rowStored_data()
    {
        QTest::addColumn<QStringList>("changes"); // "FIELD=value"
        QTest::addColumn<QStringList>("stored");  // "FIELD=value" of the stored line
        // Names turn into classifier codes on the way in: "высшее/бакалавр" is stored as 1 and
        // "Диплом бакалавра" as 3.
        QTest::newRow("as typed") << QStringList{}
                                  << QStringList{u"0=Р-1"_qs,        u"1=1"_qs,
                                                 u"2=3"_qs,          u"3=Иванов"_qs,
                                                 u"8=30.06.2020"_qs, u"10=1234567"_qs,
                                                 u"11=-"_qs,         u"15=1"_qs};
        // Lowering everything after the first letter would be wrong: the capital after the hyphen
        // in "Петрова-Сидорова" has to survive.
        QTest::newRow("names in capitals and small letters")
            << QStringList{u"3=ИВАНОВ"_qs, u"4=пётр"_qs, u"5=Петрова-Сидорова"_qs}
            << QStringList{u"3=Иванов"_qs, u"4=Пётр"_qs, u"5=Петрова-Сидорова"_qs};
        // Double blanks shrink to one, the exclamation mark goes and the first letter is raised;
        // the surname loses its outer blanks.
        QTest::newRow("blanks and signs the save removes")
            << QStringList{u"12=экономика  и  право!"_qs, u"3=  Иванов "_qs}
            << QStringList{u"12=Экономика и право"_qs, u"3=Иванов"_qs};
        QTest::newRow("personal number given, and not given")
            << QStringList{u"11=3010180A001PB1"_qs} << QStringList{u"11=3010180A001PB1"_qs};
        // The words for a missing number are read back as the same "-" that a blank cell gives,
        // instead of being stored as a number.
        QTest::newRow("personal number shown as not given")
            << QStringList{u"11=Не установлен"_qs} << QStringList{u"11=-"_qs};
        QTest::newRow("date without leading zeros")
            << QStringList{u"8=1.7.2020"_qs} << QStringList{u"8=01.07.2020"_qs};
        // The institution by a name of 1995; on the date of issue it bore the name of 2010.
        QTest::newRow("institution under an older name")
            << QStringList{u"15=Приозёрный политехнический институт"_qs} << QStringList{u"15=7"_qs};
        // The same name as in the case above, now with a date in 2000, gives code 5 instead of 7:
        // the date of issue picks the entry. Both years move as well, since the valid row's 2016
        // and 2020 would break the rules on the order of years and date.
        QTest::newRow("institution in force on the date")
            << QStringList{u"15=Приозёрный политехнический институт"_qs, u"6=1996"_qs, u"7=2000"_qs,
                           u"8=30.06.2000"_qs}
            << QStringList{u"15=5"_qs};
    }
    void rowStored()
    {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, stored);
        Session s;
        QStringList row = validRow();
        // The text before the first "=" is the field number and the whole remainder is the value,
        // so a value may itself contain "=".
        for (const QString& c : changes)
            row[c.section(u'=', 0, 0).toInt()] = c.section(u'=', 1);
        const TableImportPlan plan = s.plan(tableOf({row}));
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        QVERIFY2(plan.rejected.isEmpty(), qPrintable(plan.rejected.value(0).reason));
        QCOMPARE(plan.accepted.size(), 1);
        // The stored line holds Windows-1251 bytes, so fields are decoded before they are
        // compared. Fields that a case does not list are not checked.
        const RecordFields f = splitRecord(plan.accepted.first().line);
        for (const QString& expect : stored)
            QCOMPARE(cp1251::decode(f[expect.section(u'=', 0, 0).toInt()]),
                     expect.section(u'=', 1));
    }

    // A document stands once: against the register, and among the rows, where the first row of
    // a key goes in and a later one names it.
    void duplicates()
    {
        Session s;
        QStringList inRegister = validRow();
        inRegister[DocNumber] = u"5555555"_qs;
        // Type, series and number agree with the second table row, while person, years, date and
        // speciality differ. The row must still be refused, so those other fields cannot be part
        // of what identifies a document.
        s.state.records.append(
            recordLine({u"X"_qs, u"1"_qs, u"3"_qs, u"Старый"_qs, u"А"_qs, u"Б"_qs, u"2010"_qs,
                        u"2015"_qs, u"30.06.2015"_qs, u"АБ"_qs, u"5555555"_qs, u"-"_qs, u"С"_qs,
                        u"С"_qs, u"К"_qs, u"1"_qs}));
        // The record was appended directly to the list, so the key index has to be told that it is
        // out of date before the plan looks for duplicates.
        s.state.keyIndex.invalidate();
        // Indexes 1, 2 and 3 carry sheet rows 2, 3 and 4. The first is accepted, the second meets
        // the register, and the third repeats the first, which is why its reason ends with row 2.
        const TableImportPlan plan = s.plan(tableOf({validRow(), inRegister, validRow()}));
        QCOMPARE(plan.accepted.size(), 1);
        QCOMPARE(plan.rejected.size(), 2);
        QCOMPARE(plan.rejected.at(0).rowIndex, 2);
        QCOMPARE(plan.rejected.at(0).reason, duplicateDocumentMessage());
        QCOMPARE(plan.rejected.at(1).rowIndex, 3);
        QCOMPARE(plan.rejected.at(1).column, int(DocNumber));
        QCOMPARE(plan.rejected.at(1).reason,
                 duplicateDocumentMessage() + u" (строка 2 таблицы)"_qs);
    }

    // A total row is turned away as such, not as a record with empty fields.
    void totalRow()
    {
        Session s;
        Table table = tableOf({validRow()});
        // Shorter than the heading row: a total row need not have a cell for every column. The
        // expected text names no column because the reason concerns the row as a whole.
        table.rows.append(textRow(3, {u"Итого:"_qs, QString(), u"1"_qs}));
        const TableImportPlan plan = s.plan(table);
        QCOMPARE(plan.accepted.size(), 1);
        QCOMPARE(plan.rejected.size(), 1);
        QCOMPARE(rejectedRowText(table, findHeading(table), plan.rejected.first()),
                 u"Строка 3: итоговая строка таблицы, а не запись"_qs);
    }

    // A cell without a value (a formula never calculated) turns its row away with the cell's
    // own reason and column.
    void cellWithoutValue()
    {
        Session s;
        Table table = tableOf({validRow()});
        // rows[1] is the first row under the heading. For a cell of kind Fault the text is the
        // reason, not a value, and it reaches the message unchanged.
        table.rows[1].cells[DocNumber] = {TableCell::Kind::Fault,
                                          u"формула без вычисленного значения"_qs};
        const TableImportPlan plan = s.plan(table);
        QCOMPARE(plan.rejected.size(), 1);
        // DocNumber is column index 10, and counting from A as 0 gives K; the name in brackets is
        // the heading of that column.
        QCOMPARE(rejectedRowText(table, findHeading(table), plan.rejected.first()),
                 u"Строка 2, столбец K (Номер): формула без вычисленного значения"_qs);
    }

    // The table as a whole is refused, naming file, sheet and (where there is one) row.
    void tableRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty sheet")
            << u"empty"_qs << u"Таблица \"/tmp/выпуск.xlsx\", лист \"Лист1\": лист пуст"_qs;
        QTest::newRow("no heading row")
            << u"no heading"_qs
            << u"Таблица \"/tmp/выпуск.xlsx\", лист \"Лист1\": на листе нет строки заголовков"_qs;
        QTest::newRow("merged cells among the rows")
            << u"merged"_qs
            << u"Таблица \"/tmp/выпуск.xlsx\", лист \"Лист1\", строка 2: объединённые ячейки D2:E2"_qs;
        QTest::newRow("a field the editor needs without a source")
            << u"no patronymic"_qs
            << u"Таблица \"/tmp/выпуск.xlsx\", лист \"Лист1\": не выбран ни столбец, ни общее "
               "значение для полей «Отчество»"_qs;
    }
    void tableRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Session s;
        Table table = tableOf({validRow()});
        // Clearing removes the heading as well, which must be told apart from a sheet that has
        // rows but no heading, the next case.
        if (kind == u"empty")
            table.rows.clear();
        // What remains is a single row of values, and the search must not take these for headings.
        if (kind == u"no heading")
            table.rows.removeFirst();
        if (kind == u"merged")
            table.mergedRanges = {u"D2:E2"_qs};
        // The guess finds no field in "№", so the patronymic has neither a column nor a common
        // value. The table is refused once for this, instead of every row being rejected for an
        // empty field.
        if (kind == u"no patronymic")
            table.rows[0].cells[Patronymic].text = u"№"_qs;
        const TableImportPlan plan = s.plan(table);
        QVERIFY(!plan.ok());
        QVERIFY(plan.accepted.isEmpty());
        // Compares the beginning alone, so a message may go on after the part that names the place
        // and the cause.
        QVERIFY2(plan.error.startsWith(expected), qPrintable(plan.error));
    }

    // A merged title above the heading row is no reason to refuse the table.
    void mergedTitleAllowed()
    {
        Session s;
        Table table = tableOf({validRow()});
        table.rows.prepend(textRow(1, {u"Выпуск 2020"_qs}));
        // The title took number 1, which the heading still carries. Index 1 becomes row 2 and
        // index 2 becomes row 3, so the merged range A1:P1 lies above the heading and not on it.
        for (qsizetype i = 1; i < table.rows.size(); ++i)
            table.rows[i].number = i + 1;
        table.mergedRanges = {u"A1:P1"_qs};
        const TableImportPlan plan = s.plan(table);
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        QCOMPARE(plan.accepted.size(), 1);
    }

    void headingGuess_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("field");
        for (int f = 0; f < FieldCount; ++f)
            QTest::addRow("title %d", f) << fieldTitle(f) << f;
        // The word for "number" does not decide by itself: it appears in headings of three
        // different fields, so the words beside it count. Letter case and the blank after a dot
        // make no difference, and a row counter or a remark must give -1 rather than the nearest
        // field.
        const struct
        {
            const char16_t* heading;
            int field;
        } cases[] = {
            {u"ФАМИЛИЯ", Surname},
            {u"имя", FirstName},
            {u"Рег. номер", RegNum},
            {u"Рег.номер", RegNum},
            {u"Дата выдачи диплома", IssueDate},
            {u"Дата вруч.", IssueDate},
            {u"Номер диплома", DocNumber},
            {u"Личн.номер", PersonalNumber},
            {u"Пост.", EntryYear},
            {u"Оконч.", CompletionYear},
            {u"Учебное заведение", School},
            {u"Фамилия выпускника", Surname},
            {u"№ п/п", -1},
            {u"Примечание", -1},
            {u"", -1},
        };
        for (const auto& c : cases)
            QTest::newRow(QString::fromUtf16(c.heading).toUtf8().constData())
                << QString::fromUtf16(c.heading) << c.field;
    }
    void headingGuess()
    {
        QFETCH(QString, heading);
        QFETCH(int, field);
        QCOMPARE(guessField(heading), field);
    }

    // The mapping file keeps columns by their headings and values by field: another table with
    // its columns in another order maps alike; the fields it leaves out keep the guess.
    void mappingFile()
    {
        QTemporaryDir dir;
        TableHeading heading;
        heading.rowIndex = 0;
        heading.texts = {u"ФИО: фамилия"_qs, u"Имя"_qs, u"Номер бланка"_qs};
        ColumnMapping mapping = guessMapping(heading);
        // Surname and number are set by hand, as a user would choose them; the first name stays as
        // guessed and is written to the file in the same way.
        mapping.fields[Surname].column = 0;
        mapping.fields[DocNumber].column = 2;
        mapping.fields[Level].constant = u"высшее/магистр"_qs;
        const QString path = dir.filePath(u"map.txt"_qs);
        // The heading is needed for writing because the mapping holds column indexes, which mean
        // nothing in another table; the file gets the heading texts instead.
        writeBytes(path, mappingFileContent(mapping, heading));
        const MappingFile file = readMappingFile(path);
        QVERIFY2(file.ok(), qPrintable(file.error));

        TableHeading other;
        other.rowIndex = 0;
        other.texts = {u"Отчество"_qs, u"Номер бланка"_qs, u"Имя"_qs, u"ФИО: фамилия"_qs};
        QString error;
        // Surname goes from column 0 through its text "ФИО: фамилия" to column 3, the number from
        // 2 to 1 and the first name from 1 to 2. The level is a value, not a column, and carries
        // over as it is.
        const ColumnMapping applied = applyMappingFile(file, other, &error);
        QCOMPARE(error, QString());
        QCOMPARE(applied.fields[Surname].column, 3);
        QCOMPARE(applied.fields[FirstName].column, 2);
        QCOMPARE(applied.fields[DocNumber].column, 1);
        QCOMPARE(applied.fields[Patronymic].column, 0); // guessed
        QCOMPARE(applied.fields[Level].constant, u"высшее/магистр"_qs);

        TableHeading lacking;
        lacking.rowIndex = 0;
        lacking.texts = {u"Имя"_qs};
        // The number's heading is missing here too, yet the error names the surname alone. The
        // result is ignored because the outcome is in the error text.
        applyMappingFile(file, lacking, &error);
        QCOMPARE(error, u"в таблице нет столбца \"ФИО: фамилия\" для поля \"Фамилия\""_qs);
    }

    void mappingFileRefused_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no heading line")
            << QStringList{u"Фамилия\tстолбец\tФамилия"_qs} << u"строка 1"_qs;
        QTest::newRow("unknown field")
            << QStringList{u"<Соответствие столбцов таблицы>"_qs, u"Фамилия\tстолбец\tФ"_qs,
                           u"Отчество отца\tстолбец\tО"_qs}
            << u"строка 3"_qs;
        QTest::newRow("unknown kind")
            << QStringList{u"<Соответствие столбцов таблицы>"_qs, u"Фамилия\tколонка\tФ"_qs}
            << u"строка 2"_qs;
    }
    void mappingFileRefused()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"map.txt"_qs);
        writeCp1251Lines(path, lines);
        const MappingFile file = readMappingFile(path);
        QVERIFY(!file.ok());
        QVERIFY2(file.error.contains(u"map.txt"_qs) && file.error.contains(expected),
                 qPrintable(file.error));
    }

    // The accepted rows go in as one change: appended in row order, counted in the key index,
    // the list redrawn once, and one journal entry that brings all of them back.
    void rowsAddedAsOneChange()
    {
        QTemporaryDir dir;
        Session s;
        // The journal is a real file, so the register's path must lie in a folder that is removed
        // after the test.
        const QString target = dir.filePath(u"uni.diplom"_qs);
        s.state.fileName = target;
        const QByteArray old = recordLine({u"X"_qs, u"1"_qs, u"3"_qs, u"Старый"_qs});
        s.state.records = {old};
        // Created after the records are set, because its fingerprint must describe the register
        // before the change; the replay below starts from the same single record.
        s.state.journal =
            std::make_shared<RecoveryJournal>(target, target, RecordsFingerprint::of(s.state.records));
        QStringList second = validRow();
        second[DocNumber] = u"7654321"_qs;
        const TableImportPlan plan = s.plan(tableOf({validRow(), second}));
        QCOMPARE(plan.accepted.size(), 2);
        RecordingView view;
        QCOMPARE(addImportedRows(s.state, view, plan.accepted), QString());
        // The planned lines go in byte for byte, after the record already there, so what a preview
        // of the plan shows is what gets stored.
        QCOMPARE(s.state.records,
                 (QList<QByteArray>{old, plan.accepted.at(0).line, plan.accepted.at(1).line}));
        QVERIFY(s.state.modified);
        QCOMPARE(view.calls.count(u"redrawn"_qs), 1);
        QCOMPARE(view.lastCountText(), u"Записей: 3"_qs);
        QCOMPARE(s.state.keyIndex.count(DocKeyIndex::keyOfRecord(plan.accepted.at(1).line)), 1);
        QList<QByteArray> replayed{old};
        // Replays into a copy of the old register, changing it in place. One change for two rows
        // shows that they share an entry, so a recovery brings back both or neither.
        const RecoveryJournal::Replay replay =
            RecoveryJournal::replay(s.state.journal->path(), RecordsFingerprint::of(replayed),
                                    replayed);
        QCOMPARE(replay.error, QString());
        QCOMPARE(replay.changes, 1);
        QCOMPARE(replayed, s.state.records);
    }
};

QTEST_GUILESS_MAIN(TableImportTest)
#include "tst_table_import.moc"
