// The record editor's date box takes typed digits wherever the caret is: they write over the
// digits there, and a day the month cannot have yet comes back once the month is typed.
#include "records/ui/DateBox.h"

#include <QLineEdit>
#include <QTest>

using namespace veritan;
using namespace Qt::StringLiterals;

class DateBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedDigitsWriteOver_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("day") << 0 << u"15"_s << u"15.06.2005"_s;
        QTest::newRow("a day past the month's end is its last") << 1 << u"5"_s << u"30.06.2005"_s;
        QTest::newRow("caret after the day goes on with the month")
            << 2 << u"07"_s << u"30.07.2005"_s;
        QTest::newRow("month") << 3 << u"12"_s << u"30.12.2005"_s;
        QTest::newRow("year") << 6 << u"2010"_s << u"30.06.2010"_s;
        QTest::newRow("last digit of the year") << 9 << u"7"_s << u"30.06.2007"_s;
        QTest::newRow("the whole date") << 0 << u"31122010"_s << u"31.12.2010"_s;
        QTest::newRow("a day the month lacks waits for the month")
            << 0 << u"3102"_s << u"28.02.2005"_s;
        QTest::newRow("nothing after the year") << 10 << u"1"_s << u"30.06.2005"_s;
    }
    void typedDigitsWriteOver()
    {
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget window;
        auto* box = new DateBox(&window);
        box->setDate(QDate(2005, 6, 30));
        box->resize(300, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        auto* line = box->findChild<QLineEdit*>();
        // A click puts the caret there.
        const int x = line->fontMetrics().horizontalAdvance(line->text().left(caret)) + 3;
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
        line->setCursorPosition(caret);
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), shown);
        box->clearFocus();
        QCOMPARE(box->date().toString(u"dd.MM.yyyy"_s), shown);
    }
};

QTEST_MAIN(DateBoxTest)
#include "tst_gui_date_box.moc"
