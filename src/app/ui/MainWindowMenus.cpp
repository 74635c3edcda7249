// The main window's toolbar and main menu: every command item, its caption, hint and handler.
#include "app/ui/MainWindow.h"

#include "app/ui/ToolbarIcons.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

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
        {"NewFileButton", u"Создать новый", u"Новый", ToolbarImage::NewFile, &F::newFile, true},
        {"OpenFileButton", u"Открыть файл", u"Открыть", ToolbarImage::OpenFile, &F::openFile, true},
        {"SaveFileButton", u"Сохранить файл", u"Сохранить", ToolbarImage::SaveFile, &F::saveFile,
         true},
        {"CloseItButton", u"Закрыть файл", u"Закрыть", ToolbarImage::CloseFile, &F::closeFile,
         true},
    };
    for (const Button& b : files)
        addButton(b);
    addDivider("ToolButton4", 30);
    const Button records[] = {
        {"AddRecordButton", u"Добавить новую запись", u"Добавить", ToolbarImage::AddRecord,
         &F::addRecord, true},
        {"DeleteRecordButton", u"Удалить", u"Удалить", ToolbarImage::DeleteRecord, &F::deleteRecord,
         true},
        {"EditButton", u"Исправить запись", u"Исправить", ToolbarImage::EditRecord, &F::editRecord,
         true},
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

    addButton({"SearchButton", u"Поиск", u"Поиск", ToolbarImage::Search, &F::searchList, true});
    addDivider("ToolButton6", 30);
    addButton({"PreViewButton", u"Просмотр документа", u"Предварительный просмотр",
               ToolbarImage::Preview, &F::showPrintPreview, false});
    addButton({"PrintButton", u"Печать", u"Печать", ToolbarImage::Print, &F::printOnPrinter, true});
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

} // namespace veritan
