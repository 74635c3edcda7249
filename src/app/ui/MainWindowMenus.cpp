// The main window's commands, one action each with its caption, hint and handler, and the
// toolbar and main menu that show them.
#include "app/ui/MainWindow.h"

#include "app/ui/ProgressWindow.h"
#include "app/ui/ToolbarIcons.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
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

void MainWindow::buildActions()
{
    struct Item
    {
        Command command;
        const char* name;        // the action's object name, the one of its menu item if it has one
        const char16_t* caption; // the menu caption, also the command's name in failure reports
        const char16_t* hint;    // the toolbar button's tooltip when it is not the caption
        void (MainWindow::*slot)();
    };
    using F = MainWindow;
    const Item items[] = {
        {Command::NewFile, "NewIt", u"Новый", u"Создать новый", &F::newFile},
        {Command::OpenFile, "OpenIt", u"Открыть", u"Открыть файл", &F::openFile},
        {Command::ImportTarvik, "ImportFromZelk", u"Импорт данных из tarvik", nullptr,
         &F::importFromTarvik},
        {Command::Save, "SaveIt", u"Сохранить", u"Сохранить файл", &F::saveFile},
        {Command::Close, "CloseIt", u"Закрыть", u"Закрыть файл", &F::closeFile},
        {Command::AddRecord, "AddIt", u"Добавить", u"Добавить новую запись", &F::addRecord},
        {Command::DeleteRecord, "DelIt", u"Удалить", nullptr, &F::deleteRecord},
        {Command::EditRecord, "EditIt", u"Исправить", u"Исправить запись", &F::editRecord},
        {Command::Merge, "ContactIt", u"Объединение файлов", nullptr, &F::mergeFiles},
        {Command::Statistics, "StatIt", u"Статистика", u"Статистика по файлу", &F::showStatistics},
        // On the toolbar only, so it keeps the button's name.
        {Command::Search, "SearchButton", u"Поиск", nullptr, &F::searchList},
        {Command::Preview, "PreviewIt", u"Предварительный просмотр", u"Просмотр документа",
         &F::showPrintPreview},
        {Command::Print, "PrintIt", u"Печать", nullptr, &F::printOnPrinter},
        {Command::Exit, "ExitIt", u"Выход", nullptr, &F::exitApplication},
        {Command::Institution, "SchoolIt", u"Учреждение образования", nullptr, &F::editInstitution},
        {Command::SpecialityCatalog, "N3", u"Специальности и квалификации", nullptr,
         &F::editSpecialityCatalog},
        {Command::ExportXml, "Export_to_XML", u"Экспорт в XML", nullptr, &F::exportToXml},
        {Command::About, "AboutIt", u"О программе", nullptr, &F::showAbout},
        {Command::Manual, "N2", u"Помощь", nullptr, &F::showManual},
        {Command::VisibleColumns, "ColumnViewOptions", u"Видимость столбцов", nullptr,
         &F::editColumnVisibility},
        {Command::ImportTable, "ImportTableIt", u"Импорт из таблицы...", nullptr,
         &F::importFromTable},
        {Command::ExportTable, "ExportTableIt", u"Экспорт в таблицу...", nullptr,
         &F::exportToTable},
        // Their captions name the change they take back or make again (updateCommandStates).
        {Command::Undo, "UndoIt", u"Отменить", nullptr, &F::undoChange},
        {Command::Redo, "RedoIt", u"Повторить", nullptr, &F::redoChange},
    };
    for (const Item& item : items) {
        const QString caption = QString::fromUtf16(item.caption);
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(item.name));
        if (item.hint) {
            // The button shows the hint as its tooltip and carries it as its text.
            a->setToolTip(QString::fromUtf16(item.hint));
            a->setIconText(QString::fromUtf16(item.hint));
        }
        connect(a, &QAction::triggered, this, [this, caption, slot = item.slot] {
            // While an operation lets the window's events run, its toolbar and menu are held
            // off, but the window's own shortcuts (undo, redo) still reach their actions: no
            // command may change the register under the operation.
            if (m_waitForm && m_waitForm->isShown())
                return;
            runCommand(caption, [this, slot] { (this->*slot)(); });
        });
        m_actions[size_t(item.command)] = a;
    }
    Q_ASSERT(std::find(m_actions.begin(), m_actions.end(), nullptr) == m_actions.end());

    action(Command::Undo)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    action(Command::Redo)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Shortcuts of the window itself, whichever of its widgets has the focus (a line edit
    // keeps Ctrl+Z for its own text).
    addAction(action(Command::Undo));
    addAction(action(Command::Redo));

    // The legacy import stays hidden; the command state still switches it.
    action(Command::ImportTarvik)->setVisible(false);
    action(Command::Merge)->setStatusTip(QStringLiteral("Объединение файлов"));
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
        Command command;
        const char* name;
        ToolbarImage image;
        bool showHint;
    };
    auto addButton = [this](const Button& b) {
        QAction* a = action(b.command);
        m_toolBar->addAction(a);
        QWidget* button = m_toolBar->widgetForAction(a);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFixedSize(46, 38);
        // The picture is the button's own: on the action it would open an icon column in the
        // menu that holds the same action. Nor does the button show the menu item's status tip.
        // The button takes both from the action anew at every change of it, so they are put
        // back after each.
        auto* tool = qobject_cast<QToolButton*>(button);
        const QIcon icon = toolbarIcon(b.image);
        auto ownLook = [tool, icon] {
            tool->setIcon(icon);
            tool->setStatusTip(QString());
        };
        ownLook();
        connect(a, &QAction::changed, tool, ownLook);
        if (!b.showHint)
            button->installEventFilter(this);
    };
    auto addDivider = [this](const char* name, int width) {
        QAction* action = m_toolBar->addWidget(toolbarDivider(width, m_toolBar));
        action->setObjectName(QString::fromLatin1(name));
    };

    const Button files[] = {
        {Command::NewFile, "NewFileButton", ToolbarImage::NewFile, true},
        {Command::OpenFile, "OpenFileButton", ToolbarImage::OpenFile, true},
        {Command::Save, "SaveFileButton", ToolbarImage::SaveFile, true},
        {Command::Close, "CloseItButton", ToolbarImage::CloseFile, true},
    };
    for (const Button& b : files)
        addButton(b);
    addDivider("ToolButton4", 30);
    const Button records[] = {
        {Command::AddRecord, "AddRecordButton", ToolbarImage::AddRecord, true},
        {Command::DeleteRecord, "DeleteRecordButton", ToolbarImage::DeleteRecord, true},
        {Command::EditRecord, "EditButton", ToolbarImage::EditRecord, true},
    };
    for (const Button& b : records)
        addButton(b);
    addDivider("UndoDivider", 30);
    addButton({Command::Undo, "UndoButton", ToolbarImage::Undo, true});
    addButton({Command::Redo, "RedoButton", ToolbarImage::Redo, true});
    addDivider("ToolButton1", 30);
    addButton({Command::Merge, "ContactFilesButton", ToolbarImage::ContactFiles, true});
    addButton({Command::Statistics, "FileStatisticButton", ToolbarImage::Statistics, true});
    addDivider("ToolButton3", 30);

    auto* panel = new QWidget(m_toolBar);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedSize(185, 38);
    m_edit1 = new QLineEdit(QStringLiteral("Диплом"), panel);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setFixedWidth(181);
    m_edit1->move(2, (38 - m_edit1->sizeHint().height()) / 2);
    m_toolBar->addWidget(panel)->setObjectName(QStringLiteral("Panel1Action"));
    // Enter in the box searches as the button does (a disabled search does nothing).
    connect(m_edit1, &QLineEdit::returnPressed, action(Command::Search), &QAction::trigger);

    addButton({Command::Search, "SearchButton", ToolbarImage::Search, true});
    addDivider("ToolButton6", 30);
    addButton({Command::Preview, "PreViewButton", ToolbarImage::Preview, false});
    addButton({Command::Print, "PrintButton", ToolbarImage::Print, true});
    addDivider("ToolButton2", 26);
    addButton({Command::Exit, "CloseButton", ToolbarImage::Exit, false});
}

void MainWindow::buildMenu()
{
    struct Item
    {
        Command command;
        const char* separatorName = nullptr; // set: a separator of this name stands here instead
    };
    auto separator = [](const char* name) { return Item{Command{}, name}; };
    struct Menu
    {
        const char* name;
        const char16_t* caption;
        std::vector<Item> items;
    };
    const Menu menus[] = {
        {"NastrIt", u"Настройки", {{Command::Institution}, {Command::SpecialityCatalog}}},
        {"FileIt",
         u"Файл",
         {{Command::NewFile},
          {Command::OpenFile},
          {Command::ImportTarvik},
          {Command::ImportTable},
          {Command::ExportTable},
          {Command::Save},
          {Command::Close},
          separator("N16"),
          {Command::Preview},
          {Command::Print},
          separator("N8"),
          {Command::Exit}}},
        {"PravkaIt", u"Правка", {{Command::Undo}, {Command::Redo}}},
        {"FormatIt",
         u"Формирование",
         {{Command::AddRecord}, {Command::EditRecord}, {Command::DeleteRecord}}},
        {"ServisIt", u"Сервис", {{Command::Statistics}, {Command::Merge}, {Command::ExportXml}}},
        {"HelpIt", u"Справка", {{Command::About}, {Command::Manual}}},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromUtf16(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const Item& item : m.items) {
            if (item.separatorName)
                menu->addSeparator()->setObjectName(QString::fromLatin1(item.separatorName));
            else
                menu->addAction(action(item.command));
        }
    }
}

} // namespace veritan
