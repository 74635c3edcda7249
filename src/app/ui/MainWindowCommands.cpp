// The main window's commands: each hands the register to the logic of its subsystem or opens
// the dialog that edits a settings file.
#include "app/ui/MainWindow.h"

#include "app/ListTableExport.h"
#include "app/RegisterCommands.h"
#include "app/UserManual.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/RegisterModel.h"
#include "core/Operator.h"
#include "exchange/XmlExchange.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "records/RecordCommands.h"
#include "records/ui/RecordEditorDialog.h"
#include "reference/ui/ColumnsDialog.h"
#include "reference/ui/InstitutionDialog.h"
#include "reference/ui/SpecialityCatalogDialog.h"
#include "stats/StatisticReport.h"
#include "table/TableWriter.h"
#include "table/ui/TableImportCommand.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace veritan {

void MainWindow::newFile()
{
    m_commands->newFile();
}

void MainWindow::openFile()
{
    m_commands->openFile();
}

// Wraps itself in runCommand() because it is reached from a drop or the command line as well. The
// result comes out through the captured flag: when openNamedFile() throws, the assignment is never
// made and the caller gets false, just as when it returns false itself.
bool MainWindow::openPath(const QString& path)
{
    bool opened = false;
    runCommand(QStringLiteral("Открыть"), [&] { opened = m_commands->openNamedFile(path); });
    return opened;
}

bool MainWindow::openFromCommandLine(const QByteArray& name)
{
    const QString path = QFile::decodeName(name);
    // Decoding replaces bytes that are not valid in the system's encoding, so encoding the result
    // again gives other bytes. In UTF-8 a lone byte FF becomes U+FFFD, which encodes as EF BF BD
    // and no longer equals the name that came in.
    if (QFile::encodeName(path) != name) {
        m_op->message(QStringLiteral("Файл \"") + path +
                      QStringLiteral("\" не открыт: его имя не в кодировке системы (UTF-8). "
                                     "Переименуйте файл."));
        return false;
    }
    return openPath(path);
}

QString MainWindow::droppedRegister(const QMimeData* data)
{
    // Two files dragged together are refused as a whole instead of opening the first of them,
    // since only one register can be open.
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    // Only the part after the last dot counts, in any case: "a.b.XML" gives "xml" and is taken.
    // The name alone decides here; whether the file exists or can be read shows when it is opened.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"diplom" || ext == u"xml" || ext == u"tarvik" ? path : QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // While an operation runs, or a dialog is open, nothing else is opened.
    if (!droppedRegister(event->mimeData()).isEmpty() && !m_waitForm->isShown() &&
        !QApplication::activeModalWidget())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedRegister(event->mimeData());
    // Tested again although dragEnterEvent() did so: an operation or a dialog may have started
    // while the drag was over the window.
    if (path.isEmpty() || m_waitForm->isShown() || QApplication::activeModalWidget())
        return;
    event->acceptProposedAction();
    // The drag source waits for the drop to end; the questions of opening come after it.
    QTimer::singleShot(0, this, [this, path] { openPath(path); });
}

void MainWindow::saveFile()
{
    m_commands->saveFile();
}

void MainWindow::closeFile()
{
    m_commands->closeFile();
}

void MainWindow::addRecord()
{
    m_records->addRecord();
}

void MainWindow::deleteRecord()
{
    m_records->deleteRecord();
}

void MainWindow::editRecord()
{
    m_records->editRecord();
}

void MainWindow::undoChange()
{
    // When undo() names no record there is nothing to go to, and the focus stays where it is.
    if (const auto record = m_records->undo())
        focusRecord(*record);
}

void MainWindow::redoChange()
{
    if (const auto record = m_records->redo())
        focusRecord(*record);
}

void MainWindow::mergeFiles()
{
    veritan::mergeRegisters(m_classifiers, *m_op, progress());
}

void MainWindow::showStatistics()
{
    veritan::showStatisticReport(m_state, m_classifiers, *m_op, progress());
}

void MainWindow::exportToXml()
{
    veritan::exportRegister(m_state, m_classifiers, *m_op, &progress());
}

void MainWindow::importFromTarvik()
{
    veritan::importLegacyFile(m_state, m_classifiers, *m_op, progress(), *this);
}

void MainWindow::importFromTable()
{
    importTableRows(m_state, m_classifiers, m_location, *m_op, progress(), *this, this);
}

void MainWindow::exportToTable()
{
    // Offers the folder of the open register and its base name with the ending .xlsx.
    const QString path = m_op->saveFile(
        tableSaveFilter(), QFileInfo(m_state.fileName)
                               .dir()
                               .filePath(fileBaseName(m_state.fileName) + QStringLiteral(".xlsx")));
    // An empty path ends the command before anything is written and without a message.
    if (path.isEmpty())
        return;
    // The list as shown: its visible columns in their order on screen, its rows in its order.
    std::vector<int> columns;
    // The header counts sections by place on screen, and logicalIndex() turns a place into a
    // column number. When column 4 has been dragged to the front, logicalIndex(0) is 4 and 4 is
    // written first. Hidden sections keep a place and are counted too, so they have to be passed
    // over.
    const QHeaderView* header = m_list->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            columns.push_back(header->logicalIndex(v));
    const QString error =
        exportListTable(path, m_state.records, m_model->displayOrder(), m_model->cells(), columns,
                        OutputMode::asPrivateAs(m_state.fileName));
    // An empty error text stands for success. The number told is that of the rows shown, which is
    // below the number of records while a filter hides some.
    m_op->message(error.isEmpty() ? exportTableDoneMessage(path, m_model->rowCount()) : error);
}

void MainWindow::editInstitution()
{
    // The record editor lives as long as the run and keeps its choice lists, so the dialog is
    // given a callback to have them loaded anew. The form may hold references to the window's
    // members because exec() returns before they can go.
    InstitutionDialog form(
        m_classifiers, m_state, m_location, *m_op, [this] { m_editor->reloadChoices(); }, this);
    form.exec();
}

void MainWindow::editSpecialityCatalog()
{
    SpecialityCatalogDialog form(
        m_location, *m_op, [this] { m_editor->reloadChoices(); }, this);
    form.exec();
}

void MainWindow::editColumnVisibility()
{
    // The dialog starts from what the list shows now and hands its result back through
    // applyColumnVisibility(), which also renews a filter that is set.
    ColumnsDialog form(
        columnVisibility(), m_location, *m_op,
        [this](const ColumnVisibility& visibility) { applyColumnVisibility(visibility); }, this);
    form.exec();
}

void MainWindow::showAbout()
{
    showAboutWindow(m_location, *m_op, this);
}

void MainWindow::showManual()
{
    openManual(m_location, *m_op);
}

void MainWindow::exitApplication()
{
    // Goes through closeEvent(), so leaving by the menu and by the window's own close button take
    // the same path.
    close();
}

} // namespace veritan
