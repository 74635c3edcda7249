// The table readers on files LibreOffice made (tests/data/table, see make_fixtures.sh), on files
// this program writes, and on damaged and hostile files: every bad one is refused with a
// message naming the file and, where it has them, the sheet, row and column.
#include "support/Fixtures.h"
#include "support/TableFiles.h"
#include "table/CsvReader.h"
#include "table/TableReader.h"
#include "table/TableWriter.h"
#include "table/ZipArchive.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace veritan;
using namespace veritan::test;

namespace {

QString fixture(const QString& name)
{
    return testDataPath(QStringLiteral("table/") + name);
}

// The rows of a table, each "N| K:text| K:text...".
QStringList rowTexts(const Table& table)
{
    QStringList out;
    for (const TableRow& row : table.rows)
        out.append(QString::number(row.number) + u'|' + cellTexts(row).join(u'|'));
    return out;
}

// A sheet for the writers: texts and dates given per cell, "D:" marking a date.
class GivenSheet final : public SheetSource
{
public:
    GivenSheet(QStringList headings, QList<QStringList> rows)
        : m_headings(std::move(headings)), m_rows(std::move(rows))
    {
    }
    QStringList headings() const override { return m_headings; }
    qsizetype rowCount() const override { return m_rows.size(); }
    void cells(qsizetype row, std::vector<OutCell>& out) override
    {
        const QStringList& texts = m_rows.at(row);
        out.assign(size_t(texts.size()), OutCell{});
        m_bytes.assign(size_t(texts.size()), QByteArray());
        for (qsizetype c = 0; c < texts.size(); ++c) {
            if (texts.at(c).startsWith(u"D:")) {
                out[size_t(c)].date = QDate::fromString(texts.at(c).mid(2), u"dd.MM.yyyy"_qs);
            } else {
                m_bytes[size_t(c)] = texts.at(c).toUtf8();
                out[size_t(c)].utf8 = m_bytes[size_t(c)];
            }
        }
    }

private:
    QStringList m_headings;
    QList<QStringList> m_rows;
    std::vector<QByteArray> m_bytes;
};

} // namespace

class TableReadersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The same dean's list saved by LibreOffice in three kinds reads alike: the title row above
    // the headings, the headings, dates as dates, a number kept as text with its leading zero,
    // years as numbers.
    void deanListFromLibreOffice_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("mergedKnown");
        QTest::newRow("xlsx") << u"dean_list.xlsx"_qs << true;
        QTest::newRow("ods") << u"dean_list.ods"_qs << true;
        QTest::newRow("xls") << u"dean_list.xls"_qs << false; // FreeXL does not tell merged cells
    }
    void deanListFromLibreOffice()
    {
        QFETCH(QString, file);
        QFETCH(bool, mergedKnown);
        const Table table = readTable(fixture(file));
        QVERIFY2(table.ok(), qPrintable(table.error));
        QCOMPARE(table.sheet, u"Выпуск 2024"_qs);
        const QStringList rows = rowTexts(table);
        QCOMPARE(rows.size(), 6); // the empty second row is left out
        QCOMPARE(rows.at(0), u"1|T:Список выпускников экономического факультета, 2024"_qs);
        QCOMPARE(rows.at(1), u"3|T:№ п/п|T:ФАМИЛИЯ|T:имя|T:Отчество|T:Дата выдачи|T:Серия|T:Номер|"
                             "T:Рег. номер|T:Специальность|T:Специализация|T:Квалификация|"
                             "T:Год поступления|T:Год окончания"_qs);
        QCOMPARE(rows.at(2),
                 u"4|N:1|T:Андреева|T:Мария|T:Павловна|D:28.06.2024|T:ЭК|T:0123456|"
                 "T:24-001|T:Экономика|T:Финансы и кредит|T:Экономист|N:2020|N:2024"_qs);
        QCOMPARE(rows.at(5).section(u'|', 0, 7),
                 u"7|N:4|T:Гусев|T:Денис|T:Олегович|D:28.06.2024|T:ЭК|T:12"_qs);
        if (mergedKnown)
            QCOMPARE(table.mergedRanges, QStringList{u"A1:F1"_qs});
    }

    // A total row's formula keeps its value; the empty row among the records is left out and
    // the numbers of the rows after it stay those of the sheet.
    void totalRowAndGap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"with_gaps.xlsx"_qs;
        QTest::newRow("ods") << u"with_gaps.ods"_qs;
    }
    void totalRowAndGap()
    {
        QFETCH(QString, file);
        const Table table = readTable(fixture(file));
        QVERIFY2(table.ok(), qPrintable(table.error));
        const QStringList rows = rowTexts(table);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(3).left(9), u"5|T:7003|"_qs);
        QCOMPARE(rows.at(4), u"6|T:Итого:|E:|E:|N:3"_qs);
    }

    // The CSV of the student information system: Windows-1251, semicolons, a quoted field with
    // a separator and doubled quotes; its format is recognised and said.
    void studentSystemCsv()
    {
        const Table table = readTable(fixture(u"sis_export.csv"_qs));
        QVERIFY2(table.ok(), qPrintable(table.error));
        QCOMPARE(table.format, u"CSV, разделитель «;», кодировка Windows-1251"_qs);
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows.at(1).cell(9).text, u"Машины и аппараты; \"пищевые\""_qs);
        QCOMPARE(table.rows.at(2).cell(15).kind, TableCell::Kind::Empty);
    }

    // Separator and encoding of a CSV text, and its fields.
    void csvFormats_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("rows");
        const QByteArray utf8 = u"Фамилия,Имя\r\nЖуков,Пётр\r\n"_qs.toUtf8();
        QTest::newRow("comma, UTF-8")
            << utf8 << u"CSV, разделитель «,», кодировка UTF-8"_qs
            << QStringList{u"1|T:Фамилия|T:Имя"_qs, u"2|T:Жуков|T:Пётр"_qs};
        QTest::newRow("mark, tab, LF")
            << QByteArray("\xEF\xBB\xBF") + u"Фамилия\tИмя\nЖуков\tПётр"_qs.toUtf8()
            << u"CSV, разделитель табуляция, кодировка UTF-8 с меткой порядка байтов"_qs
            << QStringList{u"1|T:Фамилия|T:Имя"_qs, u"2|T:Жуков|T:Пётр"_qs};
        QTest::newRow("semicolon, 1251, lone CR")
            << QByteArray("\xD4;\xC8\r\xC6;\"a;\"\"b\"\"\"")
            << u"CSV, разделитель «;», кодировка Windows-1251"_qs
            << QStringList{u"1|T:Ф|T:И"_qs, u"2|T:Ж|T:a;\"b\""_qs};
        QTest::newRow("line break in quotes, empty rows left out")
            << QByteArray("a;b\r\n\r\n\"x\r\ny\";z\r\n;\r\n")
            << u"CSV, разделитель «;», кодировка UTF-8"_qs
            << QStringList{u"1|T:a|T:b"_qs, u"3|T:x\r\ny|T:z"_qs};
        QTest::newRow("a field opening with U+FEFF keeps it")
            << QByteArray("a\tb\r\n\t\xEF\xBB\xBF\xEF\xBB\xBF")
            << u"CSV, разделитель табуляция, кодировка UTF-8"_qs
            << QStringList{u"1|T:a|T:b"_qs, u"2|E:|T:\uFEFF\uFEFF"_qs};
        QTest::newRow("quoted empty field is a text")
            << QByteArray("a;\"\";c") << u"CSV, разделитель «;», кодировка UTF-8"_qs
            << QStringList{u"1|T:a|T:|T:c"_qs};
    }
    void csvFormats()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, format);
        QFETCH(QStringList, rows);
        const Table table = parseCsv(data, u"t.csv"_qs);
        QVERIFY2(table.ok(), qPrintable(table.error));
        QCOMPARE(table.format, format);
        QCOMPARE(rowTexts(table), rows);
    }

    // What this program writes reads back alike in every kind: texts with a leading zero,
    // separators, quotes and line breaks, a character Windows-1251 lacks, dates, empty cells.
    void writtenTablesReadBack_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("xlsx") << u"xlsx"_qs;
        QTest::newRow("ods") << u"ods"_qs;
        QTest::newRow("csv") << u"csv"_qs;
    }
    void writtenTablesReadBack()
    {
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t."_qs + extension);
        GivenSheet sheet(
            {u"Номер"_qs, u"Дата"_qs, u"Текст"_qs, u"Пусто"_qs, u"Ещё"_qs},
            {{u"0012345"_qs, u"D:28.06.2024"_qs, u"a;b \"c\"\r\nd"_qs, QString(), u"Ğ & <x>"_qs},
             {u"007"_qs, u"-"_qs, u"  два  пробела"_qs, QString(), u"\uFEFF1.5"_qs}});
        const QString error = writeTable(path, u"Лист"_qs, sheet, OutputMode());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const Table table = readTable(path);
        QVERIFY2(table.ok(), qPrintable(table.error));
        // A CSV has no dates of its own: the date comes back as its text. An OpenDocument cell
        // holds paragraphs: a line break comes back as a line feed.
        const QString date = extension == u"csv" ? u"T:28.06.2024"_qs : u"D:28.06.2024"_qs;
        const QString lines = extension == u"ods" ? u"a;b \"c\"\nd"_qs : u"a;b \"c\"\r\nd"_qs;
        QCOMPARE(rowTexts(table),
                 (QStringList{u"1|T:Номер|T:Дата|T:Текст|T:Пусто|T:Ещё"_qs,
                              u"2|T:0012345|"_qs + date + u"|T:"_qs + lines + u"|E:|T:Ğ & <x>"_qs,
                              u"3|T:007|T:-|T:  два  пробела|E:|T:\uFEFF1.5"_qs}));
    }

    // Damaged and hostile files: a message that names the file (and sheet, row, column where
    // known) and what is wrong; no rows.
    void badTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // written as the file, unless empty
        QTest::addColumn<QStringList>("expected");
        const QByteArray xlsx = readBytes(fixture(u"dean_list.xlsx"_qs));
        QTest::newRow("xlsx cut short")
            << u"cut.xlsx"_qs << xlsx.left(xlsx.size() / 2)
            << QStringList{u"cut.xlsx"_qs, u"не является архивом zip или архив повреждён"_qs};
        QTest::newRow("text named xlsx") << u"text.xlsx"_qs << QByteArray("Фамилия;Имя")
                                         << QStringList{u"text.xlsx"_qs, u"архивом zip"_qs};
        QByteArray garbled = xlsx;
        // The packed bytes of the sheet garbled: its inflating or its checksum fails.
        const qsizetype sheetAt = garbled.indexOf("xl/worksheets/sheet1.xml") + 24;
        for (qsizetype i = sheetAt + 20; i < sheetAt + 120; ++i)
            garbled[i] = char(garbled[i] ^ 0x5A);
        QTest::newRow("xlsx garbled inside")
            << u"garbled.xlsx"_qs << garbled << QStringList{u"garbled.xlsx"_qs, u"повреждена"_qs};
        QTest::newRow("ods that is a zip without content")
            << u"empty.ods"_qs << QByteArray() << QStringList{u"empty.ods"_qs, u"content.xml"_qs};
        QTest::newRow("xls of random bytes")
            << u"random.xls"_qs << QByteArray(4096, '\x7F')
            << QStringList{u"random.xls"_qs, u"не является книгой Excel 97-2003"_qs};
        QTest::newRow("csv quote never closed")
            << u"open.csv"_qs << QByteArray("a;b\r\nc;\"d\r\ne;f\r\n")
            << QStringList{u"open.csv"_qs, u"строка 2"_qs, u"столбец B"_qs, u"не закрыта"_qs};
        QTest::newRow("csv text after a closing quote")
            << u"after.csv"_qs << QByteArray("a;\"b\"c;d")
            << QStringList{u"after.csv"_qs, u"строка 1"_qs, u"столбец B"_qs,
                           u"после закрывающей кавычки"_qs};
        QTest::newRow("unknown kind")
            << u"list.txt"_qs << QByteArray("a;b")
            << QStringList{u"list.txt"_qs, u".xlsx, .ods, .xls и .csv"_qs};
        QTest::newRow("missing") << u"absent.csv"_qs << QByteArray()
                                 << QStringList{u"absent.csv"_qs, u"файл не найден"_qs};
    }
    void badTables()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (!bytes.isEmpty())
            writeBytes(path, bytes);
        else if (name.endsWith(u".ods"))
            QVERIFY(writeZip(path,
                             {{u"mimetype"_qs, "application/vnd.oasis.opendocument.spreadsheet"}}));
        const Table table = readTable(path);
        QVERIFY(!table.ok());
        QVERIFY(table.rows.isEmpty());
        for (const QString& part : expected)
            QVERIFY2(table.error.contains(part), qPrintable(table.error + u" lacks "_qs + part));
    }

    // A FIFO under a table's name is refused at once instead of blocking the reading.
    void fifoRefused_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"pipe.csv", "pipe.xlsx", "pipe.ods", "pipe.xls"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void fifoRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const Table table = readTable(path);
        QVERIFY(table.error.contains(u"канал (FIFO)"_qs));
    }

    // An entry unpacks no further than its bound, whatever its header claims.
    void entryBounded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bomb.zip"_qs);
        QVERIFY(writeZip(path, {{u"big"_qs, QByteArray(1 << 20, '\0')}}));
        ZipArchive zip;
        QCOMPARE(zip.open(path), QString());
        QByteArray out;
        QVERIFY(zip.read(u"big"_qs, out, 1 << 20).isEmpty());
        QCOMPARE(out.size(), 1 << 20);
        const QString error = zip.read(u"big"_qs, out, 4096);
        QVERIFY2(error.contains(u"распаковывается больше"_qs), qPrintable(error));
        QVERIFY(out.isEmpty());
        // The same when the header lies about the size: the central record of the entry is made
        // to claim 100 bytes.
        QByteArray bytes = readBytes(path);
        const qsizetype central = bytes.indexOf("PK\x01\x02");
        QVERIFY(central > 0);
        const quint32 small = 100;
        memcpy(bytes.data() + central + 24, &small, 4);
        const qsizetype local = bytes.indexOf("PK\x03\x04");
        memcpy(bytes.data() + local + 22, &small, 4);
        writeBytes(path, bytes);
        ZipArchive lying;
        QCOMPARE(lying.open(path), QString());
        const QString lied = lying.read(u"big"_qs, out, 4096);
        QVERIFY2(!lied.isEmpty(), "the entry was read past its bound");
        QVERIFY(out.isEmpty());
    }

    // Cells of a hand-made workbook: shared and inline strings, escapes of control characters,
    // numbers with and without a date style, a formula without its value, an error value, and
    // cells without references.
    void xlsxCells()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cells.xlsx"_qs);
        const QByteArray data =
            "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" "
            "t=\"inlineStr\"><is><r><t>a</t>"
            "</r><r><t>b</t></r><rPh><t>x</t></rPh></is></c><c r=\"D2\" t=\"str\"><f>A1</f><v>"
            "bel_x0007_l</v></c></row>"
            "<row r=\"3\"><c><v>1750101</v></c><c><v>2.5</v></c><c><f>1+1</f></c><c t=\"e\"><v>"
            "#DIV/0!</v></c><c t=\"b\"><v>1</v></c></row>";
        QVERIFY(writeSimpleXlsx(
            path, data, {},
            "<si><t>first</t></si><si><t xml:space=\"preserve\"> second </t></si>"));
        const Table table = readTable(path);
        QVERIFY2(table.ok(), qPrintable(table.error));
        QCOMPARE(rowTexts(table),
                 (QStringList{u"2|E:|T: second |T:ab|T:bel\u0007l"_qs,
                              u"3|N:1750101|N:2.5|F:формула без вычисленного значения (книга "
                              "сохранена без пересчёта)|F:ошибка формулы #DIV/0!|T:ИСТИНА"_qs}));
    }

    // The rows read straight from their bytes and the rows QXmlStreamReader reads (the same
    // sheet with a namespace prefix, which the scanner leaves to it) are the same: references,
    // line ends, inline and shared strings, formulas, values of every kind, empty and
    // self-closed rows, and a comment that sends one piece to the general reader.
    void scannedAndParsedAlike_data()
    {
        QTest::addColumn<QByteArray>("rows"); // with P: where the prefix goes
        QTest::newRow("texts and references") << QByteArray(
            "<P:row r=\"1\"><P:c r=\"A1\" t=\"inlineStr\"><P:is><P:t>a &amp; b &lt;c&gt; "
            "&#1046;&#x416; &quot;q&apos;</P:t></P:is></P:c><P:c r=\"B1\" t=\"inlineStr\">"
            "<P:is><P:t xml:space=\"preserve\"> line\r\nend\rx </P:t></P:is></P:c>"
            "<P:c r=\"C1\" t=\"s\"><P:v>0</P:v></P:c><P:c r=\"D1\" t=\"inlineStr\"><P:is>"
            "<P:t>\xD0\x96_x0007_</P:t></P:is></P:c></P:row>");
        QTest::newRow("values of every kind") << QByteArray(
            "<P:row r=\"2\" spans=\"1:6\"><P:c r=\"A2\"><P:v>1750101</P:v></P:c>"
            "<P:c r=\"B2\" s=\"1\"><P:v>44012</P:v></P:c><P:c r=\"C2\"><P:f>1+1</P:f></P:c>"
            "<P:c r=\"D2\" t=\"e\"><P:v>#N/A</P:v></P:c><P:c r=\"E2\" t=\"b\"><P:v>0</P:v>"
            "</P:c><P:c r=\"F2\" t=\"str\"><P:f t=\"shared\" si=\"0\"/><P:v>x</P:v></P:c>"
            "<P:c r=\"H2\" s=\"1\"/></P:row><P:row r=\"3\"/><P:row r=\"5\">\n <P:c><P:v>2.5</P:v>"
            "</P:c>\n <P:c><P:v>1E3</P:v></P:c></P:row>");
        QByteArray many;
        for (int r = 1; r <= 40000; ++r)
            many +=
                "<P:row r=\"" + QByteArray::number(r) + "\"><P:c r=\"A" + QByteArray::number(r) +
                "\" t=\"inlineStr\"><P:is><P:t>\xD0\x98\xD0\xBC\xD1\x8F " + QByteArray::number(r) +
                "</P:t></P:is></P:c>" + (r == 30000 ? "<!-- note -->" : "") + "</P:row>";
        QTest::newRow("pieces, one with a comment") << many;
    }
    void scannedAndParsedAlike()
    {
        QFETCH(QByteArray, rows);
        QTemporaryDir dir;
        const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const QList<std::pair<QString, QByteArray>> common{
            {u"xl/workbook.xml"_qs, "<workbook xmlns=\"" + ns +
                                        "\" xmlns:r=\"http://schemas.openxmlformats.org/"
                                        "officeDocument/2006/relationships\"><sheets><sheet "
                                        "name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
            {u"xl/_rels/workbook.xml.rels"_qs,
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
            {u"xl/styles.xml"_qs, "<styleSheet xmlns=\"" + ns +
                                      "\"><cellXfs><xf numFmtId=\"0\"/>"
                                      "<xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
            {u"xl/sharedStrings.xml"_qs, "<sst xmlns=\"" + ns + "\"><si><t>shared</t></si></sst>"},
        };
        auto sheetWith = [&](const QByteArray& prefix) -> QByteArray {
            const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ":";
            QByteArray body = rows;
            body.replace("P:", p);
            const QByteArray decl = prefix.isEmpty()
                                        ? QByteArray("xmlns=\"" + ns + "\"")
                                        : QByteArray("xmlns:" + prefix + "=\"" + ns + "\"");
            return "<?xml version=\"1.0\"?>\r\n<" + p + "worksheet " + decl + "><" + p +
                   "sheetData>" + body + "</" + p + "sheetData></" + p + "worksheet>";
        };
        QStringList seen[2];
        for (int k = 0; k < 2; ++k) {
            const QString path = dir.filePath(QString::number(k) + u".xlsx"_qs);
            auto entries = common;
            entries.append({u"xl/worksheets/sheet1.xml"_qs, sheetWith(k ? "x" : "")});
            QVERIFY(writeZip(path, entries));
            const Table table = readTable(path);
            QVERIFY2(table.ok(), qPrintable(table.error));
            seen[k] = rowTexts(table);
        }
        QVERIFY(!seen[0].isEmpty());
        QCOMPARE(seen[0], seen[1]);
    }

    // A sheet filled to its last row is refused once it passes the bound, naming the sheet.
    void fullSheetRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"full.xlsx"_qs);
        QByteArray data;
        data.reserve(1048576 * 40);
        for (int r = 1; r <= 1048576; ++r)
            data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                    "\"><v>1</v></c></row>";
        QVERIFY(writeSimpleXlsx(path, data));
        const Table table = readTable(path);
        QVERIFY(!table.ok());
        QVERIFY2(table.error.contains(u"full.xlsx"_qs) && table.error.contains(u"Лист1"_qs) &&
                     table.error.contains(u"больше 500000"_qs),
                 qPrintable(table.error));
    }

    // A few rows of cells repeated many times are refused before they fill the memory.
    void repeatedCellsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"wide.ods"_qs);
        const QByteArray content =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
            "<office:spreadsheet><table:table table:name=\"Wide\"><table:table-row "
            "table:number-rows-repeated=\"400000\"><table:table-cell "
            "table:number-columns-repeated=\"16000\" office:value-type=\"float\" "
            "office:value=\"1\"/></table:table-row></table:table></office:spreadsheet>"
            "</office:body></office:document-content>";
        QVERIFY(writeZip(path, {{u"content.xml"_qs, content}}));
        const Table table = readTable(path);
        QVERIFY2(table.error.contains(u"wide.ods\", лист \"Wide\", строка 1"_qs) &&
                     table.error.contains(u"ячеек"_qs),
                 qPrintable(table.error));
    }

    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("A") << 0 << u"A"_qs;
        QTest::newRow("Z") << 25 << u"Z"_qs;
        QTest::newRow("AA") << 26 << u"AA"_qs;
        QTest::newRow("AZ") << 51 << u"AZ"_qs;
        QTest::newRow("XFD") << 16383 << u"XFD"_qs;
    }
    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(columnLetter(column), letters);
        QCOMPARE(columnOfReference(QString(letters + u"12"_qs)), column);
    }
};

QTEST_GUILESS_MAIN(TableReadersTest)
#include "tst_table_readers.moc"
