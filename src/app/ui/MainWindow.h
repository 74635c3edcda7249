// The main window: toolbar, main menu, the document list and the status bar. Every command of
// the application starts from one of its buttons or menu items and runs inside one guard.
#pragma once

#include "app/CommandState.h"
#include "list/ListFilter.h"
#include "list/ListSearch.h"
#include "core/RegisterView.h"
#include "reference/ClassifierFiles.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterState.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPagedPaintDevice;
class QTableView;
class QToolBar;

namespace veritan {

class BackgroundJob;
class BackgroundSearch;
class FindingsPanel;
class ListPrinter;
class Operator;
class Progress;
class QtOperator;
class RecordCommands;
class RegisterCommands;
class RegisterModel;
class RecordEditorDialog;
class ProgressWindow;

class MainWindow : public QMainWindow, public RegisterView
{
    Q_OBJECT

public:
    // Whether the start windows are shown while the window is created: the About window, and
    // the institution attributes dialog when no attributes are stored yet. Tests leave them out.
    enum class StartScreen { Shown, Skipped };

    // The window application: questions go to real dialogs.
    explicit MainWindow(const SettingsLocation& location, QWidget* parent = nullptr);
    // Questions go to op (tests script the answers).
    MainWindow(Operator& op, const SettingsLocation& location,
               StartScreen startScreen = StartScreen::Skipped, QWidget* parent = nullptr);
    ~MainWindow() override;

    // False when the classifiers could not be loaded: the message has been shown and the
    // application ends.
    bool started() const { return m_started; }

    // What the commands of every subsystem work on.
    RegisterState& state() { return m_state; }
    const Classifiers& classifiers() const { return m_classifiers; }
    const SettingsLocation& location() const { return m_location; }
    Operator& op() { return *m_op; }
    QtOperator* qtOperator() { return m_ownOperator.get(); } // null when another is given
    Progress& progress();
    ProgressWindow& waitForm() { return *m_waitForm; }
    RegisterCommands& commands() { return *m_commands; }
    // The one record editor of the run, created after the progress window.
    RecordEditorDialog& editor() { return *m_editor; }
    RegisterModel& model() { return *m_model; }
    QTableView& list() { return *m_list; }
    FindingsPanel& findings() { return *m_findings; }

    // Runs a command so that nothing it throws escapes: the failure is reported naming the
    // command, the progress window hidden, the list and the command state brought in step.
    bool runCommand(const QString& name, const std::function<void()>& body);

    // The one action of a command: its menu item, toolbar button and popup item all show it.
    QAction* action(Command command) const { return m_actions[size_t(command)]; }

    // updateCommandStates: the enabled commands for the register's state (closed, empty, filled).
    void updateCommandStates();
    // Whether the command state enables the command, also for the hidden legacy import.
    bool commandEnabled(Command command) const;
    static constexpr char CommandEnabledProperty[] = "commandEnabled";

    void applyColumnVisibility(const ColumnVisibility& visibility);
    ColumnVisibility columnVisibility() const;

    // The list as it is shown, on a printer, a PDF writer or any paged device.
    int printList(QPagedPaintDevice& device) const;

    QString statusText(int panel) const;

    // Opens a register named from outside ("veritan FILE", a file dropped on the window) as
    // "Открыть" does; an open register is closed first, asking to save it.
    bool openPath(const QString& path);
    // "veritan FILE": the name as its bytes came, so that a name that is not in the system's
    // encoding is told as such, not looked for under other bytes and reported missing.
    bool openFromCommandLine(const QByteArray& name);
    // The register file a drag carries, or empty: one local ".diplom", ".xml" or ".tarvik".
    static QString droppedRegister(const QMimeData* data);
    qsizetype searchPosition() const { return m_search.position(); }
    // Whether a search started by searchList is still looking through the rows.
    bool isSearching() const;

    // RegisterView
    void registerRedrawn() override;
    void registerClosed() override;
    void setTitle(const QString& title) override;
    void setRecordCountText(const QString& text) override;
    void updateCommandState() override;
    void recordAppended(qsizetype recordIndex) override;
    void recordChanged(qsizetype recordIndex) override;
    void recordRemoved(qsizetype recordIndex) override;
    void recordInserted(qsizetype recordIndex) override;
    std::optional<qsizetype> focusedRecord() const override;
    std::optional<qsizetype> focusedRowNumber() const override;

public Q_SLOTS:
    void newFile();
    void openFile();
    void saveFile();
    void closeFile();
    void addRecord();
    void deleteRecord();
    void editRecord();
    void mergeFiles();
    void showStatistics();
    void searchList();
    void showPrintPreview();
    void printOnPrinter();
    void exitApplication();
    void exportToXml();
    void importFromTarvik();
    void importFromTable();
    void exportToTable();
    void editInstitution();
    void editSpecialityCatalog();
    void editColumnVisibility();
    void undoChange();
    void redoChange();
    void showAbout();
    void showManual();
    void updateFocusedRecordStatus();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    MainWindow(Operator* op, const SettingsLocation& location, StartScreen startScreen,
               QWidget* parent);

    void buildActions();
    void buildToolBar();
    void buildMenu();
    void buildList();
    void buildStatusBar();
    void buildFindingsPanel();
    void buildFilterBar();
    // The window as wide as its bars need, as far as the screen allows, whole and centred on it.
    void fitBarsOnScreen();
    // The filter the bar sets, applied to the list; the focused record stays focused when shown.
    void applyFilter();
    ListFilter filterOfBar() const;
    // The bar's choices taken anew from the register's records; the chosen ones stay.
    // The filter's choices of year, type, level and institution from the register: at once,
    // or on a thread of their own (after an open or a save of a large register).
    void refreshFilterChoices();
    void refreshFilterChoicesInBackground();
    void showFilterChoices(const FilterChoices& choices);
    // "Показано N из M" while a filter is set, with a word on a record it hides.
    void updateFilterStatus();
    void hiddenByFilter(qsizetype recordIndex, const QString& what);
    std::vector<int> visibleColumns() const;
    void startUp(StartScreen startScreen);
    void confirmClose(QCloseEvent* event);
    void showStartScreen();
    void askInstitutionAttributes();
    void resyncAfterFailure();
    // Makes the row of the record current and shows it, when the list shows it.
    void focusRecord(qsizetype recordIndex);
    ListPrinter listPrinter() const;
    // Where the search that ran in the background ended.
    void showSearchHit(const std::optional<SearchHit>& hit);

    std::unique_ptr<QtOperator> m_ownOperator;
    Operator* m_op;
    SettingsLocation m_location;
    RegisterState m_state;
    Classifiers m_classifiers;
    ListSearch m_search;
    BackgroundSearch* m_backgroundSearch = nullptr;
    BackgroundJob* m_choicesJob = nullptr;
    bool m_started = false;

    std::array<QAction*, CommandCount> m_actions{};
    QToolBar* m_toolBar = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QTableView* m_list = nullptr;
    QMenu* m_popup = nullptr;
    QLabel* m_statusPanels[3] = {}; // the count, the focused row, what the filter shows
    RegisterModel* m_model = nullptr;
    ProgressWindow* m_waitForm = nullptr;
    std::unique_ptr<RegisterCommands> m_commands;
    RecordEditorDialog* m_editor = nullptr;
    std::unique_ptr<RecordCommands> m_records;
    FindingsPanel* m_findings = nullptr;
    QLineEdit* m_filterText = nullptr;
    QComboBox* m_filterColumn = nullptr;
    QComboBox* m_filterYear = nullptr;
    QComboBox* m_filterType = nullptr;
    QComboBox* m_filterLevel = nullptr;
    QComboBox* m_filterSchool = nullptr;
    QCheckBox* m_filterFindings = nullptr;
    QString m_filterNotice; // a record the filter hides since it was set
};

} // namespace veritan
