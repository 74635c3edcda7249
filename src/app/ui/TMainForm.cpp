/*
 * Builds the main window around the list of register records and passes its commands on to the
 * objects and functions that carry them out. The tool bar, menu and list popup make their actions
 * through commandAction, so a click reaches its handler inside runCommand, whose guard can bring
 * the list back in line after a failure. Handlers work on the shared m_state; the RegisterView
 * calls then bring the model, title and status bar up to date. Which commands are enabled follows
 * from the file name and the number of rows, so the model has to be current before
 * ShowActiveButton runs.
 */
#include "app/ui/TMainForm.h"

#include "app/CommandGuard.h"
#include "app/CommandState.h"
#include "app/ListColumns.h"
#include "app/RegisterCommands.h"
#include "app/ui/ListPrinter.h"
#include "app/ui/NoFocusDelegate.h"
#include "app/ui/QtOperator.h"
#include "app/ui/RegisterModel.h"
#include "app/ui/TWaitForm.h"
#include "app/ui/ToolbarIcons.h"
#include "app/UserManual.h"
#include "app/ui/TAboutForm.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "merge/ui/SchoolCorrection.h"
#include "records/RecordCommands.h"
#include "records/ui/TEditDiplomForm.h"
#include "reference/ClassifierLoader.h"
#include "reference/ui/TColumnOptionsForm.h"
#include "reference/ui/TSchoolLevelForm.h"
#include "reference/ui/TSpecOptionsForm.h"
#include "register/XmlExchange.h"
#include "stats/StatisticReport.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <vector>

namespace veritan {
namespace {

// A gap of the toolbar with a thin line in its middle.
QWidget* toolbarDivider(int width, QWidget* parent)
{
    // The margins of 6 above and below keep the line shorter than the bar. The parent owns the
    // divider, and the divider owns its layout and line.
    auto* divider = new QWidget(parent);
    divider->setFixedWidth(width);
    auto* layout = new QHBoxLayout(divider);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* line = new QFrame(divider);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line, 0, Qt::AlignHCenter);
    return divider;
}

} // namespace

// The null operator selects the private constructor, which then makes an operator of its own.
TMainForm::TMainForm(const SettingsLocation& location, QWidget* parent)
    : TMainForm(nullptr, location, StartScreen::Shown, parent)
{
}

// The operator is kept as a plain pointer and not owned, so the caller must keep it alive as long
// as the window.
TMainForm::TMainForm(Operator& op, const SettingsLocation& location, StartScreen startScreen,
                     QWidget* parent)
    : TMainForm(&op, location, startScreen, parent)
{
}

// The order of the steps matters: the operator first, then the widgets, then FormCreate, which
// loads the classifiers, and last the objects that are given references to all of these.
TMainForm::TMainForm(Operator* op, const SettingsLocation& location, StartScreen startScreen,
                     QWidget* parent)
    : QMainWindow(parent), m_op(op), m_location(location)
{
    // Must come before FormCreate, which already hands *m_op to the loader and the start screen.
    // The lambda reads m_classifiers when the question is asked, so it works with what has been
    // loaded by then.
    if (!m_op) {
        m_ownOperator = std::make_unique<QtOperator>(this);
        m_ownOperator->schoolCorrection = [this](const SchoolCorrectionRequest& request) {
            return askSchoolCorrection(m_classifiers, request, this);
        };
        m_op = m_ownOperator.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(applicationTitle());
    resize(995, 531);
    // Halves of the size, 497 and 265 in whole numbers, are taken from the centre of the free
    // screen area, so the window's middle falls there. Without a screen the window keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(995 / 2, 531 / 2));

    // FormCreate hides columns of the list and switches actions found by name, so the bars, the
    // menu and the list have to exist before it.
    buildToolBar();
    buildMenu();
    buildList();
    buildStatusBar();

    FormCreate(startScreen);

    // The progress window comes after the window's own start, hidden until an operation runs.
    m_waitForm = new TWaitForm(this);
    m_waitForm->setHeldOffWidgets({m_toolBar, menuBar(), m_list});
    // The commands receive *m_op and *m_waitForm as references, so neither pointer may still be
    // null here.
    m_commands = std::make_unique<RegisterCommands>(m_state, m_classifiers, m_location, *m_op,
                                                    *m_waitForm, *this);
    // The record editor fills its lists from the classifiers and its defaults from the
    // institution attributes, so it comes after both.
    m_editor = new TEditDiplomForm(m_classifiers, m_state, m_location, *m_op, this);
    // Takes the editor by reference and therefore comes after it.
    m_records = std::make_unique<RecordCommands>(m_state, m_classifiers, *m_op, *this, *m_editor);
}

// Defined here, where the headers of the types held by unique_ptr are included; destroying them
// needs the complete types.
TMainForm::~TMainForm() = default;

// Valid once the constructor has made m_waitForm. Code that may run earlier has to test the
// pointer, as runCommand does.
Progress& TMainForm::progress()
{
    return *m_waitForm;
}

// Makes an action owned by the window. objectName is the key by which ShowActiveButton and
// commandEnabled find it again, text is what the operator sees, and command is the name under
// which runCommand runs the slot.
QAction* TMainForm::commandAction(const char* objectName, const QString& text,
                                  const QString& command, void (TMainForm::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    // Captured by value, since the lambda outlives this call. Connecting the slot directly would
    // bypass the guard and the resync after a failure.
    connect(action, &QAction::triggered, this,
            [this, command, slot] { runCommand(command, [this, slot] { (this->*slot)(); }); });
    return action;
}

// Widgets appear from left to right in the order they are added, so the order of the calls is the
// layout of the bar.
void TMainForm::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // hint becomes the action's text, which Qt also uses as the tooltip; command may differ from
    // it, as with "Открыть файл" and "Открыть". With showHint false the tooltip is held back by
    // eventFilter.
    struct Button
    {
        const char* name;
        const char16_t* hint;
        const char16_t* command;
        ToolbarImage image;
        void (TMainForm::*slot)();
        bool showHint;
    };
    auto addButton = [this](const Button& b) {
        QAction* action = commandAction(b.name, QString::fromUtf16(b.hint),
                                        QString::fromUtf16(b.command), b.slot);
        action->setIcon(toolbarIcon(b.image));
        m_toolBar->addAction(action);
        // The tool bar creates the button while the action is added, so it can be fetched only
        // after addAction. It takes the action's object name too; lookups stay unambiguous because
        // they ask for QAction by type.
        QWidget* button = m_toolBar->widgetForAction(action);
        button->setObjectName(action->objectName());
        button->setFixedSize(46, 38);
        if (!b.showHint)
            button->installEventFilter(this);
    };
    auto addDivider = [this](const char* name, int width) {
        QAction* action = m_toolBar->addWidget(toolbarDivider(width, m_toolBar));
        action->setObjectName(QString::fromLatin1(name));
    };

    using F = TMainForm;
    const Button files[] = {
        {"NewFileButton", u"Создать новый", u"Новый", ToolbarImage::NewFile, &F::NewFileButtonClick,
         true},
        {"OpenFileButton", u"Открыть файл", u"Открыть", ToolbarImage::OpenFile,
         &F::OpenFileButtonClick, true},
        {"SaveFileButton", u"Сохранить файл", u"Сохранить", ToolbarImage::SaveFile,
         &F::SaveFileButtonClick, true},
        {"CloseItButton", u"Закрыть файл", u"Закрыть", ToolbarImage::CloseFile,
         &F::CloseItButtonClick, true},
    };
    for (const Button& b : files)
        addButton(b);
    addDivider("ToolButton4", 30);
    const Button records[] = {
        {"AddRecordButton", u"Добавить новую запись", u"Добавить", ToolbarImage::AddRecord,
         &F::AddRecordButtonClick, true},
        {"DeleteRecordButton", u"Удалить", u"Удалить", ToolbarImage::DeleteRecord,
         &F::DeleteRecordButtonClick, true},
        {"EditButton", u"Исправить запись", u"Исправить", ToolbarImage::EditRecord,
         &F::EditButtonClick, true},
    };
    for (const Button& b : records)
        addButton(b);
    addDivider("ToolButton1", 30);
    addButton({"ContactFilesButton", u"Объединение файлов", u"Объединение файлов",
               ToolbarImage::ContactFiles, &F::ContactFilesButtonClick, true});
    addButton({"FileStatisticButton", u"Статистика по файлу", u"Статистика",
               ToolbarImage::Statistics, &F::FileStatisticButtonClick, true});
    addDivider("ToolButton3", 30);

    auto* panel = new QWidget(m_toolBar);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedSize(185, 38);
    m_edit1 = new QLineEdit(QStringLiteral("Диплом"), panel);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setFixedWidth(181);
    // Centres the field in the panel's height of 38: a field 22 high is placed at (38 - 22) / 2 =
    // 8.
    m_edit1->move(2, (38 - m_edit1->sizeHint().height()) / 2);
    m_toolBar->addWidget(panel)->setObjectName(QStringLiteral("Panel1Action"));

    addButton(
        {"SearchButton", u"Поиск", u"Поиск", ToolbarImage::Search, &F::SearchButtonClick, true});
    addDivider("ToolButton6", 30);
    addButton({"PreViewButton", u"Просмотр документа", u"Предварительный просмотр",
               ToolbarImage::Preview, &F::PreViewButtonClick, false});
    addButton(
        {"PrintButton", u"Печать", u"Печать", ToolbarImage::Print, &F::PrintButtonClick, true});
    addDivider("ToolButton2", 26);
    addButton({"CloseButton", u"Выход", u"Выход", ToolbarImage::Exit, &F::CloseButtonClick, false});
}

void TMainForm::buildMenu()
{
    struct Item
    {
        const char* name; // nullptr: a separator with objectName separatorName
        const char16_t* caption;
        void (TMainForm::*slot)();
        const char* separatorName;
    };
    struct Menu
    {
        const char* name;
        const char16_t* caption;
        std::vector<Item> items;
    };
    using F = TMainForm;
    // Entries share their handlers with the tool bar buttons but get actions and object names of
    // their own. ShowActiveButton therefore has to switch the button and the menu entry
    // separately.
    const Menu menus[] = {
        {"NastrIt",
         u"Настройки",
         {{"SchoolIt", u"Учреждение образования", &F::SchoolItClick, nullptr},
          {"N3", u"Специальности и квалификации", &F::N3Click, nullptr}}},
        {"FileIt",
         u"Файл",
         {{"NewIt", u"Новый", &F::NewFileButtonClick, nullptr},
          {"OpenIt", u"Открыть", &F::OpenFileButtonClick, nullptr},
          {"ImportFromZelk", u"Импорт данных из tarvik", &F::ImportFromZelkClick, nullptr},
          {"SaveIt", u"Сохранить", &F::SaveFileButtonClick, nullptr},
          {"CloseIt", u"Закрыть", &F::CloseItButtonClick, nullptr},
          {nullptr, nullptr, nullptr, "N16"},
          {"PreviewIt", u"Предварительный просмотр", &F::PreViewButtonClick, nullptr},
          {"PrintIt", u"Печать", &F::PrintButtonClick, nullptr},
          {nullptr, nullptr, nullptr, "N8"},
          {"ExitIt", u"Выход", &F::CloseButtonClick, nullptr}}},
        {"FormatIt",
         u"Формирование",
         {{"AddIt", u"Добавить", &F::AddRecordButtonClick, nullptr},
          {"EditIt", u"Исправить", &F::EditButtonClick, nullptr},
          {"DelIt", u"Удалить", &F::DeleteRecordButtonClick, nullptr}}},
        {"ServisIt",
         u"Сервис",
         {{"StatIt", u"Статистика", &F::FileStatisticButtonClick, nullptr},
          {"ContactIt", u"Объединение файлов", &F::ContactFilesButtonClick, nullptr},
          {"Export_to_XML", u"Экспорт в XML", &F::Export_to_XMLClick, nullptr}}},
        {"HelpIt",
         u"Справка",
         {{"AboutIt", u"О программе", &F::AboutItClick, nullptr},
          {"N2", u"Помощь", &F::N2Click, nullptr}}},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromUtf16(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const Item& item : m.items) {
            // A separator has neither caption nor slot, so it must not reach commandAction. It is
            // named all the same.
            if (!item.name) {
                menu->addSeparator()->setObjectName(QString::fromLatin1(item.separatorName));
                continue;
            }
            const QString caption = QString::fromUtf16(item.caption);
            // The caption serves both as the visible text and as the command name.
            menu->addAction(commandAction(item.name, caption, caption, item.slot));
        }
    }
    // The legacy import stays hidden; the command state still switches it.
    findChild<QAction*>(QStringLiteral("ImportFromZelk"))->setVisible(false);
    // Found by its name in the table above and used without a test, so a rename there has to be
    // repeated here.
    findChild<QAction*>(QStringLiteral("ContactIt"))
        ->setStatusTip(QStringLiteral("Объединение файлов"));
}

// The model is set before anything uses the selection model or the header sections, because the
// view creates both from it.
void TMainForm::buildList()
{
    m_model = new RegisterModel(m_state, m_classifiers, this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("TreeList1"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoFocusDelegate(m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setTabKeyNavigation(false);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = m_list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows share one height taken from the font: a font 16 high gives rows of 22.
    rows->setDefaultSectionSize(m_list->fontMetrics().height() + 6);

    QHeaderView* header = m_list->horizontalHeader();
    // Moving a section changes only its visual place. The loops over ListColumnCount use logical
    // indexes, which stay the same after a move.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    // The given widths, widened where the window's font would cut a caption.
    const int captionMargin =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
        header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 4;
    // The margin leaves room for the sort mark beside the caption. With a header margin of 4 and a
    // mark of 12 it is 2 * 4 + 12 + 4 = 24, so a caption of 80 needs 104 and wins over a given
    // width of 90; a given width of 120 would stay.
    for (int c = 0; c < ListColumnCount; ++c)
        header->resizeSection(
            c, qMax(ListColumns[c].width,
                    header->fontMetrics().horizontalAdvance(columnCaption(c)) + captionMargin));
    // Set before sorting is enabled, because setSortingEnabled sorts at once by whatever column
    // and order the header shows then.
    header->setSortIndicator(InitialSortColumn, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* columns =
        commandAction("ColumnViewOptions", QStringLiteral("Видимость столбцов"),
                      QStringLiteral("Видимость столбцов"), &TMainForm::ColumnViewOptionsClick);
    columns->setIcon(columnsIcon());
    m_popup->addAction(columns);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the coordinates of the viewport, not of the whole view, so it is the
    // viewport that maps it to the screen.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(m_list->viewport()->mapToGlobal(pos)); });

    // Must follow setModel, which creates the selection model; setting another model later would
    // leave this connection on the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TMainForm::TreeList1ChangeNode);
    // A model reset clears the current row without currentRowChanged being emitted, so the status
    // text would go on naming a row that is no longer selected.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TMainForm::TreeList1ChangeNode);
    setCentralWidget(m_list);
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(bar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    m_statusPanels[0]->setFixedWidth(150);
    // The last panel takes the rest of the bar, so that its text is never cut at 50 pixels.
    m_statusPanels[1]->setMinimumWidth(50);
    bar->addWidget(m_statusPanels[0]);
    bar->addWidget(m_statusPanels[1], 1);
}

// Loads the stored settings and brings the window in line with them. After a failed load it
// returns early, so the steps below, m_started included, are reached only with classifiers loaded.
void TMainForm::FormCreate(StartScreen startScreen)
{
    if (startScreen == StartScreen::Shown)
        showStartScreen();
    const LoadedSettings settings = LoadClassifiers(m_location, m_classifiers, *m_op);
    if (!settings.ok)
        return;
    // Without stored columns the list stays as buildList left it.
    if (settings.columns)
        applyColumnVisibility(*settings.columns);
    // Filled in before the attributes form opens, because that form is given m_state.
    m_state.CurrentSchoolId = settings.attributes.schoolId;
    m_state.CurrentYear = settings.attributes.year;
    // Tied to the start screen, so a window made without it does not stop at a modal form during
    // construction.
    if (settings.attributesMissing && startScreen == StartScreen::Shown)
        askInstitutionAttributes();
    ShowActiveButton();
    m_started = true;
}

void TMainForm::showStartScreen()
{
    showAboutWindow(m_location, *m_op, this);
}

void TMainForm::askInstitutionAttributes()
{
    // At the first start the record editor does not exist yet; it reads the stored values
    // when it is created.
    TSchoolLevelForm form(m_classifiers, m_state, m_location, *m_op, {}, this);
    form.exec();
}

// Answers by object name, with false for a name no action has. The property set by
// ShowActiveButton comes first because a hidden action reports itself disabled; an action that was
// not switched has no such property and answers for itself.
bool TMainForm::commandEnabled(const QString& objectName) const
{
    const QAction* action = findChild<QAction*>(objectName);
    if (!action)
        return false;
    const QVariant switched = action->property(CommandEnabledProperty);
    return switched.isValid() ? switched.toBool() : action->isEnabled();
}

// Runs body under the guard and returns what the guard reports. Handlers are called through here
// so that a failure ends in resyncAfterFailure, with the list and the commands matching the
// register again.
bool TMainForm::runCommand(const QString& name, const std::function<void()>& body)
{
    NullProgress noWindowYet;
    // Stands in until the constructor has made the progress window. The cast gives both branches
    // one type, and noWindowYet is declared before the guard so that it outlives it.
    Progress& shown = m_waitForm ? static_cast<Progress&>(*m_waitForm) : noWindowYet;
    CommandGuard guard(*m_op, shown, [this] { resyncAfterFailure(); });
    return guard.run(name, body);
}

// A command that broke off may have changed the register without telling the list, so the rows are
// rebuilt from m_state. The commands come last, since their state depends on the new row count.
void TMainForm::resyncAfterFailure()
{
    // The rows shown again from what the register now holds.
    if (m_state.isOpen())
        m_model->reload();
    else
        m_model->clear();
    ShowActiveButton();
}

// Derives one phase from the file name and the row count and applies it to each switched command.
// Call it after the model has changed, not before, or the commands follow the old row count.
void TMainForm::ShowActiveButton()
{
    const RegisterPhase phase = registerPhase(m_state.CurrentFileName, m_model->rowCount());
    for (const SwitchedCommand& c : SwitchedCommands) {
        // Either name may be null, for a command that has only a button or only a menu entry.
        for (const char* name : {c.button, c.menuItem})
            if (name)
                if (QAction* action = findChild<QAction*>(QString::fromLatin1(name))) {
                    action->setEnabled(enabledIn(c, phase));
                    // An invisible action reads as disabled; its state is kept here as well.
                    action->setProperty(CommandEnabledProperty, enabledIn(c, phase));
                }
    }
}

void TMainForm::applyColumnVisibility(const ColumnVisibility& visibility)
{
    // The flags say visible while the view asks for hidden, hence the negation, here and in
    // columnVisibility.
    for (int c = 0; c < ListColumnCount; ++c)
        m_list->setColumnHidden(c, !visibility[size_t(c)]);
}

ColumnVisibility TMainForm::columnVisibility() const
{
    ColumnVisibility visibility{};
    for (int c = 0; c < ListColumnCount; ++c)
        visibility[size_t(c)] = !m_list->isColumnHidden(c);
    return visibility;
}

// Panel 0 holds the record count and panel 1 the selected row; any other number gives an empty
// text.
QString TMainForm::statusText(int panel) const
{
    return panel >= 0 && panel < 2 ? m_statusPanels[panel]->text() : QString();
}

// --- RegisterView ---

void TMainForm::registerRedrawn()
{
    m_model->reload();
}

void TMainForm::registerClosed()
{
    m_model->clear();
}

void TMainForm::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void TMainForm::setRecordCountText(const QString& text)
{
    m_statusPanels[0]->setText(text);
}

void TMainForm::updateCommandState()
{
    ShowActiveButton();
}

void TMainForm::recordAppended(qsizetype recordIndex)
{
    m_model->recordAppended(recordIndex);
    // A new row can shift the others, so the current one is brought back into view. With no
    // current row the list is not scrolled.
    if (m_list->currentIndex().isValid())
        m_list->scrollTo(m_list->currentIndex());
}

void TMainForm::recordChanged(qsizetype recordIndex)
{
    m_model->recordChanged(recordIndex);
}

void TMainForm::recordRemoved(qsizetype recordIndex)
{
    m_model->recordRemoved(recordIndex);
}

// Turns the displayed row into the record's index in the register; the two differ once the list is
// sorted. With no current cell the row asked for is -1, and a negative answer becomes nullopt.
std::optional<qsizetype> TMainForm::focusedRecord() const
{
    const qsizetype record = m_model->recordAt(m_list->currentIndex().row());
    return record >= 0 ? std::optional<qsizetype>(record) : std::nullopt;
}

// --- commands ---

void TMainForm::NewFileButtonClick()
{
    // m_commands is made after FormCreate has run, so no handler that uses it may be called during
    // that start. The same holds for m_records.
    m_commands->NewFileButtonClick();
}

void TMainForm::OpenFileButtonClick()
{
    m_commands->OpenFileButtonClick();
}

void TMainForm::SaveFileButtonClick()
{
    m_commands->SaveFileButtonClick();
}

void TMainForm::CloseItButtonClick()
{
    m_commands->CloseItButtonClick();
}

void TMainForm::AddRecordButtonClick()
{
    m_records->AddRecordButtonClick();
}

void TMainForm::DeleteRecordButtonClick()
{
    m_records->DeleteRecordButtonClick();
}

void TMainForm::EditButtonClick()
{
    m_records->EditButtonClick();
}

void TMainForm::ContactFilesButtonClick()
{
    // The qualifier is needed: inside the class the bare name means this member, which takes no
    // arguments. The three handlers below do the same.
    veritan::ContactFilesButtonClick(m_classifiers, *m_op, progress());
}

void TMainForm::FileStatisticButtonClick()
{
    veritan::FileStatisticButtonClick(m_state, m_classifiers, *m_op, progress());
}

void TMainForm::Export_to_XMLClick()
{
    veritan::Export_to_XMLClick(m_state, m_classifiers, *m_op);
}

void TMainForm::ImportFromZelkClick()
{
    veritan::ImportFromZelkClick(m_state, m_classifiers, *m_op, progress(), *this);
}

void TMainForm::SchoolItClick()
{
    // The callback lets the form have the record editor set up again. At the first start
    // askInstitutionAttributes passes an empty one, because m_editor does not exist yet.
    TSchoolLevelForm form(m_classifiers, m_state, m_location, *m_op,
                          [this] { m_editor->InitVariables(); }, this);
    form.exec();
}

void TMainForm::N3Click()
{
    TSpecOptionsForm form(m_location, *m_op, [this] { m_editor->InitVariables(); }, this);
    form.exec();
}

void TMainForm::ColumnViewOptionsClick()
{
    // The form starts from what the list shows now and hands a new choice back through
    // applyColumnVisibility.
    TColumnOptionsForm form(
        columnVisibility(), m_location, *m_op,
        [this](const ColumnVisibility& visibility) { applyColumnVisibility(visibility); }, this);
    form.exec();
}

void TMainForm::AboutItClick()
{
    showAboutWindow(m_location, *m_op, this);
}

void TMainForm::N2Click()
{
    openManual(m_location, *m_op);
}

void TMainForm::SearchButtonClick()
{
    // Hidden columns are left out, so a hit is not reported in a cell the operator cannot see.
    std::vector<int> columns;
    for (int c = 0; c < ListColumnCount; ++c)
        if (!m_list->isColumnHidden(c))
            columns.push_back(c);
    const std::optional<SearchHit> hit = m_search.next(
        m_edit1->text(), m_state.DiplomList, m_model->cells(), m_model->displayOrder(), columns);
    // Without a hit the current row, the scroll position and the focus stay as they are.
    if (!hit)
        return;
    const QModelIndex current = m_list->currentIndex();
    // Keeps the operator's column when it is visible and moves only the row: with the current cell
    // in column 2 and a hit in column 5, the found row is entered at column 2. Without a usable
    // current cell the hit's own column is taken.
    const int column = current.isValid() && !m_list->isColumnHidden(current.column())
                           ? current.column()
                           : hit->column;
    const QModelIndex found = m_model->index(int(hit->row), column);
    // Replaces the selection with the whole found row. When the row changes, currentRowChanged
    // also updates the status text through TreeList1ChangeNode.
    m_list->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->scrollTo(found);
    m_list->setFocus();
}

void TMainForm::TreeList1ChangeNode()
{
    const QModelIndex current = m_list->currentIndex();
    // Counts displayed rows from one, so row 0 reads "Выбрана запись 1". This is the place in the
    // list, not the record's index in the register.
    m_statusPanels[1]->setText(current.isValid() ? QStringLiteral("Выбрана запись ") +
                                                       QString::number(current.row() + 1)
                                                 : QString());
}

// Made anew for each printing, so it gets the title the window has at that moment.
ListPrinter TMainForm::listPrinter() const
{
    return ListPrinter(*m_model, *m_list->horizontalHeader(), windowTitle());
}

int TMainForm::printList(QPagedPaintDevice& device) const
{
    return listPrinter().print(device);
}

void TMainForm::PreViewButtonClick()
{
    // Declared before the preview, which keeps a pointer to it, so that it is destroyed after the
    // preview.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    // The preview emits this whenever it needs its pages again, for instance after a change of
    // orientation, so the list may be printed several times in one preview.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { printList(*target); });
    preview.exec();
}

void TMainForm::PrintButtonClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    // A cancelled dialog ends here without a message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Zero pages means that nothing could be painted, which the operator would otherwise not
    // learn.
    if (printList(printer) == 0)
        m_op->message(QStringLiteral("Список не напечатан: принтер \"") + printer.printerName() +
                      QStringLiteral("\" недоступен"));
}

void TMainForm::CloseButtonClick()
{
    // Goes through closeEvent to FormClose, so this command and the window's own close button ask
    // the same questions.
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

// Decides whether the window may go. It refuses while an operation runs, then tries to close the
// register; if the register stays open with changes, the operator's answer decides. Refusing
// leaves the window and the register in memory as they were.
void TMainForm::FormClose(QCloseEvent* event)
{
    // A running operation pumps events; it must finish before the register goes away.
    if (m_waitForm && m_waitForm->isShown()) {
        event->ignore();
        return;
    }
    bool closed = false;
    // closed stays false when the command breaks off before its result is assigned, so a failure
    // is treated like a register that was not closed.
    runCommand(QStringLiteral("Выход"), [&] { closed = m_commands->CloseItButtonClick(); });
    if (!closed && m_state.isOpen()) {
        // The operator chose to save and the save failed: the changes are only in memory.
        if (m_state.Modified &&
            !m_op->confirm(QStringLiteral("Файл не сохранен. Закрыть программу без сохранения?"))) {
            event->ignore();
            return;
        }
        // The operator has agreed to lose the changes, or there were none, so the mark is cleared
        // before the second attempt. Its result is not looked at: the window closes in either
        // case.
        m_state.Modified = false;
        runCommand(QStringLiteral("Выход"), [&] { m_commands->CloseItButtonClick(); });
    }
    event->accept();
}

// Installed on the buttons whose showHint is false, the preview and the exit. Returning true stops
// the tooltip event; other events go on to the base class, so the buttons work as usual.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons without a hint show no tooltip.
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace veritan
