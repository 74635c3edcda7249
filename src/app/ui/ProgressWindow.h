// The progress window of long operations: a small borderless window with the operation's text
// and a bar on the scale 0 to 28. While it is shown, the main window takes no input, so that no
// command changes the register under the running one.
#pragma once

#include "core/Progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace veritan {

class ProgressWindow : public QWidget, public Progress
{
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    // The widgets that take no input while the window is shown (the main window's toolbar,
    // menu and list).
    void setHeldOffWidgets(const QList<QWidget*>& widgets);

    // ShowWaitForm: texts set, bar at 0, shown without being modal.
    void show(const QString& text) override;
    // HideWaitForm.
    void hide() override;
    // Moves the bar; pending events run at most every PumpIntervalMs, never per record.
    void setPosition(int position) override;
    // Pending events run now, if the window is shown.
    void letEventsRun() override;

    bool isShown() const { return isVisible(); }
    int position() const;
    QString text() const;

    // As often as a thread waiting for parallel work looks up: every pump lets the window
    // answer its window manager's ping.
    static constexpr int PumpIntervalMs = 10;

Q_SIGNALS:
    // Emitted as the window comes up (before any pending event runs) and goes away: while it is
    // shown, worker threads may be rewriting the register's lines.
    void shownChanged(bool shown);

private:
    void holdOff(bool held);
    void pumpEvents();

    QLabel* m_label1;
    QLabel* m_label2;
    QProgressBar* m_bar;
    QList<QPointer<QWidget>> m_heldOff;
    QList<QPointer<QWidget>> m_disabledByUs;
    QElapsedTimer m_sincePump;
};

} // namespace veritan
