// The record line, its split and join, the base name of a path and the Windows-1251 helpers.
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/DocumentRecord.h"

#include <QTest>

#include <array>

using namespace veritan;

// Small text helpers are checked mostly through tables of input and expected result, without an
// application object. The split is tested twice: against fixed fields, and against a simple
// byte-by-byte scan that serves as the model for a wide range of line lengths and separator
// spacings. Round trips cover the join, the code page and the dates, where one function has to
// undo the other.
class RecordLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Pads a short list with empty fields up to FieldCount, so a row names only the fields it
        // cares about and split() can index all of them.
        auto fields = [](std::initializer_list<QByteArray> given) {
            QList<QByteArray> all(given);
            all.resize(FieldCount);
            return all;
        };
        // The literal is broken after \x0F because the "b" behind it is a hex digit and would be
        // taken into the escape.
        QTest::newRow("two fields") << QByteArray("a\x0F"
                                                  "b")
                                    << fields({"a", "b"});
        QTest::newRow("empty line") << QByteArray() << fields({});
        QTest::newRow("empty field between separators") << QByteArray("a\x0F\x0F"
                                                                      "c")
                                                        << fields({"a", "", "c"});
        QByteArray seventeen;
        for (int i = 0; i < 17; ++i)
            seventeen += (i ? "\x0F" : "") + QByteArray::number(i);
        QList<QByteArray> kept = fields(
            {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"});
        // Sixteen fields need fifteen cuts, so the sixteenth separator is ordinary text: the
        // numbers 15 and 16 share the last field with the separator between them.
        kept[15] = "15\x0F"
                   "16";
        QTest::newRow("text behind a sixteenth separator stays in the last field")
            << seventeen << kept;
    }
    void split()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<QByteArray>, expected);
        // QCOMPARE treats a null QByteArray as equal to an empty one, so this test cannot tell a
        // missing field from an empty one; splitMatchesAPlainScan does that through the data
        // pointer.
        const RecordFields f = splitRecord(line);
        for (int i = 0; i < FieldCount; ++i)
            QCOMPARE(f[i], expected[i]);
    }

    // The split scans blocks of 64 and 16 bytes and then the last bytes of the line again from
    // its end: lines of every length, with separators every few bytes (more than sixteen in a
    // block, on and beside block edges), cut where a byte-by-byte scan cuts, and a field beyond
    // the last separator is missing (no data) rather than empty.
    void splitMatchesAPlainScan_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("offset");
        // The spacings lie on and beside 16 and 64, and the offset of 5 shifts the separators
        // against the block edges. A spacing of 1 from byte 0 makes the whole line separators.
        for (const int every : {1, 2, 3, 7, 15, 16, 17, 63, 64, 65, 200})
            for (const int offset : {0, 5})
                QTest::addRow("separator every %d bytes from byte %d", every, offset)
                    << every << offset;
    }
    void splitMatchesAPlainScan()
    {
        QFETCH(int, every);
        QFETCH(int, offset);
        for (int length = 0; length <= 300; ++length) {
            QByteArray line(length, 'x');
            for (int i = offset; i < length; i += every)
                line[i] = FieldSeparator;
            // The plain scan: where each field begins and how long it is, -1 when missing.
            std::array<qsizetype, FieldCount> begin, size;
            begin.fill(-1);
            size.fill(-1);
            int field = 0;
            begin[0] = 0;
            // Cutting stops once the last field has begun, so later separators stay inside it. For
            // length 5 with separators at 0, 2 and 4, the fields begin at 0, 1, 3 and 5 with sizes
            // 0, 1, 1 and 0; the fourth is empty but present, and the fifth onward keep -1.
            for (qsizetype i = 0; i < length; ++i)
                if (line[i] == FieldSeparator && field < FieldCount - 1) {
                    size[field] = i - begin[field];
                    begin[++field] = i + 1;
                }
            // No separator closes the field reached last, so it runs to the end of the line; this
            // also covers the empty line, whose first field has size 0.
            size[field] = length - begin[field];
            const RecordFieldViews views = splitRecordViews(line);
            const RecordCuts cuts(line);
            for (int k = 0; k < FieldCount; ++k) {
                const QByteArrayView v = views[k];
                // RecordCuts and splitRecordViews must agree in pointer as well as size, so both
                // also mark a missing field alike.
                QCOMPARE(cuts.field(k).data(), v.data());
                QCOMPARE(cuts.field(k).size(), v.size());
                if (begin[k] < 0) {
                    QVERIFY2(v.data() == nullptr, qPrintable(QString::number(length)));
                    continue;
                }
                // Comparing addresses shows that a view points into the line itself and is no
                // copy, so the line must outlive its views.
                QCOMPARE(v.data(), line.constData() + begin[k]);
                QCOMPARE(v.size(), size[k]);
            }
        }
    }

    void parseInt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("digit") << QByteArray("7") << 7 << true;
        QTest::newRow("leading zeros") << QByteArray("007") << 7 << true;
        QTest::newRow("nine digits") << QByteArray("123456789") << 123456789 << true;
        QTest::newRow("ten digits") << QByteArray("2147483647") << 2147483647 << true;
        // One above the largest int must give no value, not a wrapped one, while the row before it
        // with the same number of digits is accepted.
        QTest::newRow("beyond int") << QByteArray("2147483648") << 0 << false;
        QTest::newRow("least int") << QByteArray("-2147483648") << int(-2147483648LL) << true;
        QTest::newRow("sign") << QByteArray("-5") << -5 << true;
        QTest::newRow("plus") << QByteArray("+5") << 5 << true;
        QTest::newRow("sign alone") << QByteArray("-") << 0 << false;
        QTest::newRow("empty") << QByteArray() << 0 << false;
        QTest::newRow("letter behind") << QByteArray("12a") << 0 << false;
        QTest::newRow("blank") << QByteArray(" 1") << 0 << false;
        // Leading zeros add length but no value, so the number of characters alone must not count
        // as overflow.
        QTest::newRow("many zeros") << QByteArray("00000000000000000001") << 1 << true;
    }
    void parseInt()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QFETCH(bool, isNumber);
        // The qualification is needed because the test slot of the same name hides the namespace
        // function inside this class.
        const std::optional<int> parsed = veritan::parseInt(QByteArrayView(text));
        QCOMPARE(parsed.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*parsed, value);
        // intOrZero turns every refusal into 0, so only parseInt can tell a real zero from text
        // that is no number.
        QCOMPARE(intOrZero(text), isNumber ? value : 0);
        QCOMPARE(veritan::parseInt(QStringView(QString::fromLatin1(text))), parsed);
    }

    void joinGivesBackEveryByte()
    {
        QByteArray line;
        // The separator would cut the field and a line feed cannot stand inside a record line; all
        // other bytes, carriage return and NUL included, must pass unchanged.
        for (int b = 0; b < 256; ++b)
            if (b != 0x0F && b != '\n')
                line.append(char(b));
        // The separator between x and y comes after fifteen others, so it belongs to the last
        // field and must survive the join as text.
        line = line + "\x0F" + line +
               "\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x0F"
               "x\x0Fy";
        QCOMPARE(joinRecord(splitRecord(line)), line);
    }

    void baseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("cut at the first full stop") << u"/data/uni.2009.diplom"_qs << u"uni"_qs;
        // A backslash ends a folder name here as a slash does, whatever the platform running the
        // test.
        QTest::newRow("windows folder") << u"C:\\Reg\\uni.diplom"_qs << u"uni"_qs;
        // Without a full stop the result is empty, not the whole name.
        QTest::newRow("no full stop") << u"/data/uni"_qs << QString();
    }
    void baseName()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(fileBaseName(path), base);
    }

    void cp1251RoundTripsEveryByte()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        bool ok = false;
        // The round trip needs a distinct character for every byte, even 0x98, to which
        // Windows-1251 assigns none.
        QCOMPARE(cp1251::encode(cp1251::decode(all), &ok), all);
        QVERIFY(ok);
        QCOMPARE(cp1251::decode("\xC0\xE1\xE2"), u"Абв"_qs);
        QVERIFY(!cp1251::canEncode(QChar(0x4E2D)));
    }

    void caseMapping()
    {
        // Only the very first letter becomes a capital; the one behind the hyphen is lowered like
        // the rest.
        QCOMPARE(cp1251::decode(cp1251::capitalise(cp1251::encode(u"иВАНОВ-ПЕТРОВ"))),
                 u"Иванов-петров"_qs);
        // These letters lie outside the block А to Я, where lower case is 0x20 higher: Ё is 0xA8
        // and ё 0xB8, but Ў is 0xA1 and ў 0xA2, so one fixed step cannot map them.
        QCOMPARE(cp1251::decode(cp1251::toLower(cp1251::encode(u"ЁЎІ"))), u"ёўі"_qs);
        QVERIFY(cp1251::containsFolded(cp1251::encode(u"Петров"), cp1251::encode(u"тро")));
        // An empty search text matches nothing, unlike QByteArray::contains, which finds it in any
        // text.
        QVERIFY(!cp1251::containsFolded(cp1251::encode(u"Петров"), QByteArray()));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dd.MM.yyyy") << u"01.03.2007"_qs << QDate(2007, 3, 1);
        QTest::newRow("short day and month") << u"5.3.2010"_qs << QDate(2010, 3, 5);
        QTest::newRow("no such day") << u"31.02.2007"_qs << QDate();
        // A short year is refused instead of being placed in a guessed century.
        QTest::newRow("two-digit year") << u"01.03.07"_qs << QDate();
        QTest::newRow("dash") << u"-"_qs << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(parseDateText(text), date);
        // Only the date must survive the round trip, not its spelling, since "5.3.2010" is
        // accepted as well as the padded form.
        if (date.isValid())
            QCOMPARE(parseDateText(formatDateText(date)), date);
    }
};

QTEST_APPLESS_MAIN(RecordLineTest)
#include "tst_record_line.moc"
