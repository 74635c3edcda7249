// The printout of the list: every visible column with its whole text, wrapped; the captions on
// every page, the register's name and the date on the first, numbered pages; rows taller than a
// page go on over the next; portrait when the columns fit it. Drawn into images and PDF files,
// whose text is read back.
#include "list/ListColumns.h"
#include "app/ui/ListPrinter.h"
#include "app/ui/MainWindow.h"
#include "io/Cp1251.h"
#include "support/Fixtures.h"
#include "support/MainWindowSession.h"
#include "support/PdfText.h"

#include <QHeaderView>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

const QString LongSpeciality =
    u"Программное обеспечение информационных технологий и автоматизированных систем "
    "обработки информации в экономике, управлении и на производстве"_qs;
const QString LongSurname = u"Римского-Корсакова-Мусоргского-Бородина"_qs;

QByteArray longRecord(const QString& regNum, const QString& speciality)
{
    return recordLine({regNum, u"0"_qs, u"0"_qs, LongSurname, u"Анна"_qs, u"Сергеевна"_qs,
                       u"2000"_qs, u"2005"_qs, u"30.06.2005"_qs, u"ВС"_qs, regNum, u"-"_qs,
                       speciality, u"-"_qs, u"Инженер-программист"_qs, u"1"_qs});
}

QString withoutSpaces(QString s)
{
    s.remove(QRegularExpression(u"\\s"_qs));
    return s;
}

ListPrinter printerOf(MainWindowSession& w)
{
    return ListPrinter(w.form->model(), *w.form->list().horizontalHeader(), u"/data/uni.diplom"_qs,
                       QDate(2024, 3, 5));
}

// An A4 page at 150 dots per inch, landscape.
QImage landscapePage()
{
    QImage page(1754, 1240, QImage::Format_RGB32);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    page.fill(Qt::white);
    return page;
}

// Every page drawn onto one image, the cells drawn collected.
QList<ListPrinter::PrintedCell> drawOnImage(const ListPrinter& printer, int* pageCount = nullptr)
{
    QImage page = landscapePage();
    QPainter painter(&page);
    const ListPrinter::Pages pages = printer.layOut(page, page.rect());
    QList<ListPrinter::PrintedCell> cells;
    for (int p = 0; p < pages.count(); ++p) {
        page.fill(Qt::white);
        printer.paintPage(painter, pages, p, &cells);
    }
    if (pageCount)
        *pageCount = pages.count();
    return cells;
}

// The words of text (split at spaces) that the cells of row and column do not hold whole in
// one line.
QStringList brokenWords(const QList<ListPrinter::PrintedCell>& cells, const QString& text,
                        int row, int column)
{
    QStringList printedWords;
    for (const ListPrinter::PrintedCell& cell : cells)
        if (cell.row == row && cell.column == column)
            for (const QString& line : cell.lines)
                printedWords += line.split(u' ', Qt::SkipEmptyParts);
    QStringList broken;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        if (!printedWords.contains(word))
            broken.append(word);
    return broken;
}

// The text of a cell over all its pieces.
QString printedText(const QList<ListPrinter::PrintedCell>& cells, int row, int column)
{
    QString out;
    for (const ListPrinter::PrintedCell& cell : cells)
        if (cell.row == row && cell.column == column)
            out += cell.lines.join(QString());
    return out;
}

} // namespace

class ListPrinterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCellIsLaidOutWhole_data()
    {
        QTest::addColumn<QString>("speciality");
        QTest::addColumn<int>("records");
        QTest::newRow("long words and a long name") << LongSpeciality << 3;
        QTest::newRow("many rows, many pages") << LongSpeciality << 120;
        // Thousands of words: the row is taller than a page and goes on over the next ones.
        QTest::newRow("a cell taller than a page")
            << QStringList(400, LongSpeciality).join(u' ') << 2;
        QTest::newRow("one word wider than the column") << QString(300, u'Ж') + u" конец"_qs << 2;
    }
    void everyCellIsLaidOutWhole()
    {
        QFETCH(QString, speciality);
        QFETCH(int, records);
        MainWindowSession w;
        QList<QByteArray> lines;
        for (int i = 0; i < records; ++i)
            lines.append(longRecord(QString::number(1000 + i), speciality));
        QVERIFY(w.open(lines));
        int pages = 0;
        const QList<ListPrinter::PrintedCell> cells = drawOnImage(printerOf(w), &pages);

        const RegisterModel& model = w.form->model();
        for (int row = 0; row < model.rowCount(); ++row)
            for (int c = 0; c < ListColumnCount; ++c) {
                const QString whole = model.index(row, c).data().toString();
                QCOMPARE(withoutSpaces(printedText(cells, row, c)), withoutSpaces(whole));
            }
        for (const ListPrinter::PrintedCell& cell : cells)
            for (const QString& line : cell.lines)
                QVERIFY2(!line.contains(u'…'), qPrintable(line));
        // The captions head every page, all of them whole.
        for (int p = 0; p < pages; ++p)
            for (int c = 0; c < ListColumnCount; ++c) {
                int found = 0;
                for (const ListPrinter::PrintedCell& cell : cells)
                    if (cell.page == p && cell.row == -1 && cell.column == c) {
                        ++found;
                        QCOMPARE(withoutSpaces(cell.lines.join(QString())),
                                 withoutSpaces(columnCaption(c)));
                    }
                QCOMPARE(found, 1);
            }
        QCOMPARE(pages > 1, records > 3 || speciality.size() > 5000);
        // Within the page: the cells stay inside it and the columns share its width.
        const QRect page = landscapePage().rect();
        for (const ListPrinter::PrintedCell& cell : cells)
            QVERIFY(page.contains(cell.rect));
    }

    // One long cell must not squeeze the short ones: dates, years, numbers, codes and captions
    // stay whole, and only a word wider than a whole column is broken.
    void wordsStayWholeWhereTheyFit_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("tooLong"); // a word wider than any column can be
        // The sample register with three double surnames and long specialities.
        QTest::newRow("long texts") << u"long_texts.diplom"_qs << QString();
        QTest::newRow("a surname of 78 letters")
            << u"long_surname.diplom"_qs << QString(78, u'Щ');
    }
    void wordsStayWholeWhereTheyFit()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, tooLong);
        MainWindowSession w;
        QList<QByteArray> lines;
        for (const QByteArray& line : readBytes(testDataPath(u"print/"_qs + fixture)).split('\n'))
            if (!line.isEmpty() && !line.startsWith('<'))
                lines.append(line.endsWith('\r') ? line.chopped(1) : line);
        QVERIFY(w.open(lines));
        const ListPrinter printer = printerOf(w);

        // Printed as the print command prints: a high-resolution printer writing a PDF file.
        const QString pdf = w.app.path(u"list.pdf"_qs);
        QList<ListPrinter::PrintedCell> cells;
        ListPrinter::Pages pages;
        {
            QPrinter device(QPrinter::HighResolution);
            device.setOutputFormat(QPrinter::PdfFormat);
            device.setOutputFileName(pdf);
            device.setPageOrientation(printer.preferredOrientation(device));
            pages = printer.layOut(device, QRect(0, 0, device.width(), device.height()));
            QVERIFY(printer.print(device, &cells) > 0);
        }
        // Captions, registration numbers, years, dates, series, numbers and personal numbers
        // are never broken; any other word breaks only where it is wider than its column.
        const QList<int> neverBroken{0, 6, 7, 8, 9, 10, 11};
        QPrinter probe(QPrinter::HighResolution);
        const QFontMetricsF metrics(pages.font, &probe);
        const RegisterModel& model = w.form->model();
        for (int c = 0; c < ListColumnCount; ++c) {
            const QStringList caption = brokenWords(cells, columnCaption(c), -1, c);
            QVERIFY2(caption.isEmpty(), qPrintable(caption.join(u' ')));
            int width = 0;
            for (const ListPrinter::PrintedCell& cell : std::as_const(cells))
                if (cell.column == c)
                    width = cell.rect.width() - 2 * pages.pad;
            for (int row = 0; row < model.rowCount(); ++row) {
                for (const QString& word :
                     brokenWords(cells, model.index(row, c).data().toString(), row, c)) {
                    const QString where = columnCaption(c) + u": "_qs + word;
                    QVERIFY2(!neverBroken.contains(c), qPrintable(where));
                    QVERIFY2(metrics.horizontalAdvance(word) > width, qPrintable(where));
                }
            }
        }
        if (!tooLong.isEmpty())
            QVERIFY(!brokenWords(cells, tooLong, 0, 3).isEmpty() ||
                    !brokenWords(cells, tooLong, 1, 3).isEmpty() ||
                    !brokenWords(cells, tooLong, 2, 3).isEmpty());

        // What reaches the paper, read back from the file.
        const QString text = pdfText(pdf);
        for (const QString& whole : {u"29.06.2007"_qs, u"187004"_qs, u"0010"_qs, u"2002"_qs,
                                     u"2007"_qs, u"4270285E014PB1"_qs, u"Рег.номер"_qs,
                                     u"Пост."_qs, u"Оконч."_qs, u"Серия"_qs, u"Номер"_qs,
                                     u"Личн.номер"_qs, u"Специальность"_qs, u"Квалификация"_qs})
            QVERIFY2(text.contains(whole), qPrintable(whole + u"\n"_qs + text));
    }

    void hiddenColumnsAreLeftOutMovedOnesFollowTheScreen()
    {
        MainWindowSession w;
        QVERIFY(w.open({longRecord(u"1"_qs, LongSpeciality)}));
        QHeaderView& header = *w.form->list().horizontalHeader();
        ColumnVisibility visible{};
        visible[3] = visible[12] = visible[9] = true;
        w.form->applyColumnVisibility(visible);
        header.moveSection(header.visualIndex(12), 0);
        const QList<ListPrinter::PrintedCell> cells = drawOnImage(printerOf(w));
        QList<int> captions;
        for (const ListPrinter::PrintedCell& cell : cells)
            if (cell.row == -1)
                captions.append(cell.column);
        QCOMPARE(captions, (QList<int>{12, 3, 9}));
    }

    void orientationFollowsTheWidth_data()
    {
        QTest::addColumn<bool>("allColumns");
        QTest::addColumn<int>("orientation");
        QTest::newRow("three columns fit a portrait page") << false << int(QPageLayout::Portrait);
        QTest::newRow("every column wants landscape") << true << int(QPageLayout::Landscape);
    }
    void orientationFollowsTheWidth()
    {
        QFETCH(bool, allColumns);
        QFETCH(int, orientation);
        MainWindowSession w;
        QVERIFY(w.open({longRecord(u"1"_qs, u"Физика"_qs)}));
        ColumnVisibility visible{};
        visible.fill(allColumns);
        visible[0] = visible[4] = visible[5] = true;
        w.form->applyColumnVisibility(visible);
        QPdfWriter writer(w.app.path(u"probe.pdf"_qs));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QCOMPARE(int(printerOf(w).preferredOrientation(writer)), orientation);
    }

    void pdfCarriesTheWholeTextHeadAndPageNumbers()
    {
        MainWindowSession w;
        QList<QByteArray> lines;
        for (int i = 0; i < 80; ++i)
            lines.append(longRecord(QString::number(1000 + i), LongSpeciality));
        QVERIFY(w.open(lines));
        const QString pdf = w.app.path(u"list.pdf"_qs);
        int pages = 0;
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageOrientation(QPageLayout::Landscape);
            writer.setResolution(300);
            pages = printerOf(w).print(writer);
        }
        QVERIFY(pages > 1);
        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        QVERIFY(text.contains(u"/data/uni.diplom"_qs));
        QVERIFY(text.contains(u"Дата печати: 05.03.2024"_qs));
        QCOMPARE(text.count(u"/data/uni.diplom"_qs), 1);
        for (int p = 1; p <= pages; ++p)
            QVERIFY(text.contains(u"Страница %1 из %2"_qs.arg(p).arg(pages)));
        // The captions on every page, every word of the long texts in the file.
        QCOMPARE(text.count(columnCaption(0)), pages);
        for (const QString& word : LongSpeciality.split(u' '))
            QVERIFY2(text.contains(word.chopped(word.endsWith(u',') ? 1 : 0)), qPrintable(word));
        QVERIFY(!text.contains(u'…'));
    }
};

QTEST_MAIN(ListPrinterTest)
#include "tst_gui_list_printer.moc"
