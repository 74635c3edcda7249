// Answers the modal dialogs that a command opens while it blocks in exec(): a queue of steps,
// each run on the active modal widget once one is shown. A step added with add() that does not
// close its dialog leaves it to the next step (a refused entry keeps the editor open); one
// added with addClosing() must close it, and a dialog it leaves open is a failure. When an
// expected dialog does not come, or a dialog stays open with no step left for it, the driver
// closes what is open and records a failure, so the test ends instead of hanging.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace veritan::test {

class ModalDriver
{
public:
    using Step = std::function<void(QWidget* dialog)>;

    explicit ModalDriver(std::initializer_list<Step> steps = {}, int waitMs = 5000)
        : m_waitMs(waitMs)
    {
        for (const Step& step : steps)
            add(step);
        // Looked for whenever the event loop is idle, so that a run of many dialogs waits for
        // none of them.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_deadline = QDeadlineTimer(m_waitMs);
        m_timer.start();
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void add(Step step) { m_steps.enqueue({std::move(step), false}); }
    void addClosing(Step step) { m_steps.enqueue({std::move(step), true}); }

    // Every step ran and nothing had to be closed by force.
    bool done() const { return m_steps.isEmpty() && m_failures.isEmpty(); }
    int stepsLeft() const { return int(m_steps.size()); }
    QString failures() const
    {
        QStringList all = m_failures;
        if (!m_steps.isEmpty())
            all.append(QString::number(m_steps.size()) + QStringLiteral(" step(s) never ran"));
        return all.join(QStringLiteral("; "));
    }
    // The object names of the dialogs the steps ran on, in order.
    const QStringList& seen() const { return m_seen; }

private:
    struct Queued
    {
        Step step;
        bool mustClose;
    };

    static void close(QWidget* dialog)
    {
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    }

    void poll()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && !dialog->isVisible())
            dialog = nullptr;
        if (dialog && !m_steps.isEmpty()) {
            const Queued next = m_steps.dequeue();
            const QString name = dialog->objectName();
            m_seen.append(name);
            const QPointer<QWidget> shown(dialog);
            next.step(dialog);
            if (next.mustClose && shown && shown->isVisible()) {
                m_failures.append(QStringLiteral("a step left \"") + name +
                                  QStringLiteral("\" open"));
                close(shown);
            }
            m_deadline = QDeadlineTimer(m_waitMs);
            return;
        }
        if (!dialog) {
            m_deadline = QDeadlineTimer(m_waitMs);
            return;
        }
        if (!m_deadline.hasExpired())
            return;
        // A dialog nobody answers: close it so that the command returns.
        m_failures.append(QStringLiteral("dialog \"") + dialog->objectName() +
                          QStringLiteral("\" left open"));
        close(dialog);
        m_deadline = QDeadlineTimer(m_waitMs);
    }

    QQueue<Queued> m_steps;
    int m_waitMs;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    QStringList m_failures, m_seen;
};

// A named child of a dialog handed to a step; fails the step's test when it is missing.
template <typename T> T* childOf(QWidget* dialog, const QString& name)
{
    T* w = dialog ? dialog->findChild<T*>(name) : nullptr;
    if (!w)
        qFatal("no control %s in %s", qPrintable(name),
               dialog ? qPrintable(dialog->objectName()) : "no dialog");
    return w;
}

} // namespace veritan::test
