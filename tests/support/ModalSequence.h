// Drives modal dialogs from inside their exec(): a zero-interval timer looks for the active modal
// widget and, each time one is shown, hands it to the next queued step. A step must close the
// dialog; one that leaves it open is noted and the dialog is rejected, so no test hangs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace veritan::test {

class ModalSequence : public QObject
{
public:
    using Step = std::function<void(QDialog&)>;

    ModalSequence()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    void enqueue(Step step) { m_steps.enqueue(std::move(step)); }
    qsizetype pending() const { return m_steps.size(); }
    // Steps that did not close their dialog, and dialogs shown with no step left.
    QStringList faults;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (m_steps.isEmpty()) {
            faults.append(QStringLiteral("unexpected dialog ") + dialog->objectName());
            dialog->reject();
            return;
        }
        const Step step = m_steps.dequeue();
        step(*dialog);
        if (dialog->isVisible()) {
            faults.append(QStringLiteral("a step left ") + dialog->objectName() +
                          QStringLiteral(" open"));
            dialog->reject();
        }
    }

    QTimer m_timer;
    QQueue<Step> m_steps;
};

} // namespace veritan::test
