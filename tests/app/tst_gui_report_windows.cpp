// The reports and the manual inside the program: each kind of report in a window of its own,
// decoded from Windows-1251, read anew and raised when shown again; saved as its own bytes, as
// PDF and (statistics) as a PNG chart, as private as the report; the statistics chart from the
// register's figures; the
// help window with contents from the headings and a search.
#include "app/UserManual.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/QtOperator.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/StatisticsWindow.h"
#include "io/Cp1251.h"
#include "stats/ui/StatisticsChart.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/PdfText.h"
#include "support/ScriptedOperator.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QColor>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Lines end in a bare line feed here, as the window shows them; asReportFile turns this into the
// form on disk. The PDF test looks for pieces of this text, so a change here must be carried over
// there.
const QString StatisticsText = u"                  ТЕРКАС\nБАНК ДАННЫХ \"ЛОРВИН\"\n\n"
                               "  #1 \"Диплом специалиста\" всего учебных заведений: 1\n"
                               "           2009 год: всего документов - 2"_qs;

// Gives the bytes a report has on disk: Windows-1251 with CR LF line ends. Tests compare text()
// with the original string and bytes() with this result, so decoding must drop the carriage
// returns while the kept bytes retain them.
QByteArray asReportFile(const QString& text)
{
    QByteArray bytes = cp1251::encode(text);
    bytes.replace("\n", "\r\n");
    return bytes;
}

// The outer list of count follows types and the inner one years: the first type has 1 document in
// 2008 and 2 in 2009, the second 0 and 3. The total has to match their sum, 1 + 2 + 0 + 3 = 6.
StatisticCounts sampleCounts()
{
    StatisticCounts c;
    c.types = {u"Диплом специалиста"_qs, u"Диплом бакалавра"_qs};
    c.years = {u"2008"_qs, u"2009"_qs};
    c.count = {{1, 2}, {0, 3}};
    c.total = 6;
    return c;
}

} // namespace

class ReportWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportShownDecodedInItsWindow_data()
    {
        // The kind travels as an int and is cast back in the test, which spares registering the
        // enum as a meta type for the data table.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("fixedPitch");
        // The title joins a caption for the kind with the file's name. Only the merge and
        // statistics reports expect a font of one width, as their texts are laid out with indents.
        QTest::newRow("list duplicates")
            << int(ReportKind::ListDuplicates)
            << u"Обнаружены записи о документах с одинаковой серией и номером.\n"
               "Диплом специалиста, серия: ВС, номер: 0001"_qs
            << u"Документы с одинаковыми серией и номером — Error.txt"_qs << false;
        QTest::newRow("import duplicates")
            << int(ReportKind::ImportDuplicates)
            << u"Обнаружены дубликаты\nДиплом, серия: АБ, номер: 12"_qs
            << u"Дубликаты при импорте — Error.txt"_qs << false;
        QTest::newRow("merge duplicates")
            << int(ReportKind::MergeDuplicates)
            << u"Внимание: невозможно объединить файлы!\n  Ошибка № 1:\n    Файл \"a.diplom\""_qs
            << u"Дубликаты при объединении файлов — Error.txt"_qs << true;
        QTest::newRow("statistics") << int(ReportKind::Statistics) << StatisticsText
                                    << u"Статистика по файлу — Error.txt"_qs << true;
    }
    void reportShownDecodedInItsWindow()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(bool, fixedPitch);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Error.txt"_qs);
        writeBytes(path, asReportFile(text));
        QtOperator op;
        // The statistics window draws its chart from this callback, so it is set before the report
        // is shown.
        op.statisticCounts = sampleCounts;
        op.showReport(ReportKind(kind), path);

        ReportWindow* window = op.reportWindow(ReportKind(kind));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The report must not block the program's other windows while it is open.
        QVERIFY(!window->isModal());
        QCOMPARE(window->text(), text);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->bytes(), asReportFile(text));
        const auto* shown = window->findChild<QPlainTextEdit*>(u"ReportText"_qs);
        // Columns line up when every letter, digit and blank takes one width (fontconfig calls
        // some such fonts, Noto Sans Mono among them, not fixed-pitch).
        const QFontMetrics metrics(shown->font());
        // Each sample glyph is measured against the blank. In a proportional font at least one of
        // them, such as i against W, has to differ, so the same test also proves that the plain
        // reports are not set in one width.
        bool oneWidth = true;
        for (const QString& glyph : {u"i"_qs, u"W"_qs, u"Ш"_qs, u"ы"_qs, u"1"_qs, u"."_qs})
            oneWidth = oneWidth && metrics.horizontalAdvance(glyph) == metrics.horizontalAdvance(u' ');
        QCOMPARE(oneWidth, fixedPitch);
    }

    void oneWindowPerKindReadAnewWhenShownAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Error.txt"_qs);
        writeBytes(path, asReportFile(u"первый"_qs));
        QtOperator op;
        op.showReport(ReportKind::ListDuplicates, path);
        ReportWindow* first = op.reportWindow(ReportKind::ListDuplicates);
        // Closing must only hide the window: the same pointer is used afterwards and is expected
        // again from the next showReport.
        first->close();
        QVERIFY(!first->isVisible());

        // The file is overwritten under the same path, so a window that kept its earlier text
        // because the path had not changed would fail below.
        writeBytes(path, asReportFile(u"второй"_qs));
        op.showReport(ReportKind::ListDuplicates, path);
        QCOMPARE(op.reportWindow(ReportKind::ListDuplicates), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->text(), u"второй"_qs);

        op.showReport(ReportKind::MergeDuplicates, path);
        QVERIFY(op.reportWindow(ReportKind::MergeDuplicates) != first);
        // Windows are made when their kind is first shown; for a kind not yet shown, reportWindow
        // gives null.
        QVERIFY(!op.reportWindow(ReportKind::ImportDuplicates));
    }

    void unreadableReportIsToldAndNotShown()
    {
        QTemporaryDir dir;
        QtOperator op;
        QString told;
        // The driver is set up before showReport because the message box blocks that call until it
        // is closed. The handler notes the text and accepts the box, which lets the call return.
        ModalDriver driver{[&](QWidget* box) {
            told = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        }};
        // A folder exists but cannot be read as a file, so the failure comes from reading and does
        // not depend on access rights.
        op.showReport(ReportKind::Statistics, dir.path()); // a folder, not a file
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QVERIFY2(told.contains(QDir::toNativeSeparators(dir.path())) || told.contains(dir.path()),
                 qPrintable(told));
        // Either outcome is accepted, no window at all or one that stays hidden; an empty report
        // on the screen is not.
        QVERIFY(!op.reportWindow(ReportKind::Statistics) ||
                !op.reportWindow(ReportKind::Statistics)->isVisible());
    }

    void savedAsTextPdfOrPicture_data()
    {
        // The extension of the target name alone selects the format, as saveTo receives no other
        // hint.
        QTest::addColumn<QString>("name");
        QTest::newRow("text: the report's own bytes") << u"copy.txt"_qs;
        QTest::newRow("pdf: report and chart") << u"copy.pdf"_qs;
        QTest::newRow("png: the chart") << u"copy.png"_qs;
    }
    void savedAsTextPdfOrPicture()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Сводная информация по uni.diplom.txt"_qs);
        writeBytes(path, asReportFile(StatisticsText));
        // The report is made readable and writable for its owner alone, so that the copy has a
        // restriction to take over.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        ScriptedOperator told;
        StatisticsWindow window(sampleCounts, told);
        QVERIFY(window.load(path).isEmpty());
        const QString target = dir.filePath(name);
        // Under a mask of 022 a file created in the ordinary way can be read by group and others.
        // The copy's tighter permissions must therefore come from saveTo and not from the
        // environment of the test run.
        const mode_t umaskBefore = ::umask(022);
        QCOMPARE(window.saveTo(target), QString());
        ::umask(umaskBefore);
        QVERIFY(told.messages.isEmpty());
        // Both read bits are masked out of the permissions and must be clear; the owner's bits are
        // left out of the comparison.
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
        const QByteArray bytes = readBytes(target);
        if (name.endsWith(u".txt"_qs)) {
            QCOMPARE(bytes, asReportFile(StatisticsText));
        } else if (name.endsWith(u".png"_qs)) {
            // If the bytes are no PNG, the image is null and its size empty, so the size check
            // also catches a file of the wrong format.
            const QImage picture = QImage::fromData(bytes, "PNG");
            QCOMPARE(picture.size(), StatisticsWindow::PictureSize);
            // Bars are drawn: coloured pixels, not only the white ground and grey lines.
            int coloured = 0;
            // One pixel in a hundred is looked at, every tenth in both directions, so more than
            // 100 hits stand for roughly 10,000 coloured pixels. Saturation runs from 0 to 255,
            // and white and grey have 0.
            for (int y = 0; y < picture.height(); y += 10)
                for (int x = 0; x < picture.width(); x += 10)
                    coloured += QColor(picture.pixel(x, y)).saturation() > 100 ? 1 : 0;
            QVERIFY(coloured > 100);
        } else {
            QVERIFY(bytes.startsWith("%PDF"));
            const QString text = pdfText(target);
            QVERIFY2(text.contains(u"БАНК ДАННЫХ \"ЛОРВИН\""_qs), qPrintable(text));
            QVERIFY(text.contains(u"2009 год: всего документов - 2"_qs));
            QVERIFY(text.contains(u"Документы по годам выдачи и типам"_qs));
            // The footer names two pages in all, so the chart's page has to be counted together
            // with that of the text.
            QVERIFY(text.contains(u"Страница 2 из 2"_qs));
        }
    }

    void saveThatCannotWriteNamesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Error.txt"_qs);
        writeBytes(path, asReportFile(u"строка"_qs));
        ScriptedOperator told;
        ReportWindow window(u"Отчет"_qs, false, told);
        QVERIFY(window.load(path).isEmpty());
        // The parent folders do not exist and saveTo is not expected to create them. It reports
        // failure through its returned text, where an empty string means success.
        const QString target = dir.filePath(u"нет/такой/папки.txt"_qs);
        const QString error = window.saveTo(target);
        QVERIFY2(error.contains(u"папки.txt"_qs), qPrintable(error));
    }

    void longReportPrintsEveryLine()
    {
        QTemporaryDir dir;
        QStringList lines;
        // Both places marked %1 are filled by the one arg call, so each line holds its own number
        // twice and can be told from the others in the PDF.
        for (int i = 1; i <= 400; ++i)
            lines.append(u"     #%1 \"Институт\" всего документов - %1"_qs.arg(i));
        // One line wider than the paper goes on in the next line.
        lines.append(u"длинная "_qs.repeated(60) + u"КОНЕЦ"_qs);
        const QString path = dir.filePath(u"Error.txt"_qs);
        writeBytes(path, asReportFile(lines.join(u'\n')));
        ScriptedOperator told;
        ReportWindow window(u"Отчет"_qs, true, told);
        QVERIFY(window.load(path).isEmpty());
        const QString pdf = dir.filePath(u"report.pdf"_qs);
        int pages = 0;
        {
            // The writer lives in a block of its own because the PDF is completed when it is
            // destroyed; reading the file earlier could find it unfinished.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            pages = window.print(writer);
        }
        QVERIFY(pages > 3);
        const QString text = pdfText(pdf);
        // Eleven lines are sampled, 1, 38, 75 and so on up to 371, which spreads the check over
        // the pages without searching for all 400.
        for (int i = 1; i <= 400; i += 37)
            QVERIFY(text.contains(u"#%1 \"Институт\" всего документов - %1"_qs.arg(i)));
        // This word ends a line of 485 characters, so it is found only if the overflow was carried
        // on and not cut off.
        QVERIFY(text.contains(u"КОНЕЦ"_qs));
        // The last page's footer must agree with the count that print returned, which ties the
        // total in the footers to the pages really written.
        QVERIFY(text.contains(u"Страница %1 из %1"_qs.arg(pages)));
    }

    // A line wider than the paper goes on under its own text, where its indent ends.
    void overflowingLineKeepsItsIndent_data()
    {
        QTest::addColumn<bool>("fixedPitch");
        QTest::addColumn<int>("indent");
        // The indent is a number of leading blanks. The row with 0 shows that a plain line goes on
        // at the margin and gets no indent of its own.
        QTest::newRow("merge report, records indented") << true << 5;
        QTest::newRow("list report, plain lines") << false << 0;
        QTest::newRow("statistics, specialities deeper") << true << 15;
    }
    void overflowingLineKeepsItsIndent()
    {
        QFETCH(bool, fixedPitch);
        QFETCH(int, indent);
        QTemporaryDir dir;
        QStringList words;
        // Numbered words let the test recognise where the long line begins and which printed lines
        // belong to it.
        for (int i = 1; i <= 80; ++i)
            words.append(u"часть%1"_qs.arg(i));
        const QString path = dir.filePath(u"Error.txt"_qs);
        // The heading before the long line has no indent, so its first word marks the left margin
        // of the page.
        writeBytes(path, asReportFile(u"Ошибка № 1:\n"_qs + QString(indent, u' ') +
                                      words.join(u' ') + u"\nКонец"_qs));
        ScriptedOperator told;
        ReportWindow window(u"Отчет"_qs, fixedPitch, told);
        QVERIFY(window.load(path).isEmpty());
        const QString pdf = dir.filePath(u"report.pdf"_qs);
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QVERIFY(window.print(writer) > 0);
        }
        // Minus one means not found; the check after the loop fails if either word is missing from
        // the PDF.
        double margin = -1, first = -1;
        QMap<double, double> lineStarts; // top of a line of the long line -> its leftmost word
        for (const PdfWord& word : pdfWords(pdf)) {
            if (word.text == u"Ошибка"_qs)
                margin = word.left;
            if (!word.text.startsWith(u"часть"_qs))
                continue;
            // The whole word is compared, since часть10 to часть19 begin with the same letters.
            if (word.text == u"часть1"_qs)
                first = word.left;
            // Words with the same top stand on one printed line, and the smallest left among them
            // is where that line starts. The minimum makes the result independent of the order in
            // which the words are delivered.
            auto it = lineStarts.find(word.top);
            if (it == lineStarts.end())
                lineStarts.insert(word.top, word.left);
            else
                *it = std::min(*it, word.left);
        }
        QVERIFY(margin >= 0 && first >= 0);
        QVERIFY2(lineStarts.size() > 1, "the long line was not wrapped");
        // The first word must stand more than one unit right of the margin exactly when the line
        // is indented; the slack absorbs rounding in the positions.
        QCOMPARE(first > margin + 1, indent > 0);
        // Wrapped lines have to start where the first word does, not at the margin, within the
        // same slack of one unit.
        for (double left : std::as_const(lineStarts))
            QVERIFY2(qAbs(left - first) < 1, qPrintable(u"%1 vs %2"_qs.arg(left).arg(first)));
    }

    // At the window's size every label stays readable: a record without a year stands the
    // year labels upright, and long type names go on in more lines instead of being cut.
    void chartLabelsStayWhole_data()
    {
        QTest::addColumn<QStringList>("years");
        QTest::addColumn<bool>("upright");
        // Each of the first two rows holds one label wider than a four-digit year, the text for a
        // missing year or 20091, and that one is enough to turn the whole axis.
        QTest::newRow("a record without a year")
            << QStringList{QString(), u"2001"_qs, u"2002"_qs} << true;
        QTest::newRow("a year as stored, longer than four")
            << QStringList{u"2001"_qs, u"20091"_qs} << true;
        QTest::newRow("a few plain years") << QStringList{u"2001"_qs, u"2002"_qs} << false;
    }
    void chartLabelsStayWhole()
    {
        QFETCH(QStringList, years);
        QFETCH(bool, upright);
        StatisticCounts counts;
        counts.types = {u"Диплом о высшем образовании с отличием"_qs,
                        u"неизвестный тип документа (-1)"_qs, u"Диплом <магистра> & Ко"_qs};
        counts.years = years;
        // Each type gets one document per year, so the total is types times years: 3 x 3 = 9 in
        // the first row. The figures matter little here, but their shape must fit both lists.
        for (qsizetype t = 0; t < counts.types.size(); ++t)
            counts.count.append(QList<qsizetype>(years.size(), 1));
        counts.total = counts.types.size() * years.size();
        StatisticsChart view;
        view.setCounts(counts);
        QChart* chart = view.chart();
        auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->labelsAngle() != 0, upright);
        // An empty year would leave a bar without a label, so the axis shows a text in its place.
        if (years.first().isEmpty())
            QCOMPARE(axis->categories().first(), u"без года"_qs);

        auto* bars = qobject_cast<QStackedBarSeries*>(chart->series().value(0));
        const QList<QLegendMarker*> markers = chart->legend()->markers(bars);
        QCOMPARE(markers.size(), counts.types.size());
        for (qsizetype t = 0; t < markers.size(); ++t) {
            // The legend label is HTML, so it is parsed back before comparing. The type with
            // <магистра> and & comes out whole only if these characters were escaped; otherwise
            // the word would be taken for a tag.
            QTextDocument label;
            label.setHtml(markers.at(t)->label());
            // Wrapped parts may be separate blocks or parts of one block divided by a line
            // separator; both count as lines.
            QStringList lines;
            for (QTextBlock b = label.begin(); b.isValid(); b = b.next())
                lines += b.text().split(QChar::LineSeparator);
            // Joining with blanks must restore the name, so lines may break only at blanks. The
            // first name has 38 characters and needs at least two lines to stay within 24.
            QCOMPARE(lines.join(u' '), counts.types.at(t));
            for (const QString& line : std::as_const(lines))
                QVERIFY2(line.size() <= 24, qPrintable(line));
            // The bar keeps its plain name for the figure under the pointer.
            QCOMPARE(bars->barSets().at(t)->label(), counts.types.at(t));
        }
    }

    void chartShowsTheRegistersFigures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"stat.txt"_qs);
        writeBytes(path, asReportFile(StatisticsText));
        QtOperator op;
        int asked = 0;
        // The callback counts its calls, which shows whether the second showReport asks again or
        // reuses the earlier figures.
        op.statisticCounts = [&] {
            ++asked;
            return sampleCounts();
        };
        op.showReport(ReportKind::Statistics, path);
        op.showReport(ReportKind::Statistics, path);
        QCOMPARE(asked, 2); // fresh figures with every report
        auto* window = static_cast<StatisticsWindow*>(op.reportWindow(ReportKind::Statistics));
        QChart* chart = window->chart().chart();
        auto* bars = qobject_cast<QStackedBarSeries*>(chart->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets().at(0)->label(), u"Диплом специалиста"_qs);
        // The second type in the second year has 3 documents, the value of count[1][1]; swapped
        // types and years would give 2 for this position's mirror and break the order of the bar
        // sets.
        QCOMPARE(bars->barSets().at(1)->at(1), 3.0);
        auto* years = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(years);
        QCOMPARE(years->categories(), (QStringList{u"2008"_qs, u"2009"_qs}));
    }

    void manualShownWithContentsAndSearch()
    {
        QtOperator op;
        const QString manual = QDir(sampleFilesPath()).filePath(u"Инструкция.html"_qs);
        op.showManual(manual);
        HelpWindow* help = op.helpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->windowTitle(), u"Веритан. Руководство оператора"_qs);
        QTreeWidget& contents = help->contents();
        // The main heading is the single root of the tree and the sections hang below it in the
        // order of the text.
        QCOMPARE(contents.topLevelItemCount(), 1);
        QTreeWidgetItem* top = contents.topLevelItem(0);
        QCOMPARE(top->text(0), u"Веритан. Руководство оператора"_qs);
        QCOMPARE(top->child(0)->text(0), u"Первый запуск"_qs);
        QCOMPARE(top->child(top->childCount() - 1)->text(0), u"Файлы"_qs);

        // A heading chosen in the contents brings its text into view.
        QTreeWidgetItem* files = top->child(top->childCount() - 1);
        contents.setCurrentItem(files);
        // Setting the current item does not count as a click, so the signal is emitted by hand to
        // reach the code that moves the browser.
        Q_EMIT contents.itemClicked(files, 0);
        QCOMPARE(help->browser().textCursor().block().text(), u"Файлы"_qs);

        // Setting the text is enough to start the search, without the Enter key, and the match
        // found becomes the browser's selection.
        help->searchBox().setText(u"Error.txt"_qs);
        QCOMPARE(help->matchCount(), 1);
        QCOMPARE(help->browser().textCursor().selectedText(), u"Error.txt"_qs);
        help->searchBox().setText(u"нет такого текста"_qs);
        QCOMPARE(help->matchCount(), 0);
        QCOMPARE(help->findChild<QLabel*>(u"FoundLabel"_qs)->text(), u"Не найдено"_qs);

        // Showing the manual again must reuse the window, as with the reports.
        op.showManual(manual);
        QCOMPARE(op.helpWindow(), help);
    }

    void manualHtmlPreferredDocumentOtherwise()
    {
        QTemporaryDir dir;
        const QString files = dir.filePath(u"Files"_qs);
        QVERIFY(QDir().mkpath(files));
        const SettingsLocation location(dir.path(), files);
        ScriptedOperator op;
        openManual(location, op);
        // With no HTML file in place yet, the manual's document is opened instead.
        QCOMPARE(op.openedDocuments, QStringList{location.manualPath()});
        // The HTML file appears between two calls with the same location, so openManual has to
        // look for it on each call and not remember its earlier choice.
        writeBytes(manualHtmlPath(location), "<html><body><h1>X</h1></body></html>");
        openManual(location, op);
        QCOMPARE(op.openedDocuments.last(), QDir(files).filePath(u"Инструкция.html"_qs));
    }
};

QTEST_MAIN(ReportWindowsTest)
#include "tst_gui_report_windows.moc"
