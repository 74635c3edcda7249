// The name-correction dialog on its real widgets: the list of names in force, the filter and
// the choice.
#include "merge/ui/NameCorrectionDialog.h"
#include "merge/ui/SchoolCorrection.h"
#include "reference/Classifiers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace veritan;
using namespace Qt::StringLiterals;

namespace {

// Drives the name-correction dialog through its real child widgets, found by object name, against
// a small hand-built set of schools. Apart from the last test, each one builds its own form, fills
// or filters the SchoolCB list, clicks with a simulated mouse and reads back the list, the labels,
// the result code or the chosen id. The last test goes through askSchoolCorrection, which blocks
// until the dialog closes, so a timer armed beforehand plays the operator. The classifiers are
// const and shared by the tests.
Classifiers classifiers()
{
    Classifiers c;
    // Ids 1 and 2 share code 1, which makes them successive names of one institution: the second
    // one's start date ends the first.
    const auto add = [&](int id, int code, QDate from, const QString& name) {
        c.schools.append({id, code, from, name});
    };
    add(1, 1, QDate(1990, 1, 1), u"Альфа институт"_s);
    add(2, 1, QDate(2000, 1, 1), u"Альфа университет"_s);
    add(3, 3, QDate(1985, 1, 1), u"Бета колледж"_s);
    add(4, 4, QDate(1995, 1, 1), u"Гамма академия"_s);
    // Two records with the same name but different ids and codes, so that a choice made by name is
    // ambiguous.
    add(10, 10, QDate(1980, 1, 1), u"Дельта"_s);
    add(11, 11, QDate(1980, 1, 1), u"Дельта"_s);
    // Must follow the last append, so that the indexes cover all six schools.
    c.rebuildIndexes();
    return c;
}

// Keeps the order of the box, so comparing the result checks the sorting as well as the contents.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

} // namespace

class NameCorrectionDialogTest : public QObject
{
    Q_OBJECT

    const Classifiers m_classifiers = classifiers();

    // A missing widget ends the whole run through qFatal, so callers use the pointer without a
    // null check.
    template <typename T> static T* child(QWidget* form, const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("missing widget");
        return w;
    }
    static void filter(NameCorrectionDialog& form, const QString& text)
    {
        // The text has to be in place before the click, because the list is read right after it.
        child<QLineEdit>(&form, "FilterEdit")->setText(text);
        QTest::mouseClick(child<QPushButton>(&form, "Button1"), Qt::LeftButton);
    }

private Q_SLOTS:
    void texts()
    {
        NameCorrectionDialog form(m_classifiers);
        QCOMPARE(form.windowTitle(), u"Некорректное название учебного заведения..."_s);
        QCOMPARE(child<QLabel>(&form, "Label1")->text(), u"ОБНАРУЖЕНО НЕСООТВЕТСТВИЕ:"_s);
        QVERIFY(child<QLabel>(&form, "Label3")->text().contains(u"в коректности указанного"_s));
        QCOMPARE(child<QPushButton>(&form, "BreakOperationButton")->text(), u"Прервать"_s);
        QCOMPARE(child<QPushButton>(&form, "ChangeSchoolNameButton")->text(), u"Заменить"_s);
        // The form was never shown, so this is the size it gets on construction.
        QCOMPARE(form.size(), QSize(721, 286));
    }

    void namesInForce_data()
    {
        QTest::addColumn<QString>("filterText");
        QTest::addColumn<QStringList>("listed");
        // On 01.01.2000 "Альфа институт" ends and "Альфа университет" begins: both in force.
        QTest::newRow("empty filter: all in force, alphabetically")
            << QString() << QStringList{u"Альфа институт"_s, u"Альфа университет"_s,
                                        u"Бета колледж"_s,   u"Гамма академия"_s,
                                        u"Дельта"_s,         u"Дельта"_s};
        QTest::newRow("other letter case is not found") << u"бета"_s << QStringList{};
        QTest::newRow("the name's own letter case") << u"Бета"_s << QStringList{u"Бета колледж"_s};
        QTest::newRow("a substring") << u"универ"_s << QStringList{u"Альфа университет"_s};
        QTest::newRow("no name contains it") << u"Омега"_s << QStringList{};
    }
    void namesInForce()
    {
        QFETCH(QString, filterText);
        NameCorrectionDialog form(m_classifiers);
        // The filter is given no date of its own; it is expected to keep to the one set here.
        form.fillSchoolList(QDate(2000, 1, 1));
        filter(form, filterText);
        auto* box = child<QComboBox>(&form, "SchoolCB");
        QTEST(items(box), "listed");
        // No row is preselected, not even when the filter leaves a single name, so the operator
        // has to pick one.
        QCOMPARE(box->currentIndex(), -1);
    }

    void initialListIsForTheDateOfIssue()
    {
        NameCorrectionDialog form(m_classifiers);
        // One day before the change of name: "Альфа университет" is not yet in force, which leaves
        // five of the six schools.
        form.fillSchoolList(QDate(1999, 12, 31));
        QCOMPARE(form.SchoolFilterDate(), QDate(1999, 12, 31));
        QCOMPARE(items(child<QComboBox>(&form, "SchoolCB")),
                 (QStringList{u"Альфа институт"_s, u"Бета колледж"_s, u"Гамма академия"_s,
                              u"Дельта"_s, u"Дельта"_s}));
    }

    // A record without a date of issue: the filter offers every name, those given after 1991
    // too, so that any institution can be chosen.
    void withoutADateTheFilterListsEveryName()
    {
        NameCorrectionDialog form(m_classifiers);
        form.setOldSchoolName(u"Неизвестное"_s);
        auto* box = child<QComboBox>(&form, "SchoolCB");
        // Without a call of fillSchoolList the list stays empty until the filter button is
        // clicked.
        QCOMPARE(box->count(), 0);
        QCOMPARE(child<QLabel>(&form, "YearLabel")->text(), u"00.00.0000"_s);
        QVERIFY(!form.SchoolFilterDate().isValid());
        filter(form, QString());
        QCOMPARE(items(box), (QStringList{u"Альфа институт"_s, u"Альфа университет"_s,
                                          u"Бета колледж"_s, u"Гамма академия"_s, u"Дельта"_s,
                                          u"Дельта"_s}));
    }

    void replaceTakesTheLastRecordOfTheName()
    {
        NameCorrectionDialog form(m_classifiers);
        form.fillSchoolList(QDate(2000, 1, 1));
        form.show();
        auto* box = child<QComboBox>(&form, "SchoolCB");
        // findText stops at the first of the two "Дельта" rows, yet id 11 of the later record is
        // expected.
        box->setCurrentIndex(box->findText(u"Дельта"_s));
        QTest::mouseClick(child<QPushButton>(&form, "ChangeSchoolNameButton"), Qt::LeftButton);
        QCOMPARE(form.result(), int(NameCorrectionDialog::Yes));
        QCOMPARE(form.chosenSchoolId(), 11);
    }

    void replaceWithoutSelectionDoesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing selected") << QString();
        QTest::newRow("text typed over a selection") << u"Дельта"_s;
    }
    void replaceWithoutSelectionDoesNothing()
    {
        QFETCH(QString, typed);
        NameCorrectionDialog form(m_classifiers);
        form.fillSchoolList(QDate(2000, 1, 1));
        // Without this the visibility check below would fail whatever the click did.
        form.show();
        auto* box = child<QComboBox>(&form, "SchoolCB");
        if (!typed.isEmpty()) {
            box->setCurrentIndex(0);
            // Row 0 is "Альфа институт", and the typed text equals a listed name; typing it still
            // must not count as choosing it.
            box->setEditText(typed);
        }
        QTest::mouseClick(child<QPushButton>(&form, "ChangeSchoolNameButton"), Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(form.chosenSchoolId(), -1);
    }

    void breakAborts()
    {
        NameCorrectionDialog form(m_classifiers);
        form.show();
        QTest::mouseClick(child<QPushButton>(&form, "BreakOperationButton"), Qt::LeftButton);
        QCOMPARE(form.result(), int(NameCorrectionDialog::Abort));
    }

    void askSchoolCorrection_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<std::optional<int>>("answer");
        // 2 is the id of "Альфа университет", the name picked in the timer; an abort gives an
        // empty optional.
        QTest::newRow("Заменить") << true << std::optional<int>(2);
        QTest::newRow("Прервать") << false << std::optional<int>();
    }
    void askSchoolCorrection()
    {
        QFETCH(bool, replace);
        SchoolCorrectionRequest request{u"Альфа унивеситет"_s, u"15.06.2001"_s, QDate(2001, 6, 15)};
        QString shownName, shownDate;
        QStringList listed;
        // Has to be armed before the modal call, whose event loop then fires it. Capturing locals
        // by reference works because the call returns only after this lambda's click closes the
        // dialog.
        QTimer::singleShot(0, this, [&] {
            auto* form = qobject_cast<NameCorrectionDialog*>(QApplication::activeModalWidget());
            if (!form)
                qFatal("the dialog is not shown");
            shownName = child<QLabel>(form, "OldSchoolNameLabel")->text();
            shownDate = child<QLabel>(form, "YearLabel")->text();
            auto* box = child<QComboBox>(form, "SchoolCB");
            listed = items(box);
            // A name is selected in both rows, so the "Прервать" row also shows that an abort
            // discards the selection.
            box->setCurrentIndex(box->findText(u"Альфа университет"_s));
            QTest::mouseClick(child<QPushButton>(form, replace ? "ChangeSchoolNameButton"
                                                               : "BreakOperationButton"),
                              Qt::LeftButton);
        });
        QTEST(veritan::askSchoolCorrection(m_classifiers, request, nullptr), "answer");
        QCOMPARE(shownName, request.oldName);
        QCOMPARE(shownDate, request.issueDateText);
        // Six schools less "Альфа институт", whose period ended before 15.06.2001.
        QCOMPARE(listed.size(), 5);
    }
};

// Creates a QApplication, which widgets need.
QTEST_MAIN(NameCorrectionDialogTest)
#include "tst_gui_name_correction_dialog.moc"
