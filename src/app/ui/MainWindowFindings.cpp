// The main window's panel of records to correct: where it stands, how it is shown and hidden,
// and what a double click on one of its rows does.
#include "app/ui/MainWindow.h"

#include "app/ui/FindingsPanel.h"
#include "app/ui/RegisterModel.h"
#include "records/RecordCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace veritan {

void MainWindow::buildFindingsPanel()
{
    m_findings = new FindingsPanel(m_state, m_classifiers, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_findings);
    // A strip under the list: the list keeps most of the window.
    resizeDocks({m_findings}, {120}, Qt::Vertical);
    QAction* toggle = m_findings->toggleViewAction();
    toggle->setObjectName(QStringLiteral("FindingsIt"));
    toggle->setText(QStringLiteral("Записи с замечаниями"));
    if (auto* service = menuBar()->findChild<QMenu*>(QStringLiteral("ServisIt"))) {
        service->addSeparator()->setObjectName(QStringLiteral("FindingsSeparator"));
        service->addAction(toggle);
    }
    connect(m_findings, &FindingsPanel::recordActivated, this, [this](qsizetype record) {
        runCommand(QStringLiteral("Исправить"), [this, record] {
            focusRecord(record);
            // As the edit command would: not in a register opened read-only.
            if (commandEnabled(Command::EditRecord))
                m_records->editRecordAt(record);
        });
    });
}

} // namespace veritan
