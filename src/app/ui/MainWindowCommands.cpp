// The main window's commands: each hands the register to the logic of its subsystem or opens
// the dialog that edits a settings file.
#include "app/ui/MainWindow.h"

#include "app/RegisterCommands.h"
#include "app/UserManual.h"
#include "app/ui/AboutDialog.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "records/RecordCommands.h"
#include "records/ui/RecordEditorDialog.h"
#include "reference/ui/ColumnsDialog.h"
#include "reference/ui/InstitutionDialog.h"
#include "reference/ui/SpecialityCatalogDialog.h"
#include "register/XmlExchange.h"
#include "stats/StatisticReport.h"

namespace veritan {

void MainWindow::newFile()
{
    m_commands->newFile();
}

void MainWindow::openFile()
{
    m_commands->openFile();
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
    veritan::exportRegister(m_state, m_classifiers, *m_op);
}

void MainWindow::importFromTarvik()
{
    veritan::importLegacyFile(m_state, m_classifiers, *m_op, progress(), *this);
}

void MainWindow::editInstitution()
{
    InstitutionDialog form(
        m_classifiers, m_state, m_location, *m_op, [this] { m_editor->InitVariables(); }, this);
    form.exec();
}

void MainWindow::editSpecialityCatalog()
{
    SpecialityCatalogDialog form(
        m_location, *m_op, [this] { m_editor->InitVariables(); }, this);
    form.exec();
}

void MainWindow::editColumnVisibility()
{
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
    close();
}

} // namespace veritan
