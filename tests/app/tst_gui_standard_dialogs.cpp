// Qt's standard dialogs speak Russian whatever the system's language: the file dialog, the
// print and preview dialogs and the message box. The fixed dialogs and message boxes carry no
// buttons to minimise or maximise; the file dialog's columns hold their texts, and a printout to
// a file is offered under the name of what is printed.
#include "app/ui/FileDialogColumns.h"
#include "app/ui/PrintTarget.h"
#include "app/ui/QtOperator.h"
#include "app/ui/QtTranslations.h"
#include "core/ui/FixedDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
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

    // The file dialog names a folder in Russian and leaves every column room for its text.
    void fileDialogColumnsAreRussianAndWide()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"папка"_s));
        QFile file(QDir(dir.path()).filePath(u"реестр.diplom"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFileDialog dialog(nullptr, u"Открыть"_s, dir.path(), u"Веритан (*.diplom)"_s);
        widenFileDialogColumns(dialog);
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(u"treeView"_s);
        QVERIFY(list);
        QVERIFY(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
        const QAbstractItemModel& model = *list->model();
        const int folderRow =
            model.index(0, 0, list->rootIndex()).data().toString() == u"папка"_s ? 0 : 1;
        QCOMPARE(model.index(folderRow, 2, list->rootIndex()).data().toString(), u"Папка"_s);
        // The file's type and date come in after the list is read; the columns follow them.
        QString cut;
        const auto everyTextFits = [&] {
            for (int row = 0; row < 2; ++row)
                for (int column = 1; column < list->header()->count(); ++column) {
                    cut = model.index(row, column, list->rootIndex()).data().toString();
                    if (list->fontMetrics().horizontalAdvance(cut) >=
                        list->header()->sectionSize(column))
                        return false;
                }
            return true;
        };
        QVERIFY2(QTest::qWaitFor(everyTextFits), qPrintable(cut));
    }

    // A printout to a file is offered under the name of what is printed, in its folder.
    void printToFileOffersTheSourcesName()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        offerPdfBeside(printer, u"/data/регистр/uni.2009.diplom"_s);
        QCOMPARE(printer.outputFileName(), u"/data/регистр/uni.2009.pdf"_s);
        QCOMPARE(printer.docName(), u"uni.2009.diplom"_s);
    }

    // Message boxes cannot be minimised: the window manager would take the main window with them.
    void messageBoxesHaveNothingToMinimise_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("message") << 0;
        QTest::newRow("question") << 1;
        QTest::newRow("error") << 2;
    }
    void messageBoxesHaveNothingToMinimise()
    {
        QFETCH(int, kind);
        QtOperator op;
        Qt::WindowFlags flags;
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            shown = qobject_cast<QMessageBox*>(box) != nullptr;
            if (box) {
                flags = box->windowFlags();
                static_cast<QDialog*>(box)->reject();
            }
        });
        if (kind == 0)
            op.message(u"Сообщение"_s);
        else if (kind == 1)
            op.confirm(u"Вопрос?"_s);
        else
            op.reportError(u"Команда"_s, u"ошибка"_s);
        QVERIFY(shown);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
    }
};

QTEST_MAIN(StandardDialogsTest)
#include "tst_gui_standard_dialogs.moc"
