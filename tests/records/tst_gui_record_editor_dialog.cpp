// The record editor on real widgets: keystroke filters, the Enter chain beside the Tab order,
// name capitalisation, the defaults, the confirmation rules and the speciality lists.
#include "records/RecordConfirmation.h"
#include "records/ui/DateBox.h"
#include "records/ui/RecordEditorDialog.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace veritan;
using namespace veritan::test;

namespace {

// Sends one keystroke the way the keyboard does, Cyrillic text included.
void press(QWidget* target, Qt::Key key, const QString& text = QString())
{
    // The event goes straight to the target, whether or not it has the focus, and is handled
    // before the call returns. The text is passed separately from the key because an edit box
    // inserts the text.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void type(QWidget* target, const QString& text)
{
    // One keystroke goes out for each UTF-16 unit, so a character that needs a surrogate pair
    // would arrive as two halves; the texts typed here have none.
    for (const QChar c : text)
        press(target, Qt::Key_unknown, QString(c));
}

// The control that holds the focus: an editable combo box's inner edit counts as the box.
QString focusedControl()
{
    // With no focus at all the result is an empty string, so a comparison with a control's name
    // fails instead of crashing.
    QWidget* w = QApplication::focusWidget();
    if (w && qobject_cast<QComboBox*>(w->parentWidget()))
        w = w->parentWidget();
    if (w && qobject_cast<QDateEdit*>(w->parentWidget()))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

// Builds the real dialog over a temporary application folder and drives it by keys, clicks and
// direct calls, then reads back the texts, the focus, the result and the messages the scripted
// operator collected. A test makes its own dialog, usually through Fixture, which must write the
// catalogue and fill the state before the dialog is constructed, because the defaults and lists
// are read then. Tests of confirmation first fill in a record that passes every rule and then
// spoil one thing, so a refusal can be put down to that one change.
class RecordEditorDialogTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // app comes first, as the classifiers and the location are taken from it; form comes last
        // and so is destroyed before what it was built with.
        TempApp app;
        Classifiers classifiers = app.loadClassifiers();
        SettingsLocation location = app.location();
        RegisterState state;
        ScriptedOperator op;
        std::unique_ptr<RecordEditorDialog> form;

        explicit Fixture(const QStringList& catalogue = {})
        {
            // With no catalogue given, the fixture writes none. A given one must be on disk before
            // the form is made, since the speciality lists are filled during construction.
            if (!catalogue.isEmpty())
                writeCp1251Lines(location.path(QStringLiteral("spec.xml")), catalogue);
            // Set before the form is built: the year 2007 gives the defaults of end year 2007,
            // start year 2002 and issue date 01.03.2007, and school 5 gives the name in the label.
            state.currentYear = 2007;
            state.currentSchoolId = 5;
            state.fileName = QStringLiteral("/tmp/uni.diplom");
            state.listsCreated = true;
            form = std::make_unique<RecordEditorDialog>(classifiers, state, location, op);
            form->show();
            // Focus checks and focus changes need an active window; a timeout only warns here and
            // shows up later as a wrong focus.
            QApplication::setActiveWindow(form.get());
            if (!QTest::qWaitForWindowActive(form.get()))
                qWarning("editor window not active");
        }
        template <typename T = QWidget> T* get(const QString& name) const
        {
            // A control of the right name but another class counts as missing too. qFatal ends the
            // whole run, so callers may use the pointer without a check.
            T* w = form->findChild<T*>(name);
            if (!w)
                qFatal("no control %s", qPrintable(name));
            return w;
        }
        QLineEdit* edit(const QString& name) const { return get<QLineEdit>(name); }
        QComboBox* box(const QString& name) const { return get<QComboBox>(name); }

        // Fields that pass every rule: type 0, years 2001 to 2006, issued 30.06.2006.
        void fillValid()
        {
            // The document type is left at its default. The number has five digits and the issue
            // date falls in the end year, which is what the confirmation rows build on.
            EditorFields f;
            f.regNum = QStringLiteral("101");
            f.surname = QStringLiteral("Петров");
            f.firstName = QStringLiteral("Пётр");
            f.patronymic = QStringLiteral("Петрович");
            f.entryYear = QStringLiteral("2001");
            f.completionYear = QStringLiteral("2006");
            f.issueDate = QDate(2006, 6, 30);
            f.series = QStringLiteral("АБ");
            f.number = QStringLiteral("12345");
            f.personalNumber = QStringLiteral("Не установлен");
            f.speciality = QStringLiteral("Правоведение");
            f.specialisation = QStringLiteral("-");
            f.qualification = QStringLiteral("Юрист");
            f.school = 5;
            form->setFields(f);
        }
    };

private Q_SLOTS:
    void keystrokes_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // Each row puts the second column into the box, types the third at its end and expects the
        // fourth. A refused character is dropped by itself, and the ones after it still count.
        QTest::newRow("digit in a name") << u"F_Edit"_qs << u"Ив"_qs << u"7"_qs << u"Ив"_qs;
        QTest::newRow("full stop in a name") << u"F_Edit"_qs << u"Ив"_qs << u"."_qs << u"Ив"_qs;
        QTest::newRow("name letters and marks")
            << u"F_Edit"_qs << QString() << u"Ёіў' -Zz"_qs << u"Ёіў' -Zz"_qs;
        QTest::newRow("patronymic refuses a comma")
            << u"O_Edit"_qs << QString() << u"А,б"_qs << u"Аб"_qs;
        // This row and the next fix the limit at six characters: the sixth goes in, the seventh
        // does not.
        QTest::newRow("sixth series character")
            << u"DSeria_Edit"_qs << u"АБВГД"_qs << u"Е"_qs << u"АБВГДЕ"_qs;
        QTest::newRow("seventh series character")
            << u"DSeria_Edit"_qs << u"АБВГДЕ"_qs << u"Ж"_qs << u"АБВГДЕ"_qs;
        // The limit for the number is seven, again shown from both sides.
        QTest::newRow("seventh digit")
            << u"DNum_Edit"_qs << u"123456"_qs << u"7"_qs << u"1234567"_qs;
        QTest::newRow("eighth digit")
            << u"DNum_Edit"_qs << u"1234567"_qs << u"8"_qs << u"1234567"_qs;
        // The letter is dropped and the 5 still lands, so "12" becomes "125".
        QTest::newRow("letter in the number")
            << u"DNum_Edit"_qs << u"12"_qs << u"А5"_qs << u"125"_qs;
        QTest::newRow("registration number takes anything")
            << u"RegNo_Edit"_qs << QString() << u"12/А-7."_qs << u"12/А-7."_qs;
        QTest::newRow("character outside Windows-1251 typed")
            << u"RegNo_Edit"_qs << u"1"_qs << u"中2"_qs << u"12"_qs;
        QTest::newRow("same in the personal number")
            << u"PasportEdit"_qs << QString() << u"→AB"_qs << u"AB"_qs;
        // Invisible, but a character of Windows-1251 all the same.
        QTest::newRow("soft hyphen in a series")
            << u"DSeria_Edit"_qs << QString() << u"А\u00ADБ"_qs << u"АБ"_qs;
        QTest::newRow("soft hyphen in a name")
            << u"I_Edit"_qs << QString() << u"Ян\u00ADа"_qs << u"Яна"_qs;
    }
    void keystrokes()
    {
        QFETCH(QString, control);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Fixture t;
        QLineEdit* e = t.edit(control);
        // setText leaves the caret at the end, so the typed characters are appended.
        e->setText(before);
        e->setFocus();
        type(e, typed);
        QCOMPARE(e->text(), after);
    }

    void backspaceAlwaysWorks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("before");
        QTest::newRow("name") << u"I_Edit"_qs << u"Мария"_qs;
        // The full boxes show that the length limit stops only additions; a filter that refused
        // every key at the limit would leave the operator unable to correct the text.
        QTest::newRow("full series") << u"DSeria_Edit"_qs << u"АБВГДЕ"_qs;
        QTest::newRow("full number") << u"DNum_Edit"_qs << u"1234567"_qs;
    }
    void backspaceAlwaysWorks()
    {
        QFETCH(QString, control);
        QFETCH(QString, before);
        Fixture t;
        QLineEdit* e = t.edit(control);
        e->setText(before);
        e->setFocus();
        e->end(false);
        // Backspace carries a control character as its text, the very kind the filters keep out,
        // so it has to be let through by other means than its text.
        press(e, Qt::Key_Backspace, u"\b"_qs);
        QCOMPARE(e->text(), before.chopped(1));
    }

    void lengthLimitsCountTheWholeText()
    {
        Fixture t;
        QLineEdit* ser = t.edit(u"DSeria_Edit"_qs);
        ser->setText(u"АБВГДЕ"_qs);
        ser->setFocus();
        // With all six characters selected, typing one would leave a text of length one, yet it is
        // refused: the limit looks at the text in the box before the change, selection included.
        ser->selectAll();
        type(ser, u"Ж"_qs);
        QCOMPARE(ser->text(), u"АБВГДЕ"_qs);
    }

    void unstorableTextIsRefused_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("pasted");
        // The literal is split because a hex escape takes in every hex digit that follows: "\x0F2"
        // written in one piece would be a single character.
        QTest::newRow("field separator") << u"RegNo_Edit"_qs
                                         << u"1\x0F"
                                            "2"_qs;
        QTest::newRow("line break") << u"PasportEdit"_qs << u"AB\n12"_qs;
        QTest::newRow("carriage return in a series") << u"DSeria_Edit"_qs << u"А\rБ"_qs;
        QTest::newRow("no Windows-1251 character") << u"SName_CB"_qs << u"Право中"_qs;
        QTest::newRow("digit pasted into a name") << u"F_Edit"_qs << u"Иванов2"_qs;
        QTest::newRow("letter pasted into the number") << u"DNum_Edit"_qs << u"12А45"_qs;
        // Seven characters against a limit of six: the paste is refused as a whole, not cut to the
        // first six.
        QTest::newRow("too long a series") << u"DSeria_Edit"_qs << u"АБВГДЕЖ"_qs;
        QTest::newRow("tab in a series") << u"DSeria_Edit"_qs << u"А\tБ"_qs;
        // No split is needed here, since the Cyrillic letter after the escape is not a hex digit.
        QTest::newRow("control character in a series") << u"DSeria_Edit"_qs << u"\x01АБ"_qs;
        QTest::newRow("delete character in a series") << u"DSeria_Edit"_qs << u"АБ\x7F"_qs;
        QTest::newRow("C1 control in a series") << u"DSeria_Edit"_qs << u"А\u0098"_qs;
        QTest::newRow("tab in a name") << u"F_Edit"_qs << u"Иванов\t"_qs;
        QTest::newRow("escape in the number") << u"DNum_Edit"_qs
                                              << u"12\x1B"
                                                 "345"_qs;
    }
    void unstorableTextIsRefused()
    {
        QFETCH(QString, control);
        QFETCH(QString, pasted);
        Fixture t;
        QWidget* w = t.get(control);
        auto* box = qobject_cast<QComboBox*>(w);
        // In an editable combo box the text lives in its inner line edit, so that is what receives
        // the paste; the other controls are line edits themselves.
        QLineEdit* e = box ? box->lineEdit() : qobject_cast<QLineEdit*>(w);
        e->setText(QString());
        e->setFocus();
        e->insert(pasted); // what a paste does
        QCOMPARE(e->text(), QString());
        // Shows that the box still takes good text after a refusal. A digit is not allowed in a
        // name, so for the surname the string is repeated zero times and the expected length is 0.
        e->insert(u"1"_qs.repeated(control == u"F_Edit" ? 0 : 1));
        QCOMPARE(e->text().size(), control == u"F_Edit" ? 0 : 1);
    }

    void enterChainBesideTabOrder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("enterTo");
        QTest::addColumn<QString>("tabTo");
        auto row = [](const char* from, const char* enter, const char* tab) {
            QTest::newRow(from) << QString::fromLatin1(from) << QString::fromLatin1(enter)
                                << QString::fromLatin1(tab);
        };
        row("DType_CB", "EduLevel_CB", "EduLevel_CB");
        row("EduLevel_CB", "RegNo_Edit", "RegNo_Edit");
        row("RegNo_Edit", "F_Edit", "F_Edit");
        row("F_Edit", "I_Edit", "I_Edit");
        row("I_Edit", "O_Edit", "O_Edit");
        row("O_Edit", "DSeria_Edit", "DSeria_Edit");
        row("DSeria_Edit", "DNum_Edit", "DNum_Edit");
        row("DNum_Edit", "IssDate_C", "IssDate_C");
        row("IssDate_C", "YearBegin_CB", "YearBegin_CB");
        row("YearBegin_CB", "YearEnd_CB", "YearEnd_CB");
        // This row and those of PasportEdit and Kw_CB are where the two orders part: Enter visits
        // the personal number straight after the end year, while Tab leaves it until after the
        // qualification. Both end on the OK button.
        row("YearEnd_CB", "PasportEdit", "SName_CB");
        row("PasportEdit", "SName_CB", "AddDiplomButton");
        row("SName_CB", "Specialization_CB", "Specialization_CB");
        row("Specialization_CB", "Kw_CB", "Kw_CB");
        row("Kw_CB", "AddDiplomButton", "PasportEdit");
    }
    void enterChainBesideTabOrder()
    {
        QFETCH(QString, from);
        QFETCH(QString, enterTo);
        QFETCH(QString, tabTo);
        Fixture t;
        QWidget* start = t.get(from);
        // Null for the combo boxes and the date box, whose text is then not compared.
        const auto* edit = qobject_cast<QLineEdit*>(start);
        const QString textBefore = edit ? edit->text() : QString();

        start->setFocus();
        QCOMPARE(focusedControl(), from);
        // Sent to whatever holds the focus, as the keyboard would. The carriage return comes as
        // text, and the comparison below makes sure none of it stays in the box.
        press(QApplication::focusWidget(), Qt::Key_Return, u"\r"_qs);
        QCOMPARE(focusedControl(), enterTo);
        if (edit)
            QCOMPARE(edit->text(), textBefore);
        QVERIFY(t.form->isVisible()); // Enter in a field never confirms

        // Enter has moved the focus on, so it is put back before Tab is tried from the same
        // control.
        start->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), tabTo);
    }

    void enterOnTheOkButtonConfirms()
    {
        Fixture t;
        t.fillValid();
        t.get(u"AddDiplomButton"_qs)->setFocus();
        press(t.get(u"AddDiplomButton"_qs), Qt::Key_Return, u"\r"_qs);
        // result() is a plain int and QCOMPARE wants both sides of one type, hence the cast.
        QCOMPARE(t.form->result(), int(QDialog::Accepted));
    }

    void escapeCancels()
    {
        Fixture t;
        t.fillValid();
        t.edit(u"F_Edit"_qs)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // A dialog's result is Rejected from the start, so the hidden window is the real proof
        // that Escape closed it.
        QVERIFY(!t.form->isVisible());
        QCOMPARE(t.form->result(), int(QDialog::Rejected));
    }

    void namesAreCapitalisedOnLeaving_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("first name") << u"I_Edit"_qs << u"мАРИЯ"_qs << u"Мария"_qs;
        // The hyphen starts no new word: everything after the first letter is lowered, so the
        // second half of a double name begins small.
        QTest::newRow("only the first letter is raised")
            << u"F_Edit"_qs << u"иВАНОВ-ПЕТРОВ"_qs << u"Иванов-петров"_qs;
        QTest::newRow("Ё") << u"O_Edit"_qs << u"ёЛКИНИЧ"_qs << u"Ёлкинич"_qs;
        QTest::newRow("empty stays empty") << u"I_Edit"_qs << QString() << QString();
    }
    void namesAreCapitalisedOnLeaving()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        Fixture t;
        QLineEdit* e = t.edit(control);
        e->setFocus();
        e->setText(typed);
        // Moving the focus elsewhere is the act of leaving; the text was set while the box still
        // had the focus.
        t.edit(u"RegNo_Edit"_qs)->setFocus();
        QCOMPARE(e->text(), left);
    }

    void freshDialogShowsTheDefaults()
    {
        Fixture t;
        QCOMPARE(t.form->windowTitle(), u"Поля документа"_qs);
        QCOMPARE(t.form->size(), QSize(686, 511));
        // Equal limits mean the window cannot be resized, which the fixed control positions depend
        // on.
        QCOMPARE(t.form->minimumSize(), t.form->maximumSize());
        QCOMPARE(t.box(u"YearEnd_CB"_qs)->currentText(), u"2007"_qs);
        // Five years before the current year of 2007.
        QCOMPARE(t.box(u"YearBegin_CB"_qs)->currentText(), u"2002"_qs);
        QCOMPARE(t.get<QDateEdit>(u"IssDate_C"_qs)->date(), QDate(2007, 3, 1));
        QCOMPARE(t.get<QDateEdit>(u"IssDate_C"_qs)->text(), u"01.03.2007"_qs);
        QCOMPARE(t.get<QLabel>(u"SchoolNameLabel"_qs)->text(), t.classifiers.SchoolNameById(5));
        QCOMPARE(t.box(u"YearBegin_CB"_qs)->count(), 16);
        QCOMPARE(t.box(u"YearEnd_CB"_qs)->count(), 18);
        // The last of the 18 entries, index 17, is the year after the current one.
        QCOMPARE(t.box(u"YearEnd_CB"_qs)->itemText(17), u"2008"_qs);
        QCOMPARE(t.box(u"DType_CB"_qs)->count(), t.classifiers.docTypes.size());
        QCOMPARE(t.box(u"DType_CB"_qs)->currentIndex(), 0);
        QCOMPARE(t.box(u"EduLevel_CB"_qs)->count(), t.classifiers.levels.size());
        QCOMPARE(t.box(u"EduLevel_CB"_qs)->currentIndex(), 0);
        QCOMPARE(t.edit(u"PasportEdit"_qs)->text(), u"Не установлен"_qs);
        auto* ok = t.get<QPushButton>(u"AddDiplomButton"_qs);
        QCOMPARE(ok->text(), u"ОК"_qs);
        // A default button would answer Enter pressed in a field and confirm the record, where
        // Enter has to move to the next control.
        QVERIFY(!ok->isDefault());
        QCOMPARE(t.get<QPushButton>(u"CancelButton"_qs)->text(), u"Отмена"_qs);
    }

    void unknownInstitutionIsNamedSo()
    {
        TempApp app;
        Classifiers classifiers = app.loadClassifiers();
        SettingsLocation location = app.location();
        RegisterState state;
        // The id must be in the state before the form is built, and Fixture always sets 5, so this
        // test does its own setup.
        state.currentSchoolId = 9999;
        ScriptedOperator op;
        RecordEditorDialog form(classifiers, state, location, op);
        QCOMPARE(form.findChild<QLabel*>(u"SchoolNameLabel"_qs)->text(),
                 u"Нет в классификаторе."_qs);
    }

    void controlsSitWhereDesigned_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        // Rectangles are x, y, width and height within the parent. The left column ends at 24 +
        // 300 = 324 and the right one starts at 368; the widest controls end at 24 + 645 = 669,
        // inside the window's 686.
        QTest::newRow("SchoolNameLabel") << u"SchoolNameLabel"_qs << QRect(24, 24, 641, 33);
        QTest::newRow("DType_CB") << u"DType_CB"_qs << QRect(24, 72, 645, 22);
        QTest::newRow("EduLevel_CB") << u"EduLevel_CB"_qs << QRect(24, 120, 300, 22);
        QTest::newRow("RegNo_Edit") << u"RegNo_Edit"_qs << QRect(24, 168, 300, 24);
        QTest::newRow("F_Edit") << u"F_Edit"_qs << QRect(24, 216, 300, 24);
        QTest::newRow("I_Edit") << u"I_Edit"_qs << QRect(24, 256, 300, 24);
        QTest::newRow("O_Edit") << u"O_Edit"_qs << QRect(24, 296, 300, 24);
        QTest::newRow("SName_CB") << u"SName_CB"_qs << QRect(24, 352, 645, 24);
        QTest::newRow("Specialization_CB") << u"Specialization_CB"_qs << QRect(24, 392, 645, 24);
        QTest::newRow("Kw_CB") << u"Kw_CB"_qs << QRect(24, 432, 645, 24);
        QTest::newRow("PasportEdit") << u"PasportEdit"_qs << QRect(24, 480, 300, 21);
        QTest::newRow("DSeria_Edit") << u"DSeria_Edit"_qs << QRect(368, 120, 300, 24);
        QTest::newRow("DNum_Edit") << u"DNum_Edit"_qs << QRect(368, 168, 300, 24);
        QTest::newRow("IssDate_C") << u"IssDate_C"_qs << QRect(368, 216, 300, 24);
        QTest::newRow("YearBegin_CB") << u"YearBegin_CB"_qs << QRect(368, 256, 300, 24);
        QTest::newRow("YearEnd_CB") << u"YearEnd_CB"_qs << QRect(368, 296, 300, 24);
        QTest::newRow("CancelButton") << u"CancelButton"_qs << QRect(512, 472, 75, 25);
        QTest::newRow("AddDiplomButton") << u"AddDiplomButton"_qs << QRect(592, 472, 75, 25);
    }
    void controlsSitWhereDesigned()
    {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        Fixture t;
        QCOMPARE(t.get(control)->geometry(), geometry);
    }

    void confirmation_data()
    {
        // A row overwrites one control of a valid record, then sets the date and type. An empty
        // message means that none may appear, and an empty focus means that it is not checked.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("accepted");
        // The valid record ends in 2006, so the first date is a year too early and the second is
        // in time.
        const QDate y2005(2005, 6, 30), y2006(2006, 6, 30);
        QTest::newRow("valid") << u"RegNo_Edit"_qs << u"7"_qs << y2006 << 0 << QString()
                               << QString() << true;
        // With 2007 against 2006 the focus goes to the end year, although the start year is the
        // one changed here.
        QTest::newRow("start after end") << u"YearBegin_CB"_qs << u"2007"_qs << y2006 << 0
                                         << endBeforeStartMessage() << u"YearEnd_CB"_qs << false;
        QTest::newRow("issued before the end year")
            << u"RegNo_Edit"_qs << u"7"_qs << y2005 << 0 << issueBeforeEndMessage()
            << u"YearEnd_CB"_qs << false;
        // The same early date as in the row above passes for type 1, so the rule on the issue year
        // does not bind that type.
        QTest::newRow("duplicate type issued early")
            << u"RegNo_Edit"_qs << u"7"_qs << y2005 << 1 << QString() << QString() << true;
        // The date is early and the type is 0, which would be refused with the start year 2001; a
        // dash there lifts the rule on the issue year as well.
        QTest::newRow("start year a dash")
            << u"YearBegin_CB"_qs << u"-"_qs << y2005 << 0 << QString() << QString() << true;
        QTest::newRow("no date of issue")
            << u"RegNo_Edit"_qs << u"7"_qs << QDate() << 0 << issueDateMissingMessage()
            << u"IssDate_C"_qs << false;
        QTest::newRow("start year no number")
            << u"YearBegin_CB"_qs << u"2ООО"_qs << y2005 << 0
            << yearNotNumericMessage(u"Год поступления"_qs) << u"YearBegin_CB"_qs << false;
        // Leading digits are not enough: the whole text has to be a number.
        QTest::newRow("end year no number")
            << u"YearEnd_CB"_qs << u"2006г"_qs << y2006 << 0
            << yearNotNumericMessage(u"Год окончания"_qs) << u"YearEnd_CB"_qs << false;
        // Issued in 2005 with the end year 2006, yet accepted: so early a start year also lifts
        // the comparison with the issue date.
        QTest::newRow("start year 1980")
            << u"YearBegin_CB"_qs << u"1980"_qs << y2005 << 0 << QString() << QString() << true;
        // The start year 2001 lies after 1990, yet the record is accepted, so an end year this
        // early is not compared with the start.
        QTest::newRow("end year 1990")
            << u"YearEnd_CB"_qs << u"1990"_qs << y2005 << 0 << QString() << QString() << true;
        // Four digits are too few; the valid record's five pass.
        QTest::newRow("number too short") << u"DNum_Edit"_qs << u"1234"_qs << y2006 << 0
                                          << numberTooShortMessage() << u"DNum_Edit"_qs << false;
        // The length is fine here, so the letter alone causes the refusal. It stands for a value
        // loaded from a record, not one typed.
        QTest::newRow("stored number not numeric")
            << u"DNum_Edit"_qs << u"12А45"_qs << y2006 << 0 << numberNotNumericMessage()
            << u"DNum_Edit"_qs << false;
        // Two characters would also be too short, but the message is about digits, so that check
        // comes first.
        QTest::newRow("number -1") << u"DNum_Edit"_qs << u"-1"_qs << y2006 << 0
                                   << numberNotNumericMessage() << u"DNum_Edit"_qs << false;
        // This row and the next two are refused in silence: the dialog stays open and no message
        // appears.
        QTest::newRow("empty patronymic")
            << u"O_Edit"_qs << QString() << y2006 << 0 << QString() << QString() << false;
        QTest::newRow("no qualification")
            << u"Kw_CB"_qs << QString() << y2006 << 0 << QString() << QString() << false;
        QTest::newRow("empty personal number")
            << u"PasportEdit"_qs << QString() << y2006 << 0 << QString() << QString() << false;
    }
    void confirmation()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QDate, issued);
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, accepted);
        Fixture t;
        t.fillValid();
        // The rows name only combo boxes and line edits, which is what makes the static_cast below
        // valid; the date has its own column.
        QWidget* w = t.get(control);
        if (auto* box = qobject_cast<QComboBox*>(w))
            box->setEditText(value);
        else
            static_cast<QLineEdit*>(w)->setText(value);
        // An invalid date empties the box this way, while setDate would ignore it and keep the old
        // one.
        t.get<DateBox>(u"IssDate_C"_qs)->setEnteredDate(issued);
        t.box(u"DType_CB"_qs)->setCurrentIndex(type);
        // No row expects the focus to end up here, so a match below means that the dialog moved
        // it.
        t.edit(u"RegNo_Edit"_qs)->setFocus();

        QTest::mouseClick(t.get(u"AddDiplomButton"_qs), Qt::LeftButton);
        // The whole list is compared, so a second message for the same record would fail the row.
        QCOMPARE(t.op.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(t.form->result() == QDialog::Accepted, accepted);
        QCOMPARE(t.form->isVisible(), !accepted);
        if (!focus.isEmpty())
            QCOMPARE(focusedControl(), focus);
    }

    void duplicateAgainstTheRegister()
    {
        Fixture t;
        // The person differs from the one filled in below; only the series and number agree, and
        // that is enough for a duplicate.
        t.state.records = {
            recordLine({u"1"_qs, u"0"_qs, u"0"_qs, u"Иванов"_qs, u"Иван"_qs, u"Иванович"_qs,
                        u"2001"_qs, u"2006"_qs, u"30.06.2006"_qs, u"АБ"_qs, u"12345"_qs})};
        // The records were replaced directly, so the index of keys has to be told that it is out
        // of date.
        t.state.keyIndex.invalidate();
        t.fillValid();
        t.form->confirmRecord();
        QCOMPARE(t.op.messages, QStringList{duplicateDocumentMessage()});
        QCOMPARE(focusedControl(), u"DNum_Edit"_qs);
        QVERIFY(t.form->isVisible());

        // The record being edited keeps its own key.
        t.op.messages.clear();
        // With the record's own series and number given as the key under edit, the same record
        // that was just refused is accepted.
        t.form->setEditKey({0, u"АБ"_qs, u"12345"_qs});
        t.form->confirmRecord();
        QVERIFY(t.op.messages.isEmpty());
        QCOMPARE(t.form->result(), int(QDialog::Accepted));
    }

    void showingAsTheCommandsDo_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void showingAsTheCommandsDo()
    {
        QFETCH(bool, confirm);
        Fixture t;
        t.fillValid();
        EditorFields fields = t.form->currentFields();
        // The fixture has already shown the form, and the call under test must open it itself.
        t.form->hide();
        // Number and school are made to differ from what the form holds, so the checks can tell
        // that the values came from the argument.
        fields.number = u"54321"_qs;
        fields.school = 7;
        QString focusOnShow;
        // Queued before show(), which returns only once the dialog is closed; the timer fires
        // inside that wait and ends it. The lambda may capture locals by reference for the same
        // reason.
        QTimer::singleShot(0, t.form.get(), [&] {
            focusOnShow = t.form->focusWidget() ? t.form->focusWidget()->objectName() : QString();
            t.edit(u"I_Edit"_qs)->setText(u"Павел"_qs);
            if (confirm)
                t.form->confirmRecord();
            else
                t.form->cancelEditing();
        });
        QCOMPARE(t.form->show(fields, EditKey{}), confirm);
        QCOMPARE(focusOnShow, u"RegNo_Edit"_qs);
        QCOMPARE(t.get<QLabel>(u"SchoolNameLabel"_qs)->text(), t.classifiers.SchoolNameById(7));
        // The argument is written back only on OK; after Cancel the caller keeps the old first
        // name although the box was changed.
        QCOMPARE(fields.firstName, confirm ? u"Павел"_qs : u"Пётр"_qs);
        QCOMPARE(fields.number, u"54321"_qs);
        QCOMPARE(fields.school, 7);
    }

    void specialityLists()
    {
        // The parts after the leading number are speciality, specialisation and qualification. The
        // lines cover a speciality with two choices, one listed twice, one with empty parts and a
        // qualification with a semicolon.
        Fixture t({u"1~Экономика~Финансы~Экономист"_qs, u"2~Экономика~Учёт~Бухгалтер"_qs,
                   u"3~Право~-~Юрист"_qs, u"4~Право~-~Юрист"_qs, u"5~Биология~~"_qs,
                   u"6~Физика~-~Физик; преподаватель физики"_qs});
        QComboBox* spec = t.box(u"SName_CB"_qs);
        QComboBox* spz = t.box(u"Specialization_CB"_qs);
        QComboBox* kw = t.box(u"Kw_CB"_qs);
        auto items = [](QComboBox* box) {
            QStringList list;
            for (int i = 0; i < box->count(); ++i)
                list.append(box->itemText(i));
            return list;
        };
        // Six lines give four entries: repeats are merged and the rest are sorted.
        QCOMPARE(items(spec),
                 (QStringList{u"Биология"_qs, u"Право"_qs, u"Физика"_qs, u"Экономика"_qs}));
        // The empty qualification adds no entry, and the semicolon does not split one in two.
        QCOMPARE(items(kw), (QStringList{u"Бухгалтер"_qs, u"Физик; преподаватель физики"_qs,
                                         u"Экономист"_qs, u"Юрист"_qs}));
        QCOMPARE(spec->currentIndex(), -1);

        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is sent by hand. A failed QVERIFY leaves only this lambda, and the test runs on.
        auto pick = [](QComboBox* box, const QString& text) {
            const int i = box->findText(text);
            QVERIFY(i >= 0);
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
        };
        // Both lines for this speciality agree, so each of the other boxes has one choice and is
        // filled with it.
        pick(spec, u"Право"_qs);
        QCOMPARE(items(spz), QStringList{u"-"_qs});
        QCOMPARE(spz->currentText(), u"-"_qs);
        QCOMPARE(kw->currentText(), u"Юрист"_qs);

        // Now there are two choices in each list, so nothing is filled in and the values from the
        // previous pick are cleared.
        pick(spec, u"Экономика"_qs);
        QCOMPARE(items(spz), (QStringList{u"Учёт"_qs, u"Финансы"_qs}));
        QCOMPARE(spz->currentText(), QString());
        QCOMPARE(items(kw), (QStringList{u"Бухгалтер"_qs, u"Экономист"_qs}));
        QCOMPARE(kw->currentText(), QString());

        // The specialisation narrows the two qualifications to one, which is then filled in.
        pick(spz, u"Финансы"_qs);
        QCOMPARE(items(kw), QStringList{u"Экономист"_qs});
        QCOMPARE(kw->currentText(), u"Экономист"_qs);

        // Reloading all lists keeps what the boxes show.
        spec->setEditText(u"Своя специальность"_qs);
        t.form->reloadChoices();
        QCOMPARE(spec->currentText(), u"Своя специальность"_qs);
        // The operator's own text is shown but does not join the four entries.
        QCOMPARE(spec->count(), 4);
    }

    void typingASpecialityKeepsTheOtherBoxes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byTab");
        QTest::newRow("Enter after the catalogue's speciality") << u"Право"_qs << false;
        QTest::newRow("Tab after the catalogue's speciality") << u"Право"_qs << true;
        // The text has to stay as typed; completion must not swap in the catalogue's capital
        // letter.
        QTest::newRow("Enter after it in small letters") << u"право"_qs << false;
    }
    void typingASpecialityKeepsTheOtherBoxes()
    {
        // Only picking an entry fills the specialisation and qualification from the catalogue:
        // a speciality typed over the one shown leaves what the record holds in the other two.
        QFETCH(QString, typed);
        QFETCH(bool, byTab);
        // Picking this entry would put "-" and "Юрист" into the other boxes, so the different
        // values set below would visibly be lost.
        Fixture t({u"1~Право~-~Юрист"_qs});
        t.fillValid();
        QComboBox* spec = t.box(u"SName_CB"_qs);
        QComboBox* spz = t.box(u"Specialization_CB"_qs);
        QComboBox* kw = t.box(u"Kw_CB"_qs);
        spz->setEditText(u"Гражданское право"_qs);
        kw->setEditText(u"Юрисконсульт"_qs);
        // Emptied first, so that the box ends up holding exactly the typed text.
        spec->setEditText(QString());
        spec->setFocus();
        type(QApplication::focusWidget(), typed);
        if (byTab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            press(QApplication::focusWidget(), Qt::Key_Return, u"\r"_qs);
        // Enter and Tab lead to the same control from here, so one expectation serves all the
        // rows.
        QCOMPARE(focusedControl(), u"Specialization_CB"_qs);
        QCOMPARE(spec->currentText(), typed);
        QCOMPARE(spz->currentText(), u"Гражданское право"_qs);
        QCOMPARE(kw->currentText(), u"Юрисконсульт"_qs);
    }

    void catalogueMissingOrUnreadable()
    {
        Fixture t({u"1~Право~-~Юрист"_qs});
        const QString path = t.location.path(u"spec.xml"_qs);
        QComboBox* spec = t.box(u"SName_CB"_qs);
        QCOMPARE(spec->count(), 1);

        QFile::remove(path);
        QDir().mkdir(path); // exists, but cannot be read as a file
        // An unreadable catalogue is reported once with its path, and the list keeps the entry it
        // had.
        t.form->fillSpecialityLists(0);
        QCOMPARE(t.op.messages.size(), 1);
        QVERIFY2(t.op.messages[0].contains(QDir::toNativeSeparators(path)),
                 qPrintable(t.op.messages[0]));
        QCOMPARE(spec->count(), 1);

        QDir().rmdir(path);
        // A catalogue that is simply absent is no error: the count of messages stays at one from
        // before, but this time the list is emptied.
        t.form->fillSpecialityLists(0);
        QCOMPARE(t.op.messages.size(), 1);
        QCOMPARE(spec->count(), 0);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RecordEditorDialogTest)
#include "tst_gui_record_editor_dialog.moc"
