#include "app/ui/QtOperator.h"

#include "app/ui/FileDialogColumns.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/StatisticsWindow.h"
#include "core/RegisterView.h"
#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace veritan {
namespace {

void bringForward(QWidget* window)
{
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

// A message box has nothing to minimise: minimised, the window manager would take the main
// window down with it while the program waits for the answer.
void keepFromMinimising(QMessageBox& box)
{
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
}

// The folder of a chosen file becomes the current one: reports without a folder land there.
void makeCurrentFolderOf(const QString& path)
{
    if (!path.isEmpty())
        QDir::setCurrent(QFileInfo(path).absolutePath());
}

} // namespace

QtOperator::QtOperator(QWidget* parent) : m_parent(parent) {}

QtOperator::~QtOperator()
{
    // Windows made without a parent window are the operator's own.
    for (QPointer<ReportWindow>& window : m_reports)
        if (window && !window->parent())
            delete window.data();
    if (m_help && !m_help->parent())
        delete m_help.data();
}

QString QtOperator::qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append(parts.at(i) + QStringLiteral(" (") +
                   parts.at(i + 1).split(u';', Qt::SkipEmptyParts).join(u' ') + u')');
    return out.join(QStringLiteral(";;"));
}

QString QtOperator::displayText(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

QString QtOperator::errorText(const QString& command, const QString& what)
{
    return QStringLiteral("Команда \"") + command + QStringLiteral("\" не выполнена.\n") + what;
}

void QtOperator::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), displayText(text), QMessageBox::Ok,
                    m_parent);
    keepFromMinimising(box);
    box.exec();
}

bool QtOperator::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    keepFromMinimising(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtOperator::input(const QString& caption, const QString& prompt,
                                         const QString& defaultText)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    // Wide enough for its caption: the title bar would cut it ("Объед...файлов") otherwise.
    // The window manager's buttons and margins take about the room of 24 average letters. The
    // dialog's layout fixes its size from its contents, so the text box carries the width.
    const QFontMetrics metrics(dialog.font());
    if (auto* box = dialog.findChild<QLineEdit*>())
        box->setMinimumWidth(metrics.horizontalAdvance(caption) + 24 * metrics.averageCharWidth());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtOperator::openFile(const QString& filter)
{
    QFileDialog dialog(m_parent, QStringLiteral("Открыть"), QDir::currentPath(),
                       qtFileFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    widenFileDialogColumns(dialog);
    const QString path =
        dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    makeCurrentFolderOf(path);
    return path;
}

QString QtOperator::saveFile(const QString& filter, const QString& suggestedName)
{
    return QFileDialog::getSaveFileName(m_parent, QStringLiteral("Сохранить"),
                                        QDir::current().filePath(suggestedName),
                                        qtFileFilter(filter));
}

QStringList QtOperator::openFiles(const QString& filter, const QString& title)
{
    QFileDialog dialog(m_parent, title, QDir::currentPath(), qtFileFilter(filter));
    dialog.setObjectName(QStringLiteral("ContactDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    widenFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList paths = chosenFiles(dialog);
    for (const QString& path : paths) {
        // The dialog checks the names it has selected in its list; a typed name the filter
        // hides or that names nothing is checked here.
        if (!QFileInfo(path).isFile()) {
            message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
                    QStringLiteral("\" не найден"));
            return {};
        }
    }
    if (!paths.isEmpty())
        makeCurrentFolderOf(paths.first());
    return paths;
}

QStringList QtOperator::typedFileNames(const QString& text)
{
    // One name as it stands, or several, each in double quotes: "a.diplom" "b.tarvik".
    if (!text.contains(u'"')) {
        const QString name = text.trimmed();
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    QStringList names;
    const QStringList parts = text.split(u'"');
    for (qsizetype i = 1; i < parts.size(); i += 2)
        if (!parts.at(i).isEmpty())
            names.append(parts.at(i));
    return names;
}

QStringList QtOperator::chosenFiles(const QFileDialog& dialog)
{
    // Qt's own dialog reports only the names it has selected in its list, in list order: a
    // typed name of a file its filter hides is dropped. Its name line holds every name typed
    // or picked, in the order given, and is what the operator chose.
    const auto* line = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QStringList typed = line ? typedFileNames(line->text()) : QStringList();
    if (typed.isEmpty())
        return dialog.selectedFiles();
    const QDir folder = dialog.directory();
    QStringList paths;
    for (const QString& name : typed) {
        QString path = name;
        if (path == u"~" || path.startsWith(QStringLiteral("~/")))
            path = QDir::homePath() + path.mid(1);
        path = QDir::cleanPath(folder.absoluteFilePath(path));
        if (!paths.contains(path))
            paths.append(path);
    }
    return paths;
}

void QtOperator::openDocument(const QString& path)
{
    // The desktop's application opens it; the result is not waited for.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString QtOperator::reportCaption(ReportKind kind)
{
    switch (kind) {
    case ReportKind::ListDuplicates:
        return QStringLiteral("Документы с одинаковыми серией и номером");
    case ReportKind::ImportDuplicates:
        return QStringLiteral("Дубликаты при импорте");
    case ReportKind::MergeDuplicates:
        return QStringLiteral("Дубликаты при объединении файлов");
    case ReportKind::Statistics:
        return QStringLiteral("Статистика по файлу");
    case ReportKind::MergeCutShort:
        return QStringLiteral("Объединение файлов выполнено не полностью");
    }
    return {};
}

ReportWindow* QtOperator::reportWindow(ReportKind kind) const
{
    return m_reports.at(size_t(kind));
}

void QtOperator::rememberWindowPlaces(const QString& iniPath)
{
    m_places = std::make_shared<QSettings>(iniPath, QSettings::IniFormat);
}

void QtOperator::showReport(ReportKind kind, const QString& path)
{
    QPointer<ReportWindow>& window = m_reports.at(size_t(kind));
    const bool fresh = !window;
    if (fresh) {
        if (kind == ReportKind::Statistics)
            window = new StatisticsWindow(statisticCounts, *this, m_parent);
        else
            // The merge report indents its records; the duplicate lists are plain lines.
            window = new ReportWindow(reportCaption(kind), kind == ReportKind::MergeDuplicates,
                                      *this, m_parent);
        window->rememberPlaceIn(m_places, QStringLiteral("reports/") + QString::number(int(kind)));
    }
    if (const QString error = window->load(path); !error.isEmpty()) {
        message(error);
        return;
    }
    // The statistics are asked for; the other reports come with a command and leave the
    // focus in the list.
    const bool asked = kind == ReportKind::Statistics;
    if (fresh) {
        if (!window->restorePlace() && m_parent && m_parent->isVisible())
            window->move(placeBeside(*window, *m_parent));
        fitOnScreen(*window, m_parent);
    }
    if (window->isVisible()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        if (asked)
            window->activateWindow();
        return;
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating, !asked);
    if (asked) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    // Some window managers give every new window of the application in front the focus, hint
    // or no hint; a window that takes no focus while it appears keeps the focus in the list.
    // It takes the focus again as soon as it stands, for the operator's clicks.
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    window->show();
    window->raise();
    QTimer::singleShot(300, window.data(), [report = QPointer<ReportWindow>(window),
                                            parent = m_parent] {
        if (report && report->windowHandle())
            report->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        // Shown while no window had the focus (as the program starts): the list takes it.
        if (!QGuiApplication::focusWindow() && parent)
            parent->activateWindow();
    });
}

HelpWindow* QtOperator::helpWindow() const
{
    return m_help;
}

void QtOperator::showManual(const QString& htmlPath)
{
    if (!m_help) {
        m_help = new HelpWindow(m_parent);
        fitOnScreen(*m_help, m_parent);
    }
    m_help->load(htmlPath);
    bringForward(m_help);
}

std::optional<int> QtOperator::correctSchoolName(const SchoolCorrectionRequest& request)
{
    return schoolCorrection ? schoolCorrection(request) : std::nullopt;
}

void QtOperator::reportError(const QString& command, const QString& what)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(),
                    displayText(errorText(command, what)), QMessageBox::Ok, m_parent);
    keepFromMinimising(box);
    box.exec();
}

} // namespace veritan
