#include "app/ui/MainWindow.h"

#include "core/CommandGuard.h"
#include "app/CommandState.h"
#include "app/ListColumns.h"
#include "app/RegisterCommands.h"
#include "app/ui/ListPrinter.h"
#include "app/ui/NoFocusDelegate.h"
#include "app/ui/QtOperator.h"
#include "app/ui/RegisterModel.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/ToolbarIcons.h"
#include "app/UserManual.h"
#include "app/ui/AboutDialog.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "merge/ui/SchoolCorrection.h"
#include "records/RecordCommands.h"
#include "records/ui/RecordEditorDialog.h"
#include "reference/ClassifierLoader.h"
#include "reference/ui/ColumnsDialog.h"
#include "reference/ui/InstitutionDialog.h"
#include "reference/ui/SpecialityCatalogDialog.h"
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
        m_op = m_ownOperator.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(applicationTitle());
    resize(995, 531);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(995 / 2, 531 / 2));

    buildToolBar();
    buildMenu();
    buildList();
    buildStatusBar();

    startUp(startScreen);

    // The progress window comes after the window's own start, hidden until an operation runs.
    m_waitForm = new ProgressWindow(this);
    m_waitForm->setHeldOffWidgets({m_toolBar, menuBar(), m_list});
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

QAction* MainWindow::commandAction(const char* objectName, const QString& text,
                                  const QString& command, void (MainWindow::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    connect(action, &QAction::triggered, this,
            [this, command, slot] { runCommand(command, [this, slot] { (this->*slot)(); }); });
    return action;
}

void MainWindow::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    struct Button
    {
        const char* name;
        const char16_t* hint;
        const char16_t* command;
        ToolbarImage image;
        void (MainWindow::*slot)();
        bool showHint;
    };
    auto addButton = [this](const Button& b) {
        QAction* action = commandAction(b.name, QString::fromUtf16(b.hint),
                                        QString::fromUtf16(b.command), b.slot);
        action->setIcon(toolbarIcon(b.image));
        m_toolBar->addAction(action);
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

    using F = MainWindow;
    const Button files[] = {
        {"NewFileButton", u"Создать новый", u"Новый", ToolbarImage::NewFile, &F::newFile,
         true},
        {"OpenFileButton", u"Открыть файл", u"Открыть", ToolbarImage::OpenFile,
         &F::openFile, true},
        {"SaveFileButton", u"Сохранить файл", u"Сохранить", ToolbarImage::SaveFile,
         &F::saveFile, true},
        {"CloseItButton", u"Закрыть файл", u"Закрыть", ToolbarImage::CloseFile,
         &F::closeFile, true},
    };
    for (const Button& b : files)
        addButton(b);
    addDivider("ToolButton4", 30);
    const Button records[] = {
        {"AddRecordButton", u"Добавить новую запись", u"Добавить", ToolbarImage::AddRecord,
         &F::addRecord, true},
        {"DeleteRecordButton", u"Удалить", u"Удалить", ToolbarImage::DeleteRecord,
         &F::deleteRecord, true},
        {"EditButton", u"Исправить запись", u"Исправить", ToolbarImage::EditRecord,
         &F::editRecord, true},
    };
    for (const Button& b : records)
        addButton(b);
    addDivider("ToolButton1", 30);
    addButton({"ContactFilesButton", u"Объединение файлов", u"Объединение файлов",
               ToolbarImage::ContactFiles, &F::mergeFiles, true});
    addButton({"FileStatisticButton", u"Статистика по файлу", u"Статистика",
               ToolbarImage::Statistics, &F::showStatistics, true});
    addDivider("ToolButton3", 30);

    auto* panel = new QWidget(m_toolBar);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedSize(185, 38);
    m_edit1 = new QLineEdit(QStringLiteral("Диплом"), panel);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setFixedWidth(181);
    m_edit1->move(2, (38 - m_edit1->sizeHint().height()) / 2);
    m_toolBar->addWidget(panel)->setObjectName(QStringLiteral("Panel1Action"));

    addButton(
        {"SearchButton", u"Поиск", u"Поиск", ToolbarImage::Search, &F::searchList, true});
    addDivider("ToolButton6", 30);
    addButton({"PreViewButton", u"Просмотр документа", u"Предварительный просмотр",
               ToolbarImage::Preview, &F::showPrintPreview, false});
    addButton(
        {"PrintButton", u"Печать", u"Печать", ToolbarImage::Print, &F::printOnPrinter, true});
    addDivider("ToolButton2", 26);
    addButton({"CloseButton", u"Выход", u"Выход", ToolbarImage::Exit, &F::exitApplication, false});
}

void MainWindow::buildMenu()
{
    struct Item
    {
        const char* name; // nullptr: a separator with objectName separatorName
        const char16_t* caption;
        void (MainWindow::*slot)();
        const char* separatorName;
    };
    struct Menu
    {
        const char* name;
        const char16_t* caption;
        std::vector<Item> items;
    };
    using F = MainWindow;
    const Menu menus[] = {
        {"NastrIt",
         u"Настройки",
         {{"SchoolIt", u"Учреждение образования", &F::editInstitution, nullptr},
          {"N3", u"Специальности и квалификации", &F::editSpecialityCatalog, nullptr}}},
        {"FileIt",
         u"Файл",
         {{"NewIt", u"Новый", &F::newFile, nullptr},
          {"OpenIt", u"Открыть", &F::openFile, nullptr},
          {"ImportFromZelk", u"Импорт данных из tarvik", &F::importFromTarvik, nullptr},
          {"SaveIt", u"Сохранить", &F::saveFile, nullptr},
          {"CloseIt", u"Закрыть", &F::closeFile, nullptr},
          {nullptr, nullptr, nullptr, "N16"},
          {"PreviewIt", u"Предварительный просмотр", &F::showPrintPreview, nullptr},
          {"PrintIt", u"Печать", &F::printOnPrinter, nullptr},
          {nullptr, nullptr, nullptr, "N8"},
          {"ExitIt", u"Выход", &F::exitApplication, nullptr}}},
        {"FormatIt",
         u"Формирование",
         {{"AddIt", u"Добавить", &F::addRecord, nullptr},
          {"EditIt", u"Исправить", &F::editRecord, nullptr},
          {"DelIt", u"Удалить", &F::deleteRecord, nullptr}}},
        {"ServisIt",
         u"Сервис",
         {{"StatIt", u"Статистика", &F::showStatistics, nullptr},
          {"ContactIt", u"Объединение файлов", &F::mergeFiles, nullptr},
          {"Export_to_XML", u"Экспорт в XML", &F::exportToXml, nullptr}}},
        {"HelpIt",
         u"Справка",
         {{"AboutIt", u"О программе", &F::showAbout, nullptr},
          {"N2", u"Помощь", &F::showManual, nullptr}}},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromUtf16(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const Item& item : m.items) {
            if (!item.name) {
                menu->addSeparator()->setObjectName(QString::fromLatin1(item.separatorName));
                continue;
            }
            const QString caption = QString::fromUtf16(item.caption);
            menu->addAction(commandAction(item.name, caption, caption, item.slot));
        }
    }
    // The legacy import stays hidden; the command state still switches it.
    findChild<QAction*>(QStringLiteral("ImportFromZelk"))->setVisible(false);
    findChild<QAction*>(QStringLiteral("ContactIt"))
        ->setStatusTip(QStringLiteral("Объединение файлов"));
}

void MainWindow::buildList()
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
    rows->setDefaultSectionSize(m_list->fontMetrics().height() + 6);

    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    // The given widths, widened where the window's font would cut a caption.
    const int captionMargin =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
        header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 4;
    for (int c = 0; c < ListColumnCount; ++c)
        header->resizeSection(
            c, qMax(ListColumns[c].width,
                    header->fontMetrics().horizontalAdvance(columnCaption(c)) + captionMargin));
    header->setSortIndicator(InitialSortColumn, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* columns =
        commandAction("ColumnViewOptions", QStringLiteral("Видимость столбцов"),
                      QStringLiteral("Видимость столбцов"), &MainWindow::editColumnVisibility);
    columns->setIcon(columnsIcon());
    m_popup->addAction(columns);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(m_list->viewport()->mapToGlobal(pos)); });

    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::updateFocusedRecordStatus);
    connect(m_model, &QAbstractItemModel::modelReset, this, &MainWindow::updateFocusedRecordStatus);
    setCentralWidget(m_list);
}

void MainWindow::buildStatusBar()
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

void MainWindow::startUp(StartScreen startScreen)
{
    if (startScreen == StartScreen::Shown)
        showStartScreen();
    const LoadedSettings settings = LoadClassifiers(m_location, m_classifiers, *m_op);
    if (!settings.ok)
        return;
    if (settings.columns)
        applyColumnVisibility(*settings.columns);
    m_state.CurrentSchoolId = settings.attributes.schoolId;
    m_state.CurrentYear = settings.attributes.year;
    if (settings.attributesMissing && startScreen == StartScreen::Shown)
        askInstitutionAttributes();
    ShowActiveButton();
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

bool MainWindow::commandEnabled(const QString& objectName) const
{
    const QAction* action = findChild<QAction*>(objectName);
    if (!action)
        return false;
    const QVariant switched = action->property(CommandEnabledProperty);
    return switched.isValid() ? switched.toBool() : action->isEnabled();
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
    ShowActiveButton();
}

void MainWindow::ShowActiveButton()
{
    const RegisterPhase phase = registerPhase(m_state.CurrentFileName, m_model->rowCount());
    for (const SwitchedCommand& c : SwitchedCommands) {
        for (const char* name : {c.button, c.menuItem})
            if (name)
                if (QAction* action = findChild<QAction*>(QString::fromLatin1(name))) {
                    action->setEnabled(enabledIn(c, phase));
                    // An invisible action reads as disabled; its state is kept here as well.
                    action->setProperty(CommandEnabledProperty, enabledIn(c, phase));
                }
    }
}

void MainWindow::applyColumnVisibility(const ColumnVisibility& visibility)
{
    for (int c = 0; c < ListColumnCount; ++c)
        m_list->setColumnHidden(c, !visibility[size_t(c)]);
}

ColumnVisibility MainWindow::columnVisibility() const
{
    ColumnVisibility visibility{};
    for (int c = 0; c < ListColumnCount; ++c)
        visibility[size_t(c)] = !m_list->isColumnHidden(c);
    return visibility;
}

QString MainWindow::statusText(int panel) const
{
    return panel >= 0 && panel < 2 ? m_statusPanels[panel]->text() : QString();
}

// --- RegisterView ---

void MainWindow::registerRedrawn()
{
    m_model->reload();
}

void MainWindow::registerClosed()
{
    m_model->clear();
}

void MainWindow::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void MainWindow::setRecordCountText(const QString& text)
{
    m_statusPanels[0]->setText(text);
}

void MainWindow::updateCommandState()
{
    ShowActiveButton();
}

void MainWindow::recordAppended(qsizetype recordIndex)
{
    m_model->recordAppended(recordIndex);
    if (m_list->currentIndex().isValid())
        m_list->scrollTo(m_list->currentIndex());
}

void MainWindow::recordChanged(qsizetype recordIndex)
{
    m_model->recordChanged(recordIndex);
}

void MainWindow::recordRemoved(qsizetype recordIndex)
{
    m_model->recordRemoved(recordIndex);
}

std::optional<qsizetype> MainWindow::focusedRecord() const
{
    const qsizetype record = m_model->recordAt(m_list->currentIndex().row());
    return record >= 0 ? std::optional<qsizetype>(record) : std::nullopt;
}

// --- commands ---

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
    veritan::writeStatisticReport(m_state, m_classifiers, *m_op, progress());
}

void MainWindow::exportToXml()
{
    veritan::writeExchangeFile(m_state, m_classifiers, *m_op);
}

void MainWindow::importFromTarvik()
{
    veritan::importLegacyFile(m_state, m_classifiers, *m_op, progress(), *this);
}

void MainWindow::editInstitution()
{
    InstitutionDialog form(m_classifiers, m_state, m_location, *m_op,
                          [this] { m_editor->InitVariables(); }, this);
    form.exec();
}

void MainWindow::editSpecialityCatalog()
{
    SpecialityCatalogDialog form(m_location, *m_op, [this] { m_editor->InitVariables(); }, this);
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

void MainWindow::searchList()
{
    std::vector<int> columns;
    for (int c = 0; c < ListColumnCount; ++c)
        if (!m_list->isColumnHidden(c))
            columns.push_back(c);
    const std::optional<SearchHit> hit = m_search.next(
        m_edit1->text(), m_state.DiplomList, m_model->cells(), m_model->displayOrder(), columns);
    if (!hit)
        return;
    const QModelIndex current = m_list->currentIndex();
    const int column = current.isValid() && !m_list->isColumnHidden(current.column())
                           ? current.column()
                           : hit->column;
    const QModelIndex found = m_model->index(int(hit->row), column);
    m_list->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->scrollTo(found);
    m_list->setFocus();
}

void MainWindow::updateFocusedRecordStatus()
{
    const QModelIndex current = m_list->currentIndex();
    m_statusPanels[1]->setText(current.isValid() ? QStringLiteral("Выбрана запись ") +
                                                       QString::number(current.row() + 1)
                                                 : QString());
}

ListPrinter MainWindow::listPrinter() const
{
    return ListPrinter(*m_model, *m_list->horizontalHeader(), windowTitle());
}

int MainWindow::printList(QPagedPaintDevice& device) const
{
    return listPrinter().print(device);
}

void MainWindow::showPrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { printList(*target); });
    preview.exec();
}

void MainWindow::printOnPrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printList(printer) == 0)
        m_op->message(QStringLiteral("Список не напечатан: принтер \"") + printer.printerName() +
                      QStringLiteral("\" недоступен"));
}

void MainWindow::exitApplication()
{
    close();
}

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
        if (m_state.Modified &&
            !m_op->confirm(QStringLiteral("Файл не сохранен. Закрыть программу без сохранения?"))) {
            event->ignore();
            return;
        }
        m_state.Modified = false;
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
