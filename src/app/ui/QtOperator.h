// The operator of the window application: every question and notice is a real dialog with the
// caption "Веритан".
#pragma once

#include "core/Operator.h"
#include "stats/StatisticCounts.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QFileDialog;
class QSettings;

namespace veritan {

class HelpWindow;
class ReportWindow;

class QtOperator final : public Operator
{
public:
    explicit QtOperator(QWidget* parent = nullptr);
    ~QtOperator() override;

    // The window the dialogs are centred on.
    void setParentWidget(QWidget* parent) { m_parent = parent; }
    // Report windows remember where the operator left them in the settings file iniPath.
    void rememberWindowPlaces(const QString& iniPath);

    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& defaultText) override;
    QString openFile(const QString& filter) override;
    QStringList openFiles(const QString& filter, const QString& title) override;
    QString saveFile(const QString& filter, const QString& suggestedName) override;
    void openDocument(const QString& path) override;
    // One window per kind of report, read anew and raised each time; not modal. A window opens
    // where it was last left, else beside the main window; a report the operator did not ask
    // for (the duplicate lists) leaves the keyboard focus where it is, and a window shown again
    // is raised where it stands.
    void showReport(ReportKind kind, const QString& path) override;
    void showManual(const QString& htmlPath) override;
    std::optional<int> correctSchoolName(const SchoolCorrectionRequest& request) override;
    void reportError(const QString& command, const QString& what) override;

    // The name-correction dialog, set by whoever provides it; unset, every correction is
    // refused (std::nullopt).
    std::function<std::optional<int>(const SchoolCorrectionRequest&)> schoolCorrection;
    // The figures of the open register for the chart of the statistics window.
    std::function<StatisticCounts()> statisticCounts;

    // The window of a kind of report, or null before it was first shown.
    ReportWindow* reportWindow(ReportKind kind) const;
    HelpWindow* helpWindow() const;
    static QString reportCaption(ReportKind kind);

    // "Веритан|*.diplom|Файлы XML|*.xml" as Qt's file dialogs take it:
    // "Веритан (*.diplom);;Файлы XML (*.xml)".
    static QString qtFileFilter(const QString& filter);
    // Message texts break their lines with "\n\r"; a dialog wants plain line feeds.
    static QString displayText(const QString& text);
    static QString errorText(const QString& command, const QString& what);
    // The names in a file dialog's name line, in their order.
    static QStringList typedFileNames(const QString& text);
    // The files chosen in an accepted dialog: every name typed or picked, in the order given,
    // each named once.
    static QStringList chosenFiles(const QFileDialog& dialog);

private:
    QPointer<QWidget> m_parent;
    std::array<QPointer<ReportWindow>, 5> m_reports;
    QPointer<HelpWindow> m_help;
    std::shared_ptr<QSettings> m_places;
};

} // namespace veritan
