// The clean-up of field texts before a save, and the error check that applies it to the fields
// of every record.
#undef QT_NO_CAST_FROM_ASCII

#include "core/Progress.h"
#include "io/CleanField.h"
#include "records/ErrorCheck.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "support/Fixtures.h"
#include "support/RecordingProgress.h"

#include <QTest>

using namespace veritan;
using namespace veritan::test;

// Checks text cleaning at three levels: a single value, a whole record line and a list of lines.
// The table for single values fixes the rules, and later tests lean on them: CleanField serves as
// the reference that isCleanRecordLine and cleanRecordLine must agree with. Texts are written as
// Unicode and encoded to CP1251 where bytes are needed, since records are handled as bytes. The
// remaining tests fix the shape of a cleaned line: which fields may change, how many separators it
// has, and what happens to text beyond the last field.
class CleanFieldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("capitalise");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("a lone dash is untouched") << "-" << true << "-";
        // Compared with the row above, this shows that only a value of exactly one dash is the
        // special case; with blanks around it the ordinary rules apply.
        QTest::newRow("a dash with blanks is cleaned") << " - " << false << "-";
        QTest::newRow("slashes go") << "Иванов/Петров/" << false << "ИвановПетров";
        QTest::newRow("double quotes go") << "\"Ромашка\"" << false << "Ромашка";
        QTest::newRow("exclamation marks go") << "Да!!" << false << "Да";
        QTest::newRow("colons go") << "Физика: теория" << false << "Физика теория";
        // Blanks are taken away before a comma but none is put in after it, so " ,в" becomes ",в"
        // and not ", в".
        QTest::newRow("blanks before a comma go") << "а  , б ,в" << false << "а, б,в";
        QTest::newRow("blanks before a full stop go") << "т . е  ." << false << "т. е.";
        // Signs have to go before blanks are judged: without the slash, "а / , б" holds two blanks
        // in front of the comma, and both must then disappear.
        QTest::newRow("a removed sign leaves blanks before a comma")
            << "а / , б" << false << "а, б";
        QTest::newRow("runs of blanks shrink to one")
            << "Анна   Мария  Луиза" << false << "Анна Мария Луиза";
        QTest::newRow("one blank at each end goes") << " Иванов " << false << "Иванов";
        QTest::newRow("two leading blanks both go") << "  Иванов" << false << "Иванов";
        QTest::newRow("only blanks") << "   " << false << "";
        QTest::newRow("only signs") << "/!:\"" << false << "";
        QTest::newRow("apostrophe and hyphen stay")
            << "Д'Артаньян-Петров" << false << "Д'Артаньян-Петров";
        QTest::newRow("a date is not changed") << "30.06.2002" << false << "30.06.2002";
        // Only the space character counts as a blank, so a tab is neither dropped nor turned into
        // a space.
        QTest::newRow("tabs are no blanks") << "а\tб" << false << "а\tб";
        QTest::newRow("capitals: only the first letter stays")
            << "ПРИКЛАДНАЯ МАТЕМАТИКА" << true << "Прикладная математика";
        QTest::newRow("capitalised: the first letter goes up")
            << "инженер-физик" << true << "Инженер-физик";
        // The digit takes the place of the first letter, so the "С" after it is lowered with the
        // rest instead of being kept as a capital.
        QTest::newRow("capitalised: a leading digit stays")
            << "1С ПРОГРАММИСТ" << true << "1с программист";
        QTest::newRow("capitalised: Ё and Latin letters") << "ёЛКА IT" << true << "Ёлка it";
        // Several rules meet here: the colon goes, the blanks before both commas go, the two
        // blanks after the first comma shrink to one, and every letter but the first is lowered.
        QTest::newRow("a qualification with blanks before commas and a colon")
            << "ИНЖЕНЕР: Экономист ,  менеджер , Юрист" << true
            << "Инженер экономист, менеджер, юрист";
        QTest::newRow("not capitalised keeps the case") << "ИВАНОВ" << false << "ИВАНОВ";
    }
    void cleanField()
    {
        QFETCH(QString, value);
        QFETCH(bool, capitalise);
        QFETCH(QString, cleaned);
        QCOMPARE(CleanField(value, capitalise), cleaned);
        // The byte overload must give the CP1251 form of the very same result, so each row of the
        // table holds the two overloads together.
        QCOMPARE(CleanField(QByteArrayView(cp1251::encode(value)), capitalise),
                 cp1251::encode(cleaned));
    }

    // Fields 4 to 15 are cleaned, 13 to 15 also capitalised; the others are never touched.
    void cleanRecord()
    {
        // The first three fields and the last one are dirty on purpose: they hold blanks, slashes
        // and an exclamation mark that cleaning would remove, so touching a field outside the
        // cleaned range fails the comparison.
        const QStringList dirty{" 17 / А!",
                                " 0 ",
                                "1/",
                                " Иванов ",
                                "Иван  ",
                                "\"Иванович\"",
                                " 1997",
                                "2002 ",
                                "30.06.2002",
                                "А:Б",
                                " 123 ",
                                "-",
                                "ФИЗИКА ,ТЕОРИЯ",
                                "ядерная  физика",
                                "ФИЗИК!",
                                " 6/"};
        const QStringList clean{
            " 17 / А!", " 0 ",        "1/", "Иванов", "Иван", "Иванович",      "1997",
            "2002",     "30.06.2002", "АБ", "123",    "-",    "Физика,теория", "Ядерная физика",
            "Физик",    " 6/"};
        QCOMPARE(cleanRecordLine(recordLine(dirty)), recordLine(clean));
    }

    // The check of a whole line, which looks at most bytes sixteen at a time, says "clean"
    // exactly where cleaning each field would change nothing: every value in every cleaned
    // field, at many distances from the line's start (so across the edges of those sixteen).
    void lineCheckAgreesWithFieldRules_data()
    {
        QTest::addColumn<QByteArray>("value");
        const QStringList texts{"",
                                "-",
                                " - ",
                                "Иванов",
                                " Иванов",
                                "Иванов ",
                                "Анна  Мария",
                                "Анна Мария",
                                "а , б",
                                "а, б",
                                "т. е.",
                                "т .е",
                                "30.06.2002",
                                "Д'Артаньян-Петров",
                                "Физика: теория",
                                "\"Ромашка\"",
                                "Да!",
                                "1/2",
                                "а\tб",
                                "Прикладная математика",
                                "Прикладная Математика",
                                "прикладная математика",
                                "ПРИКЛАДНАЯ",
                                "1с программист",
                                "Ёлка it",
                                "ёлка",
                                "Ёлка IT",
                                "Инженер-программист, экономист",
                                "Инженер-программист , экономист",
                                "Филолог; преподаватель русского языка и литературы"};
        for (const QString& text : texts)
            QTest::newRow(qPrintable(text)) << cp1251::encode(text);
        // Every byte alone, after a letter and before one.
        for (int b = 0; b < 256; ++b) {
            // A separator inside the value would split it in two and shift the fields behind it,
            // and line ends do not belong inside a record line.
            if (b == FieldSeparator || b == '\r' || b == '\n')
                continue;
            // The constructor with a count and a character keeps byte 0 as a value one byte long;
            // a C string would end there and be empty.
            const QByteArray one(1, char(b));
            QTest::addRow("byte %d", b) << one;
            // This shows up bytes that are capitals: with byte 66 the value is "AB", clean in a
            // field that keeps its case but changed to "Ab" in a capitalised one.
            QTest::addRow("byte %d after a capital", b) << "A" + one;
            // Here the byte stands first, where a capitalised field needs a capital: byte 98 gives
            // "ba", which becomes "Ba" there and stays as it is elsewhere.
            QTest::addRow("byte %d before a letter", b) << one + "a";
            QTest::addRow("byte %d between blanks", b) << " " + one + " ";
        }
    }
    void lineCheckAgreesWithFieldRules()
    {
        QFETCH(QByteArray, value);
        const QByteArray sep(1, FieldSeparator);
        for (int field = Surname; field <= Qualification; ++field) {
            const bool capitalise = field >= Speciality;
            // The expected answer comes from cleaning the value alone. The other fields of the
            // line are clean already, so the verdict on the line depends on this value only.
            const bool clean = CleanField(QByteArrayView(value), capitalise) == value;
            // The step of 3 shares no factor with 16, so the 14 pads from 0 to 39 leave 14
            // different remainders modulo 16; pad 33, for instance, leaves 1.
            for (int pad = 0; pad < 40; pad += 3) {
                QList<QByteArray> fields{"1",
                                         "0",
                                         "0",
                                         "Иванов",
                                         "Иван",
                                         "Иванович",
                                         "1997",
                                         "2002",
                                         "30.06.2002",
                                         "АБ",
                                         "123",
                                         "-",
                                         "Программное обеспечение",
                                         "-",
                                         "Инженер",
                                         "6"};
                // The literals are UTF-8 and take two bytes for each Cyrillic letter. They must
                // become CP1251, one byte a letter, before they are joined into a record line.
                for (QByteArray& f : fields)
                    f = cp1251::encode(QString::fromUtf8(f));
                // The field that opens the value's group of fields (the capitalised ones, or the
                // others) grows, so that the value lands at every distance from the group's
                // start.
                const int opening = capitalise ? Speciality : Surname;
                // When the value itself sits in the opening field, the padding would be
                // overwritten by it, so the next field grows instead. The value then stays at the
                // group's start and only the text behind it moves.
                const int filler = field == opening ? opening + 1 : opening;
                // Byte E0 is the small "а" in CP1251, so pad 3 gives "Фааа". That is clean under
                // both sets of rules, and the filler never makes the line dirty by itself.
                fields[filler] = cp1251::encode(u"Ф") + QByteArray(pad, '\xE0');
                fields[field] = value;
                const QByteArray line = fields.join(sep);
                QVERIFY2(isCleanRecordLine(RecordCuts(line)) == clean,
                         qPrintable(QStringLiteral("field %1, pad %2").arg(field).arg(pad)));
                // Works in both directions: a clean value must leave the line as it was, and a
                // dirty one must change it.
                QCOMPARE(cleanRecordLine(line) == line, clean);
            }
        }
    }

    void cleanLineIsShared()
    {
        const QByteArray line =
            recordLine({"17", "0", "1", "Иванов", "Иван", "Иванович", "1997", "2002", "30.06.2002",
                        "АБ", "123", "-", "Физика", "-", "Физик", "6"});
        const QByteArray cleaned = cleanRecordLine(line);
        QCOMPARE(cleaned, line);
        QCOMPARE(cleaned.constData(), line.constData());
    }

    // A line with more than fifteen separators keeps its extra text in the last field.
    void extraFieldsStay()
    {
        // The slash ends the hexadecimal escape; an "e" straight after "\x0F" would be read as one
        // more digit of it. The slash and the final blank would both be lost if the last field
        // were cleaned.
        const QByteArray line = recordLine({"1", "0", "0", " Иванов"}) + "\x0F/extra ";
        // The expected line is the split original with only the surname replaced, so any other
        // difference fails.
        RecordFields expected = splitRecord(line);
        expected[Surname] = cp1251::encode(u"Иванов");
        QCOMPARE(cleanRecordLine(line), joinRecord(expected));
    }

    // Every cleaned line carries all sixteen fields, the missing ones empty, whether or not
    // any field needed cleaning.
    void shortLinesGetAllFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("cleaned");
        const QByteArray sep(1, FieldSeparator);
        QTest::newRow("one field") << QByteArray("7") << QByteArray("7") + sep.repeated(15);
        // Four fields bring three separators, and the twelve added ones make up the fifteen that
        // sixteen fields need.
        QTest::newRow("four clean fields")
            << cp1251::encode(joinedFields({"1", "0", "0", "Иванов"}))
            << cp1251::encode(joinedFields({"1", "0", "0", "Иванов"})) + sep.repeated(12);
        QTest::newRow("four fields, one dirty")
            << cp1251::encode(joinedFields({"1", "0", "0", " Иванов"}))
            << cp1251::encode(joinedFields({"1", "0", "0", "Иванов"})) + sep.repeated(12);
        // Fourteen separators already delimit fifteen empty fields, so only one more is added.
        QTest::newRow("fifteen fields") << sep.repeated(14) << sep.repeated(15);
        QTest::newRow("empty last field") << sep.repeated(15) << sep.repeated(15);
        // An empty line counts as one empty field, which is why it gains fifteen separators and
        // not sixteen.
        QTest::newRow("no field") << QByteArray() << sep.repeated(15);
    }
    void shortLinesGetAllFields()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, cleaned);
        QCOMPARE(cleanRecordLine(line), cleaned);
        // Cleaning a second time must not add separators again: a line completed once is already
        // in its final form.
        QCOMPARE(cleanRecordLine(cleaned).constData(), cleaned.constData());
    }

    void cleanAll()
    {
        QList<QByteArray> lines{recordLine({"1", "0", "0", "Иванов"}),
                                recordLine({"2", "0", "0", " Петров"}),
                                recordLine({"3", "0", "0", "Сидоров"})};
        // The lines are cleaned in place, so a copy is needed to compare with afterwards.
        const QList<QByteArray> before = lines;
        RecordingProgress progress;
        // The result counts the lines that changed, here only the second of the three, and not the
        // lines looked at.
        QCOMPARE(cleanAllRecords(lines, progress), 1);
        QCOMPARE(lines.at(0).constData(), before.at(0).constData());
        QCOMPARE(lines.at(1), recordLine({"2", "0", "0", "Петров"}));
        QCOMPARE(progress.positions, (QList<int>{0, 9, 18}));
    }
};

// Gives the test a main function with a QCoreApplication, so it needs no display.
QTEST_GUILESS_MAIN(CleanFieldTest)
#include "tst_clean_field.moc"
