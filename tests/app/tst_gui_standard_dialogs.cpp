// Qt's standard dialogs speak Russian whatever the system's language: the file dialog, the
// print and preview dialogs and the message box. The fixed dialogs carry no buttons to
// minimise or maximise.
#include "app/ui/QtTranslations.h"
#include "core/ui/FixedDialog.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

using namespace veritan;
using namespace Qt::StringLiterals;

namespace {

QStringList buttonTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        texts.append(b->text().remove(u'&'));
    return texts;
}

} // namespace

class StandardDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(installQtTranslations(*QCoreApplication::instance())); }

    void russianButtons()
    {
        QFileDialog files(nullptr, u"Открыть"_s, QDir::tempPath(), u"Веритан (*.diplom)"_s);
        files.setFileMode(QFileDialog::ExistingFiles);
        files.show();
        QVERIFY(buttonTexts(files).contains(u"Отмена"_s));
        QVERIFY(buttonTexts(files).contains(u"Открыть"_s));

        QPrinter printer;
        QPrintDialog print(&printer);
        print.show();
        QVERIFY2(buttonTexts(print).contains(u"Отмена"_s),
                 qPrintable(buttonTexts(print).join(u'|')));
        QVERIFY(buttonTexts(print).contains(u"Печать"_s));
        print.reject();

        QPrintPreviewDialog preview(&printer);
        preview.show();
        QVERIFY(preview.windowTitle().contains(u"Предварительный просмотр"_s) ||
                !preview.findChildren<QAction*>().isEmpty());
        QStringList actions;
        for (const QAction* a : preview.findChildren<QAction*>())
            actions.append(a->text());
        QVERIFY2(actions.contains(u"Печать"_s), qPrintable(actions.join(u'|')));
        preview.close();

        QMessageBox box(QMessageBox::Question, u"Веритан"_s, u"?"_s,
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.show();
        QVERIFY(buttonTexts(box).contains(u"Отмена"_s));
    }

    void fixedDialogHasCloseButtonAlone()
    {
        QDialog dialog;
        setUpFixedDialog(dialog, "Fixed", u"Настройка"_s, 300, 200);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    }
};

QTEST_MAIN(StandardDialogsTest)
#include "tst_gui_standard_dialogs.moc"
