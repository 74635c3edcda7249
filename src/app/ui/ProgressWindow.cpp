/*
 * Shows the progress of a long operation and lets pending events run while that operation keeps
 * the thread busy. show() disables the held-off widgets, announces itself and registers a callback
 * for parallel work; hide() undoes all three. setPosition() and that callback share one timer, so
 * together they keep to a single pumping interval.
 */
#include "app/ui/ProgressWindow.h"
#include "core/ui/ScreenFit.h"

#include "core/Parallel.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace veritan {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("WaitForm"));
    setFixedSize(344, 83);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setGeometry(2, 2, 340, 79);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(16, 8, 313, 20);

    m_label2 = new QLabel(QStringLiteral("Это может занять несколько секунд..."), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(16, 30, 313, 20);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setGeometry(16, 54, 313, 18);
    m_bar->setRange(0, ProgressMax);
    m_bar->setTextVisible(false);
}

ProgressWindow::~ProgressWindow()
{
    // The callback set in show() captures this window, so it must not outlive it.
    if (isVisible())
        setBetweenPieces({});
}

void ProgressWindow::setHeldOffWidgets(const QList<QWidget*>& widgets)
{
    // Widgets already disabled are kept in a separate list, so replacing this one does not stop
    // hide() from enabling them again.
    m_heldOff.clear();
    for (QWidget* w : widgets)
        m_heldOff.append(w);
}

void ProgressWindow::show(const QString& text)
{
    m_label1->setText(text);
    m_label2->setText(QStringLiteral("Это может занять несколько секунд..."));
    m_bar->setValue(0);
    // A second show() while visible only resets the texts and the bar. On the first, widgets are
    // disabled and the signal is sent before any event can run.
    if (!isVisible()) {
        fitOnScreen(*this);
        holdOff(true);
        Q_EMIT shownChanged(true);
        QWidget::show();
        // Work on many threads lets events run between its pieces as well, as often as the
        // bar would.
        setBetweenPieces([this] {
            if (m_sincePump.elapsed() >= PumpIntervalMs)
                pumpEvents();
        });
    }
    pumpEvents();
}

void ProgressWindow::hide()
{
    // Read before hiding, since isVisible() is false afterwards and the signal would be lost.
    const bool wasShown = isVisible();
    if (wasShown)
        setBetweenPieces({});
    QWidget::hide();
    holdOff(false);
    if (wasShown)
        Q_EMIT shownChanged(false);
}

void ProgressWindow::setPosition(int position)
{
    m_bar->setValue(qBound(0, position, ProgressMax));
    // The timer is invalid until the first pump, so a call before any show() pumps at once.
    if (!m_sincePump.isValid() || m_sincePump.elapsed() >= PumpIntervalMs)
        pumpEvents();
}

int ProgressWindow::position() const
{
    return m_bar->value();
}

QString ProgressWindow::text() const
{
    return m_label1->text();
}

void ProgressWindow::letEventsRun()
{
    if (isVisible())
        pumpEvents();
}

void ProgressWindow::pumpEvents()
{
    // Timed from the start, so that work that runs within these events pumps no more.
    m_sincePump.start();
    QCoreApplication::processEvents();
}

void ProgressWindow::holdOff(bool held)
{
    // A widget that was already disabled never enters m_disabledByUs, so its state survives. The
    // QPointers turn null for widgets destroyed meanwhile, which are skipped.
    if (held) {
        // Only what is enabled now is disabled, and only that is enabled again afterwards.
        for (const QPointer<QWidget>& w : std::as_const(m_heldOff))
            if (w && w->isEnabled()) {
                w->setEnabled(false);
                m_disabledByUs.append(w);
            }
        return;
    }
    for (const QPointer<QWidget>& w : std::as_const(m_disabledByUs))
        if (w)
            w->setEnabled(true);
    // Emptied so that a repeated hide() enables nothing that was disabled since.
    m_disabledByUs.clear();
}

} // namespace veritan
