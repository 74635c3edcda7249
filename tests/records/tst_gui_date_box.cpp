// The record editor's date box takes typed digits wherever the caret is: they write over the
// digits there, and a day the month cannot have yet comes back once the month is typed. A click
// selects the part it falls in, typing changes that part alone (or goes on from a part typed
// from its start), a year out of range is refused, and the box may stand empty.
#include "records/ui/DateBox.h"

#include <QLineEdit>
#include <QRegularExpression>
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

    // Where the operator clicks or puts the caret, and what typing there does.
    void typingChangesThePartTypedInto_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("click"); // a click there, or the caret put there by the keys
        QTest::addColumn<int>("at");     // the caret position clicked at or put at
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString d = u"31.12.2010"_s;
        QTest::newRow("a click into the month, between its digits")
            << d << true << 4 << u"07"_s << u"31.07.2010"_s;
        QTest::newRow("a click on the month's first digit") << d << true << 3 << u"05"_s
                                                            << u"31.05.2010"_s;
        QTest::newRow("a click into the day") << d << true << 1 << u"15"_s << u"15.12.2010"_s;
        QTest::newRow("a click into the year") << d << true << 8 << u"1995"_s << u"31.12.1995"_s;
        QTest::newRow("the month, then on into the year")
            << d << true << 4 << u"072011"_s << u"31.07.2011"_s;
        QTest::newRow("a year past the range is refused")
            << d << true << 7 << u"7010"_s << u"31.12.2010"_s;
        QTest::newRow("a year before the range is refused")
            << d << true << 7 << u"1899"_s << u"31.12.2010"_s;
        QTest::newRow("a year out of range left half typed goes back")
            << d << true << 7 << u"7"_s << u"31.12.2010"_s;
        QTest::newRow("caret inside the month: the month alone changes")
            << d << false << 4 << u"07"_s << u"31.10.2010"_s;
        QTest::newRow("caret inside the day: the day alone changes")
            << u"05.06.2005"_s << false << 1 << u"12"_s << u"01.06.2005"_s;
    }
    void typingChangesThePartTypedInto()
    {
        QFETCH(QString, before);
        QFETCH(bool, click);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget window;
        auto* box = new DateBox(&window);
        box->setEnteredDate(QDate::fromString(before, u"dd.MM.yyyy"_s));
        box->resize(300, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        auto* line = box->findChild<QLineEdit*>();
        line->setCursorPosition(at);
        if (click) {
            const QPoint point = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            line->setCursorPosition(0);
            QTest::mouseClick(line, Qt::LeftButton, {}, point);
        }
        QTest::keyClicks(box, typed);
        box->clearFocus();
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->enteredDate().toString(u"dd.MM.yyyy"_s), shown);
    }

    // A stored record without a date of issue: the box shows none until a date is typed.
    void emptyBoxTakesATypedDate()
    {
        QWidget window;
        auto* box = new DateBox(&window);
        box->setEnteredDate(QDate(2005, 6, 30));
        box->setEnteredDate(QDate());
        box->resize(300, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(box->isEmpty());
        QVERIFY(!box->enteredDate().isValid());
        QVERIFY(!box->text().contains(QRegularExpression(u"\\d"_s)));
        box->setFocus();
        auto* line = box->findChild<QLineEdit*>();
        line->setCursorPosition(0);
        QTest::keyClicks(box, u"30062006"_s);
        box->clearFocus();
        QVERIFY(!box->isEmpty());
        QCOMPARE(box->enteredDate(), QDate(2006, 6, 30));
        // A date the box cannot take is shown as none, not as another date.
        box->setEnteredDate(QDate(1850, 1, 1));
        QVERIFY(!box->enteredDate().isValid());
    }
};

QTEST_MAIN(DateBoxTest)
#include "tst_gui_date_box.moc"
