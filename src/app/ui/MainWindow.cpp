// The main window: its start, the command guard and command state, and what the register
// tells it (redraws, records added, changed and removed, closing).
#include "app/ui/MainWindow.h"

#include "app/CommandState.h"
#include "app/RegisterCommands.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/FindingsPanel.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/QtOperator.h"
#include "core/BackgroundJob.h"
#include "core/ui/ScreenFit.h"
#include "app/ui/RegisterModel.h"
#include "core/CommandGuard.h"
#include "merge/ui/SchoolCorrection.h"
#include "records/RecordCommands.h"
#include "records/ui/RecordEditorDialog.h"
#include "reference/ClassifierLoader.h"
#include "reference/ui/InstitutionDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace veritan {

MainWindow::MainWindow(const SettingsLocation& location, QWidget* parent)
    : MainWindow(nullptr, location, StartScreen::Shown, parent)
{
}

MainWindow::MainWindow(Operator& op, const SettingsLocation& location, StartScreen startScreen,
                       QWidget* parent)
    : MainWindow(&op, location, startScreen, parent)
{
}

MainWindow::MainWindow(Operator* op, const SettingsLocation& location, StartScreen startScreen,
                       QWidget* parent)
    : QMainWindow(parent), m_op(op), m_location(location)
{
    if (!m_op) {
        m_ownOperator = std::make_unique<QtOperator>(this);
        m_ownOperator->schoolCorrection = [this](const SchoolCorrectionRequest& request) {
            return askSchoolCorrection(m_classifiers, request, this);
        };
        m_ownOperator->statisticCounts = [this] {
            return veritan::statisticCounts(m_state, m_classifiers);
        };
        m_ownOperator->rememberWindowPlaces(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
            QStringLiteral("/windows.ini"));
        m_op = m_ownOperator.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(applicationTitle());
    resize(995, 531);
    setAcceptDrops(true);

    buildActions();
    buildToolBar();
    buildMenu();
    buildList();
    buildStatusBar();
    buildFindingsPanel();
    buildFilterBar();
    fitBarsOnScreen();

    startUp(startScreen);

    // The progress window comes after the window's own start, hidden until an operation runs.
    m_waitForm = new ProgressWindow(this);
    // The filter bar and the findings panel read the register too.
    m_waitForm->setHeldOffWidgets({m_toolBar, menuBar(), m_list,
                                   findChild<QWidget*>(QStringLiteral("FilterBar")), m_findings});
    connect(m_waitForm, &ProgressWindow::shownChanged, m_model, &RegisterModel::setHeld);
    connect(m_waitForm, &ProgressWindow::shownChanged, m_findings, &FindingsPanel::setHeld);
    // A long command rewrites the lines: no copy of the list is held meanwhile.
    connect(m_waitForm, &ProgressWindow::shownChanged, this, [this](bool shown) {
        if (shown)
            m_choicesJob->stop();
    });
    m_commands = std::make_unique<RegisterCommands>(m_state, m_classifiers, m_location, *m_op,
                                                    *m_waitForm, *this);
    // The record editor fills its lists from the classifiers and its defaults from the
    // institution attributes, so it comes after both.
    m_editor = new RecordEditorDialog(m_classifiers, m_state, m_location, *m_op, this);
    m_records = std::make_unique<RecordCommands>(m_state, m_classifiers, *m_op, *this, *m_editor);
}

MainWindow::~MainWindow() = default;

Progress& MainWindow::progress()
{
    return *m_waitForm;
}

void MainWindow::fitBarsOnScreen()
{
    // The toolbar and the filter bar need more than the given width, and get it where the
    // screen has room. On a narrower screen the filter bar's choice boxes give way, so that
    // the window still opens whole on it.
    resize(size().expandedTo(QSize(minimumSizeHint().width(), 0)));
    const QScreen* screen = this->screen();
    const int frame = 8; // the window manager's borders, left and right
    auto* bar = findChild<QWidget*>(QStringLiteral("FilterBar"));
    if (screen && bar && width() > screen->availableGeometry().width() - frame) {
        for (QComboBox* box : bar->findChildren<QComboBox*>())
            box->setMinimumWidth(box->minimumSizeHint().width() / 3);
        // The sizes kept of the bar and of what holds it are taken anew.
        bar->updateGeometry();
        centralWidget()->updateGeometry();
    }
    fitOnScreen(*this);
}

void MainWindow::startUp(StartScreen startScreen)
{
    if (startScreen == StartScreen::Shown)
        showStartScreen();
    const LoadedSettings settings = loadClassifiers(m_location, m_classifiers, *m_op);
    if (!settings.ok)
        return;
    if (settings.columns)
        applyColumnVisibility(*settings.columns);
    m_state.currentSchoolId = settings.attributes.schoolId;
    m_state.currentYear = settings.attributes.year;
    if (settings.attributesMissing && startScreen == StartScreen::Shown)
        askInstitutionAttributes();
    updateCommandStates();
    m_started = true;
}

void MainWindow::showStartScreen()
{
    showAboutWindow(m_location, *m_op, this);
}

void MainWindow::askInstitutionAttributes()
{
    // At the first start the record editor does not exist yet; it reads the stored values
    // when it is created.
    InstitutionDialog form(m_classifiers, m_state, m_location, *m_op, {}, this);
    form.exec();
}

bool MainWindow::commandEnabled(Command command) const
{
    const QAction* a = action(command);
    const QVariant switched = a->property(CommandEnabledProperty);
    return switched.isValid() ? switched.toBool() : a->isEnabled();
}

bool MainWindow::runCommand(const QString& name, const std::function<void()>& body)
{
    NullProgress noWindowYet;
    Progress& shown = m_waitForm ? static_cast<Progress&>(*m_waitForm) : noWindowYet;
    CommandGuard guard(*m_op, shown, [this] { resyncAfterFailure(); });
    return guard.run(name, body);
}

void MainWindow::resyncAfterFailure()
{
    // The rows shown again from what the register now holds.
    if (m_state.isOpen())
        m_model->reload();
    else
        m_model->clear();
    updateCommandStates();
}

void MainWindow::updateCommandStates()
{
    const RegisterPhase phase = registerPhase(m_state.fileName, m_model->recordCount());
    const HistoryOffer history{m_state.history.canUndo(), m_state.history.canRedo()};
    action(Command::Undo)->setText(RecordCommands::undoText(m_state.history));
    action(Command::Redo)->setText(RecordCommands::redoText(m_state.history));
    for (int c = 0; c < CommandCount; ++c) {
        const bool enabled =
            enabledIn(Command(c), phase, m_state.isOpen() && m_state.isReadOnly(), history);
        QAction* a = action(Command(c));
        a->setEnabled(enabled);
        // An invisible action reads as disabled; its state is kept here as well.
        a->setProperty(CommandEnabledProperty, enabled);
    }
}

// --- RegisterView ---

void MainWindow::registerRedrawn()
{
    m_model->reload();
    m_findings->registerChanged();
    refreshFilterChoicesInBackground();
}

void MainWindow::registerClosed()
{
    // The choices of the register closed are no longer wanted.
    m_choicesJob->stop();
    m_model->clear();
    m_findings->registerChanged();
}

void MainWindow::setTitle(const QString& title)
{
    setWindowTitle(m_state.isOpen() && m_state.isReadOnly()
                       ? title + QStringLiteral(" (только чтение)")
                       : title);
}

void MainWindow::setRecordCountText(const QString& text)
{
    m_statusPanels[0]->setText(text);
}

void MainWindow::updateCommandState()
{
    updateCommandStates();
}

void MainWindow::recordAppended(qsizetype recordIndex)
{
    if (!m_model->recordAppended(recordIndex))
        hiddenByFilter(recordIndex, QStringLiteral("добавлена"));
    m_findings->registerChanged();
    if (m_list->currentIndex().isValid())
        m_list->scrollTo(m_list->currentIndex());
}

void MainWindow::recordChanged(qsizetype recordIndex)
{
    if (!m_model->recordChanged(recordIndex))
        hiddenByFilter(recordIndex, QStringLiteral("исправлена"));
    m_findings->registerChanged();
    // The edited row may have moved in the sort; the focus went with it.
    if (m_list->currentIndex().isValid())
        m_list->scrollTo(m_list->currentIndex());
}

void MainWindow::recordRemoved(qsizetype recordIndex)
{
    m_model->recordRemoved(recordIndex);
    m_findings->registerChanged();
}

void MainWindow::recordInserted(qsizetype recordIndex)
{
    if (!m_model->recordInserted(recordIndex))
        hiddenByFilter(recordIndex, QStringLiteral("восстановлена"));
    m_findings->registerChanged();
}

void MainWindow::focusRecord(qsizetype recordIndex)
{
    const int row = m_model->rowOfRecord(recordIndex);
    if (row < 0)
        return;
    const QModelIndex current = m_list->currentIndex();
    const QModelIndex target = m_model->index(row, current.isValid() ? current.column() : 0);
    m_list->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    m_list->scrollTo(target);
}

std::optional<qsizetype> MainWindow::focusedRecord() const
{
    const qsizetype record = m_model->recordAt(m_list->currentIndex().row());
    return record >= 0 ? std::optional<qsizetype>(record) : std::nullopt;
}

std::optional<qsizetype> MainWindow::focusedRowNumber() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? std::optional<qsizetype>(current.row() + 1) : std::nullopt;
}

// --- commands ---

void MainWindow::closeEvent(QCloseEvent* event)
{
    confirmClose(event);
}

void MainWindow::confirmClose(QCloseEvent* event)
{
    // A running operation pumps events; it must finish before the register goes away.
    if (m_waitForm && m_waitForm->isShown()) {
        event->ignore();
        return;
    }
    bool closed = false;
    runCommand(QStringLiteral("Выход"), [&] { closed = m_commands->closeFile(); });
    if (!closed && m_state.isOpen()) {
        // The operator chose to save and the save failed: the changes are only in memory.
        if (m_state.modified &&
            !m_op->confirm(QStringLiteral("Файл не сохранен. Закрыть программу без сохранения?"))) {
            event->ignore();
            return;
        }
        m_state.modified = false;
        runCommand(QStringLiteral("Выход"), [&] { m_commands->closeFile(); });
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons without a hint show no tooltip.
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace veritan
