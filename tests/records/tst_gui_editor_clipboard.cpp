// The record editor's name, series and number boxes with the clipboard: the shortcuts work
// as in any edit box, while a control character never gets in.
#include "records/ui/RecordEditorDialog.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace veritan;
using namespace veritan::test;

// Puts text into the dialog's name, series and number boxes by key event, paste and drop, and
// checks what each box then holds. A row builds its own Editor, so no record data passes from one
// row to the next, but the clipboard belongs to the whole application and is cleared or set before
// a test relies on it. The first test follows one chain of shortcuts, each step starting from the
// state the last one left. The second loads a stored value, brings in other text and compares both
// the box and the dialog's fields.
class EditorClipboardTest : public QObject
{
    Q_OBJECT

    struct Editor
    {
        // The order of the members matters: app comes first because the next two are loaded from
        // it, and form comes last so that it is destroyed before the objects it was built with.
        TempApp app;
        Classifiers classifiers = app.loadClassifiers();
        SettingsLocation location = app.location();
        RegisterState state;
        ScriptedOperator op;
        std::unique_ptr<RecordEditorDialog> form;

        Editor()
        {
            form = std::make_unique<RecordEditorDialog>(classifiers, state, location, op);
            form->show();
            // Setting the focus on a box takes effect only in an active window. If activation
            // times out the test merely warns and goes on, so a later comparison is what fails.
            QApplication::setActiveWindow(form.get());
            if (!QTest::qWaitForWindowActive(form.get()))
                qWarning("editor window not active");
        }
    };

private Q_SLOTS:
    // The shortcuts arrive with control characters as their text, as the keyboard sends them.
    void clipboardShortcutsStillWork_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << u"F_Edit"_qs << u"Иванов"_qs;
        QTest::newRow("series") << u"DSeria_Edit"_qs << u"АБ"_qs;
        QTest::newRow("number") << u"DNum_Edit"_qs << u"12345"_qs;
    }
    void clipboardShortcutsStillWork()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        Editor t;
        QLineEdit* e = t.form->findChild<QLineEdit*>(control);
        QVERIFY(e);
        e->setText(text);
        e->setFocus();
        // Ctrl+A arrives with U+0001 as its text, so a filter that judged the text alone would
        // swallow the shortcut. sendEvent returns after the event is handled, so the event can
        // live on the stack.
        auto shortcut = [e](Qt::Key key, char16_t code) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(code)));
            QApplication::sendEvent(e, &press);
        };
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Without this, text left by an earlier row could make the copy check pass.
        clipboard->clear();

        shortcut(Qt::Key_A, 0x01);
        QCOMPARE(e->selectedText(), text);
        shortcut(Qt::Key_C, 0x03);
        QCOMPARE(clipboard->text(), text);
        shortcut(Qt::Key_X, 0x18);
        QCOMPARE(e->text(), QString());
        shortcut(Qt::Key_V, 0x16);
        QCOMPARE(e->text(), text);
        // Undo takes back the paste alone, so the box returns to the empty state after the cut,
        // not to the text before it.
        shortcut(Qt::Key_Z, 0x1A);
        QCOMPARE(e->text(), QString());

        // A paste that brings a control character along is refused as a whole.
        clipboard->setText(text.left(2) + u'\t');
        // The box is empty here, so even the two good characters before the tab would show if the
        // paste were only trimmed.
        shortcut(Qt::Key_V, 0x16);
        QCOMPARE(e->text(), QString());
    }

    // A stored record may already hold characters its boxes would refuse; the filter judges
    // each change, so a paste, a drop or the context menu adds nothing the keys could not.
    void nothingRefusedGetsInWhateverTheBoxHolds_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("brought");
        QTest::addColumn<QString>("expected");
        const QString name = u"Иван\tов\a"_qs;
        // Five cases in three ways give fifteen rows; the way is part of the row name, so a
        // failure says which route let the text in.
        for (const QString& way : {u"Ctrl+V"_qs, u"context menu"_qs, u"drop"_qs}) {
            QTest::addRow("surname holding a tab, %s", qPrintable(way))
                << u"F_Edit"_qs << way << name << name << name;
            QTest::addRow("series holding a control character, %s", qPrintable(way))
                << u"DSeria_Edit"_qs << way << u"В\x01С"_qs << name << u"В\x01С"_qs;
            QTest::addRow("number holding a tab, %s", qPrintable(way))
                << u"DNum_Edit"_qs << way << u"123\t45"_qs << name << u"123\t45"_qs;
            QTest::addRow("letters into a clean number, %s", qPrintable(way))
                << u"DNum_Edit"_qs << way << u"12345"_qs << u"Иванов"_qs << u"12345"_qs;
            // The counterpart of the rows above: a tab already in the box must not block good
            // text, which lands after it.
            QTest::addRow("good text into a box holding a tab, %s", qPrintable(way))
                << u"F_Edit"_qs << way << name << u"-Петрова"_qs << name + u"-Петрова"_qs;
        }
    }
    void nothingRefusedGetsInWhateverTheBoxHolds()
    {
        QFETCH(QString, control);
        QFETCH(QString, way);
        QFETCH(QString, stored);
        QFETCH(QString, brought);
        QFETCH(QString, expected);
        Editor t;
        // Starts from the dialog's own fields and blanks the three under test, so that only the
        // chosen box holds the stored text.
        EditorFields fields = t.form->currentFields();
        fields.surname = fields.series = fields.number = QString();
        (control == u"F_Edit"_qs      ? fields.surname
         : control == u"DSeria_Edit"_qs ? fields.series
                                        : fields.number) = stored;
        t.form->setFields(fields);
        QLineEdit* e = t.form->findChild<QLineEdit*>(control);
        QVERIFY(e);
        QCOMPARE(e->text(), stored);
        e->setFocus();
        // The caret goes to the end with nothing selected, so brought text is appended and cannot
        // replace what is stored.
        e->end(false);

        if (way == u"drop"_qs) {
            QMimeData data;
            data.setText(brought);
            // Three pixels inside the right edge lies beyond these short texts, so the drop also
            // lands at the end.
            const QPoint at(e->width() - 3, e->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e, &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e, &drop);
        } else {
            QGuiApplication::clipboard()->setText(brought);
            if (way == u"context menu"_qs) {
                // The slot behind the menu's Paste entry; no key event is sent, so a filter on
                // keystrokes alone would miss it.
                e->paste();
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier,
                                QString(QChar(0x16)));
                QApplication::sendEvent(e, &press);
            }
        }
        QCOMPARE(e->text(), expected);
        // The fields handed back by the dialog must agree with what the box shows.
        const EditorFields shown = t.form->currentFields();
        QCOMPARE(control == u"F_Edit"_qs      ? shown.surname
                 : control == u"DSeria_Edit"_qs ? shown.series
                                                : shown.number,
                 expected);
    }
};

QTEST_MAIN(EditorClipboardTest)
#include "tst_gui_editor_clipboard.moc"
