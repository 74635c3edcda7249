#include "app/ui/QtOperator.h"

#include "app/ui/HelpWindow.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/StatisticsWindow.h"
#include "core/RegisterView.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace veritan {
namespace {

void bringForward(QWidget* window)
{
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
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
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtOperator::openFile(const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(m_parent, QStringLiteral("Открыть"),
                                                      QDir::currentPath(), qtFileFilter(filter));
    makeCurrentFolderOf(path);
    return path;
}

QStringList QtOperator::openFiles(const QString& filter, const QString& title)
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(m_parent, title, QDir::currentPath(), qtFileFilter(filter));
    if (!paths.isEmpty())
        makeCurrentFolderOf(paths.first());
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
    }
    return {};
}

ReportWindow* QtOperator::reportWindow(ReportKind kind) const
{
    return m_reports.at(size_t(kind));
}

void QtOperator::showReport(ReportKind kind, const QString& path)
{
    QPointer<ReportWindow>& window = m_reports.at(size_t(kind));
    if (!window) {
        if (kind == ReportKind::Statistics)
            window = new StatisticsWindow(statisticCounts, *this, m_parent);
        else
            // The merge report indents its records; the duplicate lists are plain lines.
            window = new ReportWindow(reportCaption(kind), kind == ReportKind::MergeDuplicates,
                                      *this, m_parent);
    }
    if (const QString error = window->load(path); !error.isEmpty()) {
        message(error);
        return;
    }
    bringForward(window);
}

HelpWindow* QtOperator::helpWindow() const
{
    return m_help;
}

void QtOperator::showManual(const QString& htmlPath)
{
    if (!m_help)
        m_help = new HelpWindow(m_parent);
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
    box.exec();
}

} // namespace veritan
