// The XML exchange file: the export written line by line, reading it back, and every way a
// foreign exchange file can be wrong.
#include "app/RegisterCommands.h"
#include "app/cli/CliView.h"
#include "exchange/ExchangeRecordSink.h"
#include "exchange/XmlExchange.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"
#include "support/SmallClassifiers.h"

#include "core/Progress.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// The register behind tests/data/xml/export_expected.xml.
QList<QByteArray> exportFixture()
{
    // The four records are shared by the export, failure and read-back tests. Their order matters:
    // the failure test takes the first as its good record, and the read-back test expects its
    // warnings in this order.
    return {
        recordLine({u"12\"A&B<1>"_qs, u"0"_qs, u"1"_qs, u"Иванов & Сын <мл>"_qs, u"Пётр"_qs,
                    u"Ильич"_qs, u"2004"_qs, u"2009"_qs, u"30.06.2009"_qs, u"АБ"_qs, u"1234567"_qs,
                    u"-"_qs, u"Экономика"_qs, u"Финансы"_qs, u"Экономист"_qs, u"1"_qs}),
        // A type position outside the classifier, empty personal number, an unknown institution.
        recordLine({u"13"_qs, u"1"_qs, u"17"_qs, u"Петрова"_qs, u"Анна"_qs, u""_qs, u"2005"_qs,
                    u"2010"_qs, u"01.07.2010"_qs, u"ВС"_qs, u"7654321"_qs, u""_qs, u"Право"_qs,
                    u""_qs, u"Юрист"_qs, u"99"_qs}),
        // Level and type whose names repeat in the classifiers, a blank personal number.
        recordLine({u"14"_qs, u"2"_qs, u"2"_qs, u"Сидоров"_qs, u"Олег"_qs, u"Олегович"_qs,
                    u"2003"_qs, u"2008"_qs, u"28.06.2008"_qs, u"ВС"_qs, u"1111111"_qs, u" "_qs,
                    u"Экономика"_qs, u"-"_qs, u"Экономист"_qs, u"7"_qs}),
        // What a read of unknown names stores: -1 and empty texts; an institution that is no id.
        recordLine({u"15"_qs, u""_qs, u"-1"_qs, u"Кузнецов"_qs, u"Иван"_qs, u"Иванович"_qs,
                    u"2002"_qs, u"2007"_qs, u"29.06.2007"_qs, u"ГА"_qs, u"2222222"_qs,
                    u"4220778A034PB2"_qs, u"Право"_qs, u"Гражданское право"_qs, u"Юрист"_qs,
                    u"abc"_qs}),
    };
}

// One document of an exchange file, with the fields that every document needs.
QByteArray xmlDocument(const QByteArray& regNum, const QByteArray& level, const QByteArray& type,
                       const QByteArray& f = "F", const QByteArray& extra = {})
{
    // The extra elements go in after the regular fields, so an element of the same name passed
    // there is the second one in the document and must be ignored by the reader. The defaults give
    // a document that lacks nothing.
    return "<diplom RegNum=\"" + regNum + "\"><Level>" + level + "</Level><DocType>" + type +
           "</DocType><F>" + f +
           "</F><I>I</I><O>O</O><Start>2004</Start><Stop>2009</Stop><Create>30.06.2009</Create>"
           "<Ser>AB</Ser><Num>1234567</Num><Pasp>-</Pasp><Spec>S</Spec><Spz>Z</Spz><Kw>K</Kw>"
           "<School>Институт Заречья</School>" +
           extra + "</diplom>";
}

QByteArray utf8File(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

} // namespace

// The tests enter the exchange at several levels. writeExchangeFile writes to a device and returns
// its fault as text; exportRegister works on a whole register state and tells the operator how it
// went. readExchangeFile returns lines or an error and sends the operator just the warnings about
// unknown names; RegisterCommands::openPath sits on top of it and changes the state.
class XmlExchangeTest : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run and goes away with the test object. Data rows of one test
    // write the same file name again, so no row may count on a file left by another.
    QTemporaryDir m_dir;
    // Shared by the tests, so a test that needs other names changes a copy, as
    // exportFailureKeepsTheEarlierExport does.
    Classifiers m_classifiers = smallClassifiers();

    QString writeXml(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }

private Q_SLOTS:
    // Qt Test calls this once before the other tests and runs none of them if it fails, so they
    // can take the folder for granted.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Reports of the list rebuild land in a folder of their own.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void exportWritesTheExchangeFileLineByLine()
    {
        QTemporaryDir registerDir;
        RegisterState state;
        // The export takes its name from the part before the first dot: uni.2009.diplom gives
        // Export_uni.xml, in the register's own folder.
        state.fileName = registerDir.filePath(u"uni.2009.diplom"_qs);
        state.records = exportFixture();
        state.listsCreated = true;
        ScriptedOperator op;

        const QString path = exportRegister(state, m_classifiers, op);

        QCOMPARE(path, registerDir.filePath(u"Export_uni.xml"_qs));
        QCOMPARE(op.messages, QStringList{u"Сформирован файл \""_qs + path + u"\""_qs});
        // Compared byte by byte, so indentation, line ends and encoding are part of the contract
        // as much as the texts.
        QCOMPARE(readBytes(path), readBytes(testDataPath(u"xml/export_expected.xml"_qs)));
        // An export is a read of the register: it must neither touch the records nor mark the
        // state as modified.
        QCOMPARE(state.records, exportFixture());
        QVERIFY(!state.modified);
    }

    // An earlier export is replaced whole, by a file that was never seen half written, and
    // nothing else is left in the folder.
    void exportReplacesTheEarlierExport()
    {
        QTemporaryDir registerDir;
        RegisterState state;
        state.fileName = registerDir.filePath(u"uni.2009.diplom"_qs);
        state.records = exportFixture();
        const QString earlier = registerDir.filePath(u"Export_uni.xml"_qs);
        // Long filler, so that writing over the old file without cutting it off would leave a tail
        // of x behind and fail the comparison.
        writeBytes(earlier, QByteArray(100000, 'x'));
        ScriptedOperator op;

        QCOMPARE(exportRegister(state, m_classifiers, op), earlier);

        QCOMPARE(readBytes(earlier), readBytes(testDataPath(u"xml/export_expected.xml"_qs)));
        // Hidden files are listed too, because a temporary file left behind may have a name that
        // starts with a dot.
        QCOMPARE(QDir(registerDir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"Export_uni.xml"_qs});
    }

    // Texts are copied sixteen bytes at a time where nothing in them needs escaping: a sign to
    // escape, or a byte XML cannot carry, at every place of texts of every length up to a few
    // chunks, in an element and in the RegNum attribute.
    void escapingAtEveryPlace_data()
    {
        QTest::addColumn<char>("sign");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QByteArray>("attribute");
        QTest::newRow("ampersand") << '&' << QByteArray("&amp;") << QByteArray("&amp;");
        QTest::newRow("less than") << '<' << QByteArray("&lt;") << QByteArray("&lt;");
        QTest::newRow("greater than") << '>' << QByteArray("&gt;") << QByteArray("&gt;");
        // Here the two places differ: a quote would end the attribute value but is harmless in
        // element text. The tab differs as well, since an XML reader turns a literal tab in an
        // attribute into a space and keeps one written as a reference.
        QTest::newRow("quote") << '"' << QByteArray("\"") << QByteArray("&quot;");
        QTest::newRow("tab") << '\t' << QByteArray("\t") << QByteArray("&#9;");
        QTest::newRow("letter") << 'y' << QByteArray("y") << QByteArray("y");
        // Empty expectations mark a sign that has no form in XML at all; the test then expects the
        // export to be refused, not the sign to be dropped.
        QTest::newRow("control character") << '\x01' << QByteArray() << QByteArray();
    }
    void escapingAtEveryPlace()
    {
        QFETCH(char, sign);
        QFETCH(QByteArray, element);
        QFETCH(QByteArray, attribute);
        const bool refused = element.isEmpty();
        // Fifty is three chunks of sixteen and two bytes over, so the sign meets each position of
        // a chunk, both sides of the chunk borders and the short rest at the end. That makes 1275
        // texts for each row.
        for (int length = 1; length <= 50; ++length)
            for (int place = 0; place < length; ++place) {
                QByteArray text(length, 'x');
                text[place] = sign;
                QByteArray record = exportFixture().first();
                RecordFields fields = splitRecord(record);
                // The same text goes into the attribute and into an element, so one export checks
                // both forms of escaping.
                fields[RegNum] = text;
                fields[Surname] = text;
                QByteArray out;
                QBuffer buffer(&out);
                buffer.open(QIODevice::WriteOnly);
                const QString fault =
                    writeExchangeFile(buffer, {joinRecord(fields)}, m_classifiers);
                const QByteArray head = QByteArray(place, 'x');
                const QByteArray tail = QByteArray(length - place - 1, 'x');
                if (refused) {
                    // Both fields hold the bad byte, but RegNum is written first and is therefore
                    // the one the fault names.
                    QVERIFY2(fault.contains(u"запись 1, поле RegNum"_qs), qPrintable(fault));
                    // The fault has to be found before any of the document is put out. The space
                    // in the sought text keeps the root element diploms from matching.
                    QVERIFY(!out.contains("<diplom "));
                    continue;
                }
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                // For an ampersand at place 1 of 3 this looks for x&amp;x between the quotes. The
                // line end belongs to the sought text, so nothing may follow the tag on its line.
                QVERIFY2(out.contains(
                             QByteArray("<diplom RegNum=\"" + head + attribute + tail + "\">\r\n")),
                         qPrintable(QString::number(length) + u' ' + QString::number(place)));
                QVERIFY2(out.contains(QByteArray("   <F>" + head + element + tail + "</F>\r\n")),
                         qPrintable(QString::number(length) + u' ' + QString::number(place)));
            }
    }

    // nameField: the field whose classifier name holds a control character (a classifier file
    // may), -1 for none.
    void exportFailureKeepsTheEarlierExport_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("nameField");
        QTest::addColumn<QString>("reason");
        // With no bad text in the record, the failure has to come from the file system, and the
        // reason must then name the file that could not be written.
        QTest::newRow("folder read-only")
            << true << exportFixture().first() << -1 << u"Export_uni.xml"_qs;
        QTest::newRow("a control character XML cannot carry")
            << false << recordLine({u"1"_qs, u"0"_qs, u"0"_qs, u"Ива\x01нов"_qs}) << -1
            << u"запись 2, поле F"_qs;
        // The record itself is clean text here. The type is stored as position 2, and the bad
        // character enters through the name that the classifier gives for it, so the message must
        // blame the classifier.
        QTest::newRow("a control character in the name of the type")
            << false << recordLine({u"1"_qs, u"0"_qs, u"2"_qs, u"Иванов"_qs}) << int(DocType)
            << u"запись 2, поле DocType: название из классификатора содержит управляющий "
               "символ с кодом 1"_qs;
        // The institution is stored as an id, not a position: 8 is the id of the entry that the
        // test adds to its copy of the classifiers.
        QTest::newRow("a control character in the name of the institution")
            << false
            << recordLine({u"1"_qs, u"0"_qs, u"0"_qs, u"Иванов"_qs, u""_qs, u""_qs, u""_qs, u""_qs,
                           u""_qs, u""_qs, u""_qs, u""_qs, u""_qs, u""_qs, u""_qs, u"8"_qs})
            << int(School)
            << u"запись 2, поле School: название из классификатора содержит управляющий "
               "символ с кодом 1"_qs;
    }
    void exportFailureKeepsTheEarlierExport()
    {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QByteArray, record);
        QFETCH(int, nameField);
        QFETCH(QString, reason);
        Classifiers classifiers = m_classifiers;
        // A type is found by its position, so changing the name in place is enough. The added
        // institution is looked up by id, and the indexes are rebuilt after the append so that
        // they cover it.
        if (nameField == DocType)
            classifiers.docTypes[2].name = u"Диплом\x01бакалавра"_qs;
        if (nameField == School) {
            classifiers.schools.append({8, 8, QDate(1998, 9, 1), u"Институт\x01Юга"_qs});
            classifiers.rebuildIndexes();
        }
        QTemporaryDir registerDir;
        RegisterState state;
        state.fileName = registerDir.filePath(u"uni.diplom"_qs);
        // The first record is good and the second one bad, which is why the reasons say record 2.
        // It also lets the export get some way before it fails, the case in which a half-written
        // file could replace the earlier one.
        state.records = {exportFixture().first(), record};
        const QString earlier = registerDir.filePath(u"Export_uni.xml"_qs);
        const QByteArray earlierBytes = "<diploms>\r\n</diploms>\r\n";
        writeBytes(earlier, earlierBytes);
        if (readOnlyFolder) {
            QFile::setPermissions(registerDir.path(), QFile::ReadOwner | QFile::ExeOwner);
            // Permissions do not bind every process, an administrator's for one. If a file can
            // still be created here, the export would succeed and the row would prove nothing.
            QFile probe(registerDir.filePath(u"probe"_qs));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                // QSKIP leaves the function at once, so write permission has to come back first;
                // otherwise the temporary folder could not delete its contents.
                QFile::setPermissions(registerDir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this process may write into read-only folders");
            }
        }
        ScriptedOperator op;

        const QString path = exportRegister(state, classifiers, op);

        // Restored before the first check for the same reason: a check that fails returns from the
        // test straight away.
        QFile::setPermissions(registerDir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(path.isEmpty());
        QCOMPARE(op.messages.size(), 1);
        // The message has exactly two parts, a fixed heading and one reason, parted by a line feed
        // and a carriage return in that order.
        const QStringList lines = op.messages.first().split(u"\n\r"_qs);
        QCOMPARE(lines.first(), u"Ошибка!! Экспорт не выполнен"_qs);
        QVERIFY2(lines.size() == 2 && lines.at(1).contains(reason),
                 qPrintable(op.messages.first()));
        // The old export must survive with its bytes unchanged, and the folder must show no second
        // file beside it.
        QCOMPARE(readBytes(earlier), earlierBytes);
        QCOMPARE(QDir(registerDir.path()).entryList(QDir::Files).size(), 1);
    }

    void readBackKeepsEveryFieldButThoseLookedUpByName()
    {
        RegisterState state;
        state.fileName = m_dir.filePath(u"back.diplom"_qs);
        state.records = exportFixture();
        const QString path = exportToXml(state, m_classifiers);
        QVERIFY(!path.isEmpty());
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // The personal numbers "-", empty and blank all come back as this text. For the empty one
        // it is the export that puts it in: the reader leaves an empty Pasp empty, as
        // readingLooksOnlyAtWhatItNeeds shows.
        const QString notGiven = personalNumberNotGivenText();
        const QList<QByteArray> expected{
            recordLine({u"12\"A&B<1>"_qs, u"0"_qs, u"1"_qs, u"Иванов & Сын <мл>"_qs, u"Пётр"_qs,
                        u"Ильич"_qs, u"2004"_qs, u"2009"_qs, u"30.06.2009"_qs, u"АБ"_qs,
                        u"1234567"_qs, notGiven, u"Экономика"_qs, u"Финансы"_qs, u"Экономист"_qs,
                        u"1"_qs}),
            recordLine({u"13"_qs, u"1"_qs, u"-1"_qs, u"Петрова"_qs, u"Анна"_qs, u""_qs, u"2005"_qs,
                        u"2010"_qs, u"01.07.2010"_qs, u"ВС"_qs, u"7654321"_qs, notGiven,
                        u"Право"_qs, u""_qs, u"Юрист"_qs, u"-1"_qs}),
            // Repeated names come back as their first position and id.
            recordLine({u"14"_qs, u"0"_qs, u"1"_qs, u"Сидоров"_qs, u"Олег"_qs, u"Олегович"_qs,
                        u"2003"_qs, u"2008"_qs, u"28.06.2008"_qs, u"ВС"_qs, u"1111111"_qs, notGiven,
                        u"Экономика"_qs, u"-"_qs, u"Экономист"_qs, u"5"_qs}),
            recordLine({u"15"_qs, u"-1"_qs, u"-1"_qs, u"Кузнецов"_qs, u"Иван"_qs, u"Иванович"_qs,
                        u"2002"_qs, u"2007"_qs, u"29.06.2007"_qs, u"ГА"_qs, u"2222222"_qs,
                        u"4220778A034PB2"_qs, u"Право"_qs, u"Гражданское право"_qs, u"Юрист"_qs,
                        u"-1"_qs}),
        };
        QCOMPARE(read.lines, expected);
        // A type position without a name is exported as its digits, so 17 comes back as an unknown
        // name "17" and is stored as -1. Warnings follow the order of the documents and, within
        // one, level before type. The unknown institutions of the second and fourth document
        // become -1 without a warning.
        QCOMPARE(op.messages, (QStringList{Classifiers::unknownDocTypeMessage(u"17"_qs),
                                           Classifiers::unknownLevelMessage(QString()),
                                           Classifiers::unknownDocTypeMessage(u"-1"_qs)}));
    }

    // The reader of the export's own layout reads plain texts sixteen bytes at a time and
    // leaves a document with anything else in it (a reference, '>', a tab in RegNum, a text
    // longer than it looks ahead) to the byte-by-byte reading: either way every text comes back
    // as it was exported, at every length and place.
    void exportReadsBackTextByText_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::newRow("plain") << u"y"_qs;
        QTest::newRow("ampersand") << u"&"_qs;
        QTest::newRow("less than") << u"<"_qs;
        QTest::newRow("greater than") << u">"_qs;
        QTest::newRow("quote") << u"\""_qs;
        QTest::newRow("tab") << u"\t"_qs;
        QTest::newRow("apostrophe") << u"'"_qs;
        QTest::newRow("Cyrillic") << u"Ж"_qs;
    }
    void exportReadsBackTextByText()
    {
        QFETCH(QString, sign);
        QList<QByteArray> records;
        // The lengths sit on both sides of one and two chunks of sixteen, and the last two are
        // long enough to test the limit of the look-ahead. With the sign at the start, in the
        // middle and at the end, the file gets 27 documents of this kind, each followed by a plain
        // one.
        for (const int length : {1, 2, 15, 16, 17, 31, 33, 4090, 5000})
            for (const int place : {0, length / 2, length - 1}) {
                QString text(length, u'x');
                text[place] = sign.at(0);
                // A plain document between two, so that the fast reading starts again after
                // one it left alone.
                records.append(recordLine({text, u"0"_qs, u"1"_qs, text, u"И"_qs, u"О"_qs,
                                           u"2004"_qs, u"2009"_qs, u"30.06.2009"_qs, u"АБ"_qs,
                                           u"1"_qs, u"2"_qs, text, text, text, u"5"_qs}));
                records.append(
                    recordLine({u"77"_qs, u"0"_qs, u"1"_qs, u"Петров"_qs, u"И"_qs, u"О"_qs,
                                u"2004"_qs, u"2009"_qs, u"30.06.2009"_qs, u"АБ"_qs, u"1"_qs,
                                u"2"_qs, u"Право"_qs, u"-"_qs, u"Юрист"_qs, u"7"_qs}));
            }
        RegisterState state;
        state.fileName = m_dir.filePath(u"texts.diplom"_qs);
        state.records = records;
        const QString path = exportToXml(state, m_classifiers);
        QVERIFY(!path.isEmpty());
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // Checked before the loop, which indexes the lines that were read by the positions of the
        // records that were written.
        QCOMPARE(read.lines.size(), records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            const RecordFields original = splitRecord(records.at(i));
            const RecordFields back = splitRecord(read.lines.at(i));
            // Level, type and institution travel as names and may return as another entry of the
            // same name, as institution 7 returns as 5 in the test above. The personal number may
            // be replaced by the export, so it is left out too.
            for (int k = 0; k < FieldCount; ++k)
                if (isStoredAsText(k) && k != PersonalNumber)
                    QVERIFY2(back[k] == original[k],
                             qPrintable(QString::number(i) + u' ' + QString::number(k)));
        }
    }

    void unknownNamesWarnOncePerDocument()
    {
        // The first document repeats Level and DocType with other unknown names. Only the first
        // element of a name counts, so the repeats must not warn.
        const QString path =
            writeXml(u"unknown.xml"_qs,
                     utf8File("<diploms>" +
                              xmlDocument("1", "магистр", "высшее/специалист", "F",
                                          "<Level>аспирант</Level><DocType>справка</DocType>") +
                              xmlDocument("2", "магистр", "Диплом специалиста") + "</diploms>"));
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // The second document warns about the same level again: warnings are kept apart by
        // document, not gathered by name. Its type is known and adds none, which makes three in
        // all.
        QCOMPARE(op.messages,
                 (QStringList{Classifiers::unknownLevelMessage(u"магистр"_qs),
                              Classifiers::unknownDocTypeMessage(u"высшее/специалист"_qs),
                              Classifiers::unknownLevelMessage(u"магистр"_qs)}));
        QCOMPARE(read.lines.size(), 2);
        QCOMPARE(splitRecord(read.lines.at(0))[Level], "-1");
        QCOMPARE(splitRecord(read.lines.at(0))[DocType], "-1");
        QCOMPARE(splitRecord(read.lines.at(1))[Level], "-1");
        QCOMPARE(splitRecord(read.lines.at(1))[DocType], "0");
    }

    void readingLooksOnlyAtWhatItNeeds()
    {
        // Any element name for the document, fields in any order, the first of two elements
        // of one name, extra elements and attributes, comments, an empty personal number.
        const QString path = writeXml(
            u"lenient.xml"_qs,
            utf8File("<!-- exchange --><diploms source=\"x\">\n"
                     "  <doc id=\"7\" RegNum=\"R&amp;1\">\n"
                     "    <School>Институт Заречья</School><Kw>K</Kw><Spz>Z</Spz><Spec>S</Spec>\n"
                     "    <Pasp/><Num>12</Num><Ser>AB</Ser><Create>01.07.2010</Create>\n"
                     "    <Note><F>nested</F></Note><F>Первый</F><F>Второй</F>\n"
                     "    <Stop>2010</Stop><Start>2005</Start><O>O</O><I>I</I>\n"
                     "    <DocType>Диплом бакалавра</DocType><Level>высшее/бакалавр</Level>\n"
                     "  </doc>\n"
                     "</diploms>\n"));
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(op.messages.isEmpty());
        // The reference in the attribute is resolved, giving R&1, and the names become position 1
        // for the level, position 1 for the type and id 5 for the institution. The fields come out
        // in the register's order, whatever their order in the file.
        QCOMPARE(read.lines, QList<QByteArray>{recordLine(
                                 {u"R&1"_qs, u"1"_qs, u"1"_qs, u"Первый"_qs, u"I"_qs, u"O"_qs,
                                  u"2005"_qs, u"2010"_qs, u"01.07.2010"_qs, u"AB"_qs, u"12"_qs,
                                  u""_qs, u"S"_qs, u"Z"_qs, u"K"_qs, u"5"_qs})});
    }

    void faultyFileOpensNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        const QByteArray doc = xmlDocument("1", "высшее/специалист", "Диплом специалиста");
        QTest::newRow("empty file") << QByteArray() << u"нет элемента diploms"_qs;
        QTest::newRow("tags that do not match")
            << utf8File("<diploms>\n" + doc + "\n<diplom RegNum=\"2\"><Level>x</Lvl>\n</diploms>")
            << u"строка 4, столбец 33: нарушена разметка XML"_qs;
        QTest::newRow("file cut short")
            << utf8File("<diploms>\n" + doc + "\n<diplom RegNum=\"2\">") << u"файл обрывается"_qs;
        // XML itself declares just five entities, and nbsp is not among them. The document also
        // has an unknown level and type ahead of the fault, and the test still expects no warning:
        // a file that is not opened must not send any.
        QTest::newRow("entity nobody declared")
            << utf8File("<diploms>\n" + xmlDocument("1", "x", "y", "&nbsp;") + "\n</diploms>")
            << u"строка 3, столбец"_qs;
        QTest::newRow("another document element")
            << utf8File("<registry>\n" + doc + "\n</registry>")
            << u"корневой элемент должен называться diploms, а не registry"_qs;
        QByteArray noPasp = doc;
        noPasp.replace("<Pasp>-</Pasp>", "");
        QTest::newRow("document without Pasp")
            << utf8File("<diploms>\n" + doc + "\n\n" + noPasp + "\n</diploms>")
            << u"у документа 2 (строка 5) нет элемента Pasp"_qs;
        // Two things are missing at once, and one message has to name both, the attribute ahead of
        // the element.
        QByteArray noRegNum = doc;
        noRegNum.replace(" RegNum=\"1\"", " Reg=\"1\"");
        noRegNum.replace("<School>Институт Заречья</School>", "");
        QTest::newRow("document without RegNum and School")
            << utf8File("<diploms>\n" + noRegNum + "\n</diploms>")
            << u"у документа 1 (строка 3) нет атрибута RegNum, элемента School"_qs;
    }
    void faultyFileOpensNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        const QString path = writeXml(u"faulty.xml"_qs, content);
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        // The reader hands the fault back with the path in it and does not show it itself; telling
        // the operator is left to the caller.
        QVERIFY2(read.error.startsWith(u"Ошибка в файле \""_qs + path + u'"'),
                 qPrintable(read.error));
        QVERIFY2(read.error.contains(fault), qPrintable(read.error));
        QVERIFY(read.lines.isEmpty());
        QVERIFY(op.messages.isEmpty());
    }

    void documentTypeDeclarationRefused_data()
    {
        QTest::addColumn<QByteArray>("prolog");
        QTest::addColumn<QByteArray>("f");
        // From b to i each entity repeats the one before ten times, so the single reference in the
        // document would unfold into a hundred million copies of a. The refusal has to come before
        // any of that is built.
        QTest::newRow("billion laughs")
            << QByteArray("<!DOCTYPE diploms [\n"
                          "<!ENTITY a \"hahahahahahahahahaha\">\n"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                          "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
                          "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
                          "]>\n")
            << QByteArray("&i;");
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE diploms [<!ENTITY secret SYSTEM \"secret.txt\">]>\n")
            << QByteArray("&secret;");
        // This document uses no entity at all: the declaration alone is enough for the file to be
        // refused.
        QTest::newRow("external declarations")
            << QByteArray("<!DOCTYPE diploms SYSTEM \"secret.txt\">\n") << QByteArray("F");
    }
    void documentTypeDeclarationRefused()
    {
        QFETCH(QByteArray, prolog);
        QFETCH(QByteArray, f);
        // The file that the declarations point to does exist, next to the exchange file and in the
        // current folder. A refusal can therefore not be mistaken for a failed attempt to load it.
        writeBytes(m_dir.filePath(u"secret.txt"_qs), "SECRET");
        const QString path =
            writeXml(u"doctype.xml"_qs,
                     utf8File(prolog + "<diploms>" +
                              xmlDocument("1", "высшее/специалист", "Диплом специалиста", f) +
                              "</diploms>"));
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        QVERIFY2(read.error.contains(u"DOCTYPE"_qs), qPrintable(read.error));
        QVERIFY(read.lines.isEmpty());
        QVERIFY(op.messages.isEmpty());
    }

    void declaredEncodingIsHonoured_data()
    {
        QTest::addColumn<QByteArray>("encoding"); // empty: no declaration, so UTF-8
        QTest::newRow("UTF-8") << QByteArray("UTF-8");
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R");
        QTest::newRow("windows-1251") << QByteArray("windows-1251");
        QTest::newRow("no declaration") << QByteArray();
    }
    void declaredEncodingIsHonoured()
    {
        QFETCH(QByteArray, encoding);
        // The literals are turned into text first and encoded afterwards, so the bytes of the file
        // really match the encoding that its first line declares.
        const QString body = QString::fromUtf8(
            "<diploms>" + xmlDocument("Б-5", "высшее/бакалавр", "Диплом бакалавра", "Щукин-Ёлкин") +
            "</diploms>");
        QStringEncoder encoder(encoding.isEmpty() ? "UTF-8" : encoding.constData());
        // Which encodings the encoder knows beyond the Unicode ones depends on how Qt was built;
        // without this check a missing one would look like a fault of the reader.
        QVERIFY(encoder.isValid());
        const QByteArray declaration =
            encoding.isEmpty() ? QByteArray()
                               : "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
        const QString path =
            writeXml(u"encoded.xml"_qs, declaration + QByteArray(encoder.encode(body)));
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(op.messages.isEmpty());
        QCOMPARE(read.lines.size(), 1);
        const RecordFields fields = splitRecord(read.lines.first());
        // Whatever encoding the file came in, the record holds Windows-1251 bytes. The letter Ё
        // lies apart from the rest of the alphabet in that encoding, so it would expose a
        // conversion by a plain offset.
        QCOMPARE(fields[RegNum], cp1251::encode(u"Б-5"));
        QCOMPARE(fields[Surname], cp1251::encode(u"Щукин-Ёлкин"));
        QCOMPARE(fields[Level], "1");
        QCOMPARE(fields[School], "5");
    }

    void textsARecordCannotHoldOpenNothing()
    {
        // Three documents, the second without fault. The first has a letter that Windows-1251
        // lacks; the third has such a sign in RegNum and a line break in F.
        const QString path = writeXml(
            u"unstorable.xml"_qs,
            utf8File("<diploms>\n" +
                     xmlDocument("1", "высшее/специалист", "Диплом специалиста", "Łukasz") + "\n" +
                     xmlDocument("2", "высшее/специалист", "Диплом специалиста") + "\n" +
                     xmlDocument("中", "высшее/специалист", "Диплом специалиста", "Две\nстроки",
                                 "<Spec>ignored, the first Spec counts</Spec>") +
                     "\n</diploms>"));
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        // The whole message is compared: it lists all the faulty documents at once, not just the
        // first, with their fields in order. Document 3 is given the line where it starts, 5,
        // although its text runs on to the next line.
        QCOMPARE(read.error,
                 u"Файл \""_qs + path +
                     u"\" не открыт: тексты документов содержат символы, которые нельзя "
                     "сохранить в кодировке Windows-1251, символ с кодом 15 или перевод строки:"
                     "\n\rдокумент 1 (строка 3): F\n\rдокумент 3 (строка 5): RegNum, F"_qs);
        QVERIFY(read.lines.isEmpty());
        QVERIFY(op.messages.isEmpty());
    }

    void rootWithoutDocumentsIsAnEmptyRegister_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty element") << QByteArray("<diploms/>");
        QTest::newRow("blank lines only")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"
                          "</diploms>\r\n");
    }
    void rootWithoutDocumentsIsAnEmptyRegister()
    {
        QFETCH(QByteArray, content);
        const QString path = writeXml(u"empty.xml"_qs, content);
        ScriptedOperator op;

        const ReadXmlResult read = readExchangeFile(path, m_classifiers, op);

        // No lines and no error is a valid result, so a caller has to tell failure by the error
        // text, never by the absence of lines.
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(read.lines.isEmpty());
    }

    void openCommandLeavesTheClosedStateOnAFaultyFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("records");
        QTest::newRow("well-formed")
            << utf8File("<diploms>" + xmlDocument("1", "высшее/специалист", "Диплом специалиста") +
                        "</diploms>")
            << true << 1;
        QTest::newRow("no documents") << QByteArray("<diploms></diploms>") << true << 0;
        QTest::newRow("cut short")
            << utf8File("<diploms>" + xmlDocument("1", "высшее/специалист", "Диплом специалиста"))
            << false << 0;
    }
    void openCommandLeavesTheClosedStateOnAFaultyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, opened);
        QFETCH(int, records);
        // The extension is in capitals on purpose: the command must still take the file for an
        // exchange file.
        const QString path = writeXml(u"UNI.XML"_qs, content);
        TempApp app;
        const SettingsLocation location = app.location();
        // The state starts out as an open register with four records and its lists made, so the
        // checks below show what becomes of earlier content.
        RegisterState state;
        state.fileName = m_dir.filePath(u"before.diplom"_qs);
        state.records = exportFixture();
        state.listsCreated = true;
        ScriptedOperator op;
        NullProgress progress;
        CliView view;
        RegisterCommands commands(state, m_classifiers, location, op, progress, view);

        QCOMPARE(commands.openPath(path), opened);

        // A file that fails to open does not bring the earlier register back: the state ends
        // closed, with no records and no lists. On success it holds what the file gave, which may
        // be zero records and still counts as open.
        QCOMPARE(state.isOpen(), opened);
        QCOMPARE(state.listsCreated, opened);
        QCOMPARE(state.records.size(), records);
        // Here the reader's error does reach the operator, as one message sent by the command,
        // while a successful opening says nothing.
        QCOMPARE(op.messages.size(), opened ? 0 : 1);
        if (!opened)
            QVERIFY(op.messages.first().contains(u"файл обрывается"_qs));
    }
};

QTEST_GUILESS_MAIN(XmlExchangeTest)
#include "tst_xml_exchange.moc"
