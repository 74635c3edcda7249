// The record editor's name, series and number boxes with the clipboard: the shortcuts work
// as in any edit box, while a control character never gets in.
#include "records/ui/RecordEditorDialog.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace veritan;
using namespace veritan::test;

class EditorClipboardTest : public QObject
{
    Q_OBJECT

    struct Editor
    {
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
        auto shortcut = [e](Qt::Key key, char16_t code) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(code)));
            QApplication::sendEvent(e, &press);
        };
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();

        shortcut(Qt::Key_A, 0x01);
        QCOMPARE(e->selectedText(), text);
        shortcut(Qt::Key_C, 0x03);
        QCOMPARE(clipboard->text(), text);
        shortcut(Qt::Key_X, 0x18);
        QCOMPARE(e->text(), QString());
        shortcut(Qt::Key_V, 0x16);
        QCOMPARE(e->text(), text);
        shortcut(Qt::Key_Z, 0x1A);
        QCOMPARE(e->text(), QString());

        // A paste that brings a control character along is refused as a whole.
        clipboard->setText(text.left(2) + u'\t');
        shortcut(Qt::Key_V, 0x16);
        QCOMPARE(e->text(), QString());
    }
};

QTEST_MAIN(EditorClipboardTest)
#include "tst_gui_editor_clipboard.moc"
