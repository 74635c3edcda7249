#include "app/ui/FindingsPanel.h"

#include "app/ui/FindingsModel.h"
#include "app/ui/RegisterCopy.h"
#include "core/BackgroundJob.h"
#include "reference/Classifiers.h"
#include "register/RegisterState.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace veritan {

FindingsPanel::FindingsPanel(const RegisterState& state, const Classifiers& classifiers,
                             QWidget* parent)
    : QDockWidget(QStringLiteral("Записи с замечаниями"), parent), m_state(state),
      m_classifiers(classifiers), m_check(classifiers), m_job(new BackgroundJob(this))
{
    setObjectName(QStringLiteral("FindingsPanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    m_counts = new QLabel(body);
    m_counts->setObjectName(QStringLiteral("FindingCounts"));
    m_counts->setWordWrap(true);
    layout->addWidget(m_counts);

    m_model = new FindingsModel(state, m_check, this);
    m_list = new QTableView(body);
    m_list->setObjectName(QStringLiteral("FindingsList"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {60, 110, 60, 70};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_list->horizontalHeader()->resizeSection(c, widths[c]);
    layout->addWidget(m_list, 1);
    setWidget(body);

    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const qsizetype record = m_model->recordAt(index.row());
        if (record >= 0)
            Q_EMIT recordActivated(record);
    });
    // Many changes in a row (an add confirmed again and again) are checked once they are done.
    m_due.setSingleShot(true);
    m_due.setInterval(0);
    connect(&m_due, &QTimer::timeout, this, &FindingsPanel::checkWhenWanted);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            checkWhenWanted();
    });
}

void FindingsPanel::registerChanged()
{
    // A check still running looks at the register as it was.
    m_job->stop();
    m_stale = true;
    m_due.start();
}

void FindingsPanel::setNeeded(bool needed)
{
    m_needed = needed;
    if (needed)
        checkWhenWanted();
}

void FindingsPanel::setHeld(bool held)
{
    m_held = held;
    m_model->setHeld(held);
    // A long command rewrites the lines: no copy of the list may be held meanwhile, or its
    // first write would copy the whole list.
    if (held)
        m_job->stop();
    else if (m_stale)
        m_due.start();
}

void FindingsPanel::checkWhenWanted()
{
    if (!m_stale || m_held || !(isVisible() || m_needed))
        return;
    // The filter's rows wait for the findings; the panel alone need not.
    if (m_needed || !m_state.isOpen())
        checkNow();
    else if (!m_job->isRunning())
        checkInBackground();
}

void FindingsPanel::checkNow()
{
    if (!m_stale || m_held)
        return;
    m_job->stop();
    m_due.stop();
    m_check.run(m_state.isOpen() ? m_state.records : QList<QByteArray>());
    showFindings();
}

void FindingsPanel::checkInBackground()
{
    m_due.stop();
    // Its copies go with the job's thread, which may free the last copy of the lines.
    auto input = std::make_shared<RegisterCopy>(m_state, m_classifiers);
    m_job->start([this, input](const std::atomic<bool>& stopped) -> BackgroundJob::Outcome {
        // Only its findings are taken on the window's thread, never its classifiers.
        auto check = std::make_shared<RecordCheck>(input->classifiers);
        check->run(input->lines, &stopped);
        return [this, check] {
            m_check.takeFindingsOf(*check);
            showFindings();
        };
    });
}

void FindingsPanel::showFindings()
{
    m_stale = false;
    m_model->reset(m_state.isOpen());
    m_counts->setText(countsText());
    Q_EMIT checked();
}

QString FindingsPanel::countsText() const
{
    if (!m_state.isOpen())
        return {};
    if (m_check.findings().empty())
        return QStringLiteral("Замечаний нет");
    QStringList kinds;
    for (int k = 0; k < FindingKindCount; ++k)
        if (const qsizetype n = m_check.count(FindingKind(k)))
            kinds.append(RecordCheck::kindName(FindingKind(k)) + QStringLiteral(": ") +
                         QString::number(n));
    return QStringLiteral("Замечаний: ") + QString::number(m_check.findings().size()) +
           QStringLiteral(", записей с замечаниями: ") +
           QString::number(m_check.recordsWithFindings()) + QStringLiteral(". ") +
           kinds.join(QStringLiteral("; "));
}

} // namespace veritan
