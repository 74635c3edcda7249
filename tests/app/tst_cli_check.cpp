// veritan-cli check: one line per finding on standard output in record order, the count on
// standard error, exit 0 for a register without findings and 1 otherwise; a table of records
// for every kind of finding, and records that look wrong but are not.
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// A document the editor and the bank take as it is: institution 1 (in force from 1991),
// specialist level, the first type of the sample classifiers.
QStringList goodFields(const QString& number = u"12345"_qs)
{
    // The sixteen values stand in the order of the record's fields, because with() and withByte()
    // index them by the field constants; a value out of place would shift the changes to other
    // fields. The number is a parameter so that one case can hold several records without making
    // them duplicates of each other.
    return {u"0001"_qs,         u"0"_qs,        u"0"_qs,     u"Иванов"_qs,
            u"Сергей"_qs,       u"Петрович"_qs, u"2000"_qs,  u"2005"_qs,
            u"30.06.2005"_qs,   u"ВС"_qs,       number,      u"-"_qs,
            u"Правоведение"_qs, u"-"_qs,        u"Юрист"_qs, u"1"_qs};
}

// The good document with some fields set otherwise.
QByteArray with(std::initializer_list<std::pair<int, QString>> changes,
                const QString& number = u"12345"_qs)
{
    // Changes apply to a fresh copy, so cases do not affect one another. The order in which they
    // are listed has no effect on the record unless a field is named twice, when the last value
    // wins. An empty pair of braces as the value clears the field.
    QStringList fields = goodFields(number);
    for (const auto& [field, value] : changes)
        fields[field] = value;
    return recordLine(fields);
}

// The byte is put in after the record has been encoded, so the file holds exactly that code.
// Position 2 is after the second letter, since the encoding takes one byte per character; in the
// two-letter series "ВС" that is the end, so a tab there becomes a trailing one.
QByteArray withByte(int field, char byte, const QString& number = u"12345"_qs)
{
    RecordFields f = splitRecord(recordLine(goodFields(number)));
    f[field].insert(2, byte);
    return joinRecord(f);
}

} // namespace

class CliCheckTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    // The working folder is shared by all rows and functions. Each run is preceded by writing its
    // own register, so what an earlier row left under the same name is replaced.
    QTemporaryDir m_work;

private Q_SLOTS:
    // A row gives the records of one register and the complete standard output expected for it, so
    // an extra finding fails the row just as a missing one does. An empty list also means exit
    // status 0. Most rows alter the good document in one respect, which ties the finding to that
    // change.
    void findingsOfEachKind_data()
    {
        QTest::addColumn<QList<QByteArray>>("records");
        QTest::addColumn<QStringList>("expected"); // standard output, line by line

        const QByteArray good = recordLine(goodFields());
        // The baseline of the table: if this record produced a finding, the rows that change one
        // field of it would show that finding too.
        QTest::newRow("a good document") << QList{good} << QStringList{};

        QTest::newRow("surname empty")
            << QList{with({{Surname, {}}})}
            << QStringList{u"Запись № 1: Не заполнено поле \"Фамилия\""_qs};
        // The changes are listed with the qualification first, yet the series must be reported
        // first: the order of findings is the program's own and does not follow how the record was
        // made.
        QTest::newRow("series and qualification empty, in field order")
            << QList{with({{Qualification, {}}, {DocSeries, {}}})}
            << QStringList{u"Запись № 1: Не заполнено поле \"Серия документа\""_qs,
                           u"Запись № 1: Не заполнено поле \"Квалификация\""_qs};
        // Only number, level and type are present, so the other fields read as empty. The series
        // and document number are reported before the years, although the record stores the years
        // first. An empty document number yields only the empty-field finding, not a second one
        // about digits or length. The literal is split after each \x0F because the hexadecimal
        // escape would otherwise swallow the following 0.
        QTest::newRow("a line of three fields")
            << QList{QByteArray("0001\x0F"
                                "0\x0F"
                                "0")}
            << QStringList{
                   u"Запись № 1: Не заполнено поле \"Фамилия\""_qs,
                   u"Запись № 1: Не заполнено поле \"Имя\""_qs,
                   u"Запись № 1: Не заполнено поле \"Отчество\""_qs,
                   u"Запись № 1: Не заполнено поле \"Серия документа\""_qs,
                   u"Запись № 1: Не заполнено поле \"Номер документа\""_qs,
                   u"Запись № 1: Не заполнено поле \"Год поступления\""_qs,
                   u"Запись № 1: Не заполнено поле \"Год окончания\""_qs,
                   u"Запись № 1: Не заполнено поле \"Специальность\""_qs,
                   u"Запись № 1: Не заполнено поле \"Специализация\""_qs,
                   u"Запись № 1: Не заполнено поле \"Квалификация\""_qs,
                   u"Запись № 1: Укажите дату выдачи документа (ДД.ММ.ГГГГ)"_qs,
                   u"Запись № 1: Учреждения образования с кодом \"\" нет в классификаторе"_qs};

        // One template covers the three wrong levels, since a negative, a too large and a
        // non-numeric value give the same finding with the stored text quoted. It is fixed to
        // record 1; the last row of the table replaces that number.
        const QString levelText = u"Запись № 1: Поле \"Уровень образования\" содержит \"%1\", а не "
                                  u"номер уровня образования из классификатора"_qs;
        QTest::newRow("level -1 of an import")
            << QList{with({{Level, u"-1"_qs}})} << QStringList{levelText.arg(u"-1"_qs)};
        QTest::newRow("level past the classifier")
            << QList{with({{Level, u"5"_qs}})} << QStringList{levelText.arg(u"5"_qs)};
        QTest::newRow("level no number")
            << QList{with({{Level, u"в"_qs}})} << QStringList{levelText.arg(u"в"_qs)};
        // Together with the row for 5 this fixes the upper bound: in the sample classifiers 4 is
        // still a level and 5 is not.
        QTest::newRow("last level of the classifier")
            << QList{with({{Level, u"4"_qs}})} << QStringList{};
        // The type is checked against the classifier in the same way as the level, with a text of
        // its own.
        QTest::newRow("type -1 of an import")
            << QList{with({{DocType, u"-1"_qs}})}
            << QStringList{u"Запись № 1: Поле \"Тип документа\" содержит \"-1\", а не номер "
                           u"типа документа из классификатора"_qs};

        // In the editor's words: it opens such a record and asks for the date.
        const QString dateText = u"Запись № 1: Укажите дату выдачи документа (ДД.ММ.ГГГГ)"_qs;
        // Empty, a dash and an impossible day such as 31.02.2005 count alike as no date. Each
        // gives this one finding: the checks that need the date, against the completion year and
        // the institution's name, add nothing when it cannot be read.
        QTest::newRow("no date of issue")
            << QList{with({{IssueDate, {}}})} << QStringList{dateText};
        QTest::newRow("a dash for the date of issue")
            << QList{with({{IssueDate, u"-"_qs}})} << QStringList{dateText};
        QTest::newRow("a date of issue that is no date")
            << QList{with({{IssueDate, u"31.02.2005"_qs}})} << QStringList{dateText};

        // Entry in 2006 and completion in 2005 are in the wrong order.
        QTest::newRow("completed before entered")
            << QList{with({{EntryYear, u"2006"_qs}})}
            << QStringList{
                   u"Запись № 1: Дата окончания должна быть больше даты начала обучения"_qs};
        // The date is compared with the completion year: 30.06.2004 lies before 2005, while the
        // good document, issued on 30.06.2005, passes. Issue within the completion year is
        // therefore accepted.
        QTest::newRow("issued before completed")
            << QList{with({{IssueDate, u"30.06.2004"_qs}})}
            << QStringList{u"Запись № 1: Дата выдачи диплома должна быть больше даты окончания"_qs};
        // The years are the ones that fail above, entry 2006 and completion 2005. With type 1 they
        // raise nothing, so the comparison depends on the type of document.
        QTest::newRow("a duplicate diploma may be issued any time")
            << QList{with({{DocType, u"1"_qs}, {EntryYear, u"2006"_qs}})} << QStringList{};
        // Entry in 1985 after completion in 1984 is the wrong way round as well, but passes
        // because of the age of the years.
        QTest::newRow("years before 1986 are not compared")
            << QList{with({{EntryYear, u"1985"_qs}, {CompletionYear, u"1984"_qs}})}
            << QStringList{};

        // An unknown code ends the matter for the institution: there is no name to compare with
        // the date, so one finding is expected.
        QTest::newRow("institution the classifier lacks")
            << QList{with({{School, u"77"_qs}})}
            << QStringList{u"Запись № 1: Учреждения образования с кодом \"77\" нет в "
                           u"классификаторе"_qs};
        // The open brings an institution up to date only for years from 1991 and a completion
        // outside the years of its name: these records stay as they are.
        QTest::newRow("institution under its later name")
            << QList{with({{School, u"9"_qs},
                           {EntryYear, u"1990"_qs},
                           {CompletionYear, u"2003"_qs},
                           {IssueDate, u"30.06.2003"_qs}})}
            << QStringList{u"Запись № 1: Учреждение образования \"Лесногорская академия экономики "
                           u"и права\" (код 9) на дату выдачи 30.06.2003 называлось \"Лесногорский "
                           u"институт экономики и права\" (код 8)"_qs};
        // The counterpart of the row above. The open goes by the completion year and leaves code 8
        // for 2004, whereas this check goes by the date of issue: on 30.06.2005 the academy's
        // name, code 9, was in force. A record the open accepts can therefore still give a finding
        // here.
        QTest::newRow("institution under its earlier name")
            << QList{with({{School, u"8"_qs}, {CompletionYear, u"2004"_qs}})}
            << QStringList{u"Запись № 1: Учреждение образования \"Лесногорский институт экономики "
                           u"и права\" (код 8) на дату выдачи 30.06.2005 называлось \"Лесногорская "
                           u"академия экономики и права\" (код 9)"_qs};
        // Nothing in the classifier precedes this name, so the text differs from the two rows
        // above and offers no other code. Completion and issue are both in 1991 and entry in 1986
        // comes earlier, so the checks of the years stay silent and leave the institution's
        // finding alone.
        QTest::newRow("issued before the institution's first name")
            << QList{with({{EntryYear, u"1986"_qs},
                           {CompletionYear, u"1991"_qs},
                           {IssueDate, u"30.06.1991"_qs}})}
            << QStringList{u"Запись № 1: Учреждение образования \"Северо-Западный государственный "
                           u"технический университет\" (код 1) на дату выдачи 30.06.1991 еще не "
                           u"действовало под этим названием"_qs};
        // A boundary case: code 9 is accepted on 16.06.2004, while the earlier row rejects it for
        // 30.06.2003. Completion is lowered to 2004 as well, because with 2005 the issue date
        // would raise a finding of its own.
        QTest::newRow("institution name in force from the day before")
            << QList{with({{School, u"9"_qs},
                           {IssueDate, u"16.06.2004"_qs},
                           {CompletionYear, u"2004"_qs}})}
            << QStringList{};

        // The third character is the Cyrillic letter "З", easily taken for the digit 3. The text
        // must be rejected for what it holds, not for how it looks.
        QTest::newRow("number with a letter")
            << QList{with({}, u"12З45"_qs)}
            << QStringList{u"Запись № 1: Номер документа должен быть числовым значением!"_qs};
        // A minus sign makes the text non-numeric here, although it could be parsed as an integer.
        // The finding is about digits, and the shortness of "-1" is not reported as well.
        QTest::newRow("number -1")
            << QList{with({}, u"-1"_qs)}
            << QStringList{u"Запись № 1: Номер документа должен быть числовым значением!"_qs};
        // The shortest accepted length is five: 1234 is refused and the good document's 12345
        // passes.
        QTest::newRow("number of four digits")
            << QList{with({}, u"1234"_qs)}
            << QStringList{u"Запись № 1: Номер документа слишком короткий!"_qs};

        // The second record has another surname and is still a duplicate, so the person plays no
        // part in the comparison. The third points to record 1 and not to 2: the reference is to
        // the first record with that document.
        QTest::newRow("the same document twice, and again")
            << QList{good, with({{Surname, u"Петров"_qs}}), good}
            << QStringList{u"Запись № 2: Документ такого типа с таким номером и серией уже "
                           u"присутствует в списке: запись № 1"_qs,
                           u"Запись № 3: Документ такого типа с таким номером и серией уже "
                           u"присутствует в списке: запись № 1"_qs};
        // Each added record differs from the first in a single part, series, type or institution,
        // and that is enough to make it another document. With the row above this shows that all
        // three belong to the key beside the number.
        QTest::newRow("the same number of another series, type or institution")
            << QList{good, with({{DocSeries, u"ВТ"_qs}}), with({{DocType, u"2"_qs}}),
                     with({{School, u"4"_qs}})}
            << QStringList{};

        // Code 7 cannot stand in an XML 1.0 document even as a character reference, so such a name
        // could not be exported. The code is reported in decimal.
        QTest::newRow("a control character in a name")
            << QList{withByte(Surname, '\x07')}
            << QStringList{u"Запись № 1: Поле \"Фамилия\": управляющий символ с кодом 7 "
                           u"недопустим в файле XML"_qs};
        // \x1F is 31, the last code of the control range. The rule holds for free-text fields too,
        // not just for names.
        QTest::newRow("a control character in the speciality")
            << QList{withByte(Speciality, '\x1F')}
            << QStringList{u"Запись № 1: Поле \"Специальность\": управляющий символ с кодом 31 "
                           u"недопустим в файле XML"_qs};
        // The soft hyphen, 0xAD or 173, is allowed in XML, so this is the other kind of finding: a
        // character this field does not take on entry.
        QTest::newRow("a soft hyphen in a name")
            << QList{withByte(Patronymic, '\xAD')}
            << QStringList{u"Запись № 1: Поле \"Отчество\" содержит символ с кодом 173, который в "
                           u"это поле не вводится"_qs};
        // A tab is legal in XML as well; it is reported because of the field it stands in. The
        // speciality takes the same character in the next row.
        QTest::newRow("a tab in the series")
            << QList{withByte(DocSeries, '\t')}
            << QStringList{u"Запись № 1: Поле \"Серия документа\" содержит символ с кодом 9, "
                           u"который в это поле не вводится"_qs};
        // What is refused in a name or a series passes in these fields. The second record gets
        // number 54321, since otherwise it would be reported as a duplicate of the first.
        QTest::newRow("a tab and a soft hyphen in the speciality are kept")
            << QList{withByte(Speciality, '\t'), withByte(Qualification, '\xAD', u"54321"_qs)}
            << QStringList{};

        // The good first record shows that findings carry the number of the record they belong to.
        // The second has three faults, reported as empty field, level, then number, whatever the
        // order of its changes; the template's "№ 1" is turned into "№ 2".
        QTest::newRow("several findings of one record, in the order of their kinds")
            << QList{good, with({{Surname, {}}, {Level, u"9"_qs}}, u"123"_qs)}
            << QStringList{u"Запись № 2: Не заполнено поле \"Фамилия\""_qs,
                           levelText.arg(u"9"_qs).replace(u"№ 1"_qs, u"№ 2"_qs),
                           u"Запись № 2: Номер документа слишком короткий!"_qs};
    }
    void findingsOfEachKind()
    {
        QFETCH(QList<QByteArray>, records);
        QFETCH(QStringList, expected);
        // The heading takes the first line of the file but no record number: the record after it
        // is expected as number 1.
        QByteArray bytes = cp1251::encode(u"<Список выданных документов>"_qs) + "\r\n";
        for (const QByteArray& r : records)
            bytes += r + "\r\n";
        writeBytes(m_work.filePath(u"uni.diplom"_qs), bytes);

        const CliRun r = runCli(m_app.filesDir(), m_work.path(), {u"check"_qs, u"uni.diplom"_qs});
        // Skipping empty parts drops the piece after the last line feed. It also turns empty
        // output into an empty list, which the rows without findings expect; a plain split would
        // give a list with one empty text.
        const QStringList out = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(out, expected);
        // Any finding makes the status 1, however many there are; the number itself goes to
        // standard error, and is expected there even when it is 0.
        QCOMPARE(r.exitCode, expected.isEmpty() ? 0 : 1);
        QVERIFY2(r.err.contains(u"Замечаний: "_qs + QString::number(expected.size())),
                 qPrintable(r.err));
        // The file is read, never written.
        QCOMPARE(readBytes(m_work.filePath(u"uni.diplom"_qs)), bytes);
    }

    // Standard error is compared whole here. The empty surname and the empty first name add up
    // under one kind, and kinds without findings are not listed. This register has no heading,
    // which must not disturb the count.
    void countsByKindOnStandardError()
    {
        // Three different numbers keep the records from being duplicates. The third is changed
        // only in its number, which is too short, so each record has exactly one finding and both
        // totals are 3.
        const QList<QByteArray> records{with({{Surname, {}}}, u"11111"_qs),
                                        with({{FirstName, {}}}, u"22222"_qs), with({}, u"333"_qs)};
        QByteArray bytes;
        for (const QByteArray& r : records)
            bytes += r + "\r\n";
        writeBytes(m_work.filePath(u"three.diplom"_qs), bytes);
        const CliRun r = runCli(m_app.filesDir(), m_work.path(), {u"check"_qs, u"three.diplom"_qs});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, u"Замечаний: 3, записей с замечаниями: 3\n"
                        u"  Не заполнено поле: 2\n"
                        u"  Номер документа не числовой или слишком короткий: 1\n"_qs);
    }

    // A wrong command line gives 2 and a file that cannot be opened gives 1. The files a.diplom
    // and b.diplom are not there either, so the extra argument is noticed before a file is looked
    // for.
    void wrongUseAndMissingFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        QTest::newRow("no file") << QStringList{u"check"_qs} << 2
                                 << u"не хватает аргумента FILE команды check"_qs;
        QTest::newRow("two files") << QStringList{u"check"_qs, u"a.diplom"_qs, u"b.diplom"_qs} << 2
                                   << u"лишний аргумент \"b.diplom\" команды check"_qs;
        QTest::newRow("a file that is not there")
            << QStringList{u"check"_qs, u"missing.diplom"_qs} << 1 << u"missing.diplom"_qs;
    }
    void wrongUseAndMissingFile()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        const CliRun r = runCli(m_app.filesDir(), m_work.path(), args);
        QCOMPARE(r.exitCode, exitCode);
        // Status 1 also stands for a register with findings. The empty standard output is what
        // tells an unreadable file from a checked one.
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(told), qPrintable(r.err));
    }
};

// No window is opened by the test itself, so a QCoreApplication is enough; the program under test
// runs as a process of its own.
QTEST_GUILESS_MAIN(CliCheckTest)
#include "tst_cli_check.moc"
