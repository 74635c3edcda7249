#include "list/BackgroundSearch.h"

#include "core/OwnThreads.h"
#include "list/RecordCells.h"

#include <vector>

namespace veritan {

// What one search looks through, its own copies.
struct BackgroundSearch::Run
{
    Run(const RecordCells& c) : cells(c) {}

    QByteArray needle;
    qsizetype from = 0;
    QList<QByteArray> lines;
    std::shared_ptr<const void> keepAlive;
    RecordCells cells;
    std::vector<quint32> order;
    std::vector<int> columns;
    std::atomic<bool> stopped{false};
};

BackgroundSearch::BackgroundSearch(QObject* parent) : QObject(parent) {}

BackgroundSearch::~BackgroundSearch()
{
    stop();
}

void BackgroundSearch::start(const QByteArray& lowerNeedle, qsizetype from,
                             const QList<QByteArray>& lines, std::shared_ptr<const void> keepAlive,
                             const RecordCells& cells, std::span<const quint32> displayOrder,
                             std::span<const int> columns)
{
    stop();
    auto run = std::make_shared<Run>(cells);
    run->needle = lowerNeedle;
    run->from = from;
    run->lines = lines;
    run->keepAlive = std::move(keepAlive);
    run->order.assign(displayOrder.begin(), displayOrder.end());
    run->columns.assign(columns.begin(), columns.end());
    m_run = run;
    m_running = true;
    m_thread = std::thread([this, run] {
        const OwnThreadWork working;
        const std::optional<SearchHit> hit =
            findAround(run->lines, run->cells, run->order, run->columns, run->needle, run->from,
                       &run->stopped);
        // Delivered on this object's thread, and only while this run is still the one wanted.
        QMetaObject::invokeMethod(
            this,
            [this, run, hit] {
                if (run != m_run || run->stopped)
                    return;
                if (m_thread.joinable())
                    m_thread.join();
                m_running = false;
                m_run.reset();
                Q_EMIT finished(hit);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSearch::stop()
{
    if (m_run)
        m_run->stopped = true;
    // The rows are looked at a thousand at a time between two looks at the flag: a few
    // milliseconds at most.
    if (m_thread.joinable())
        m_thread.join();
    m_run.reset();
    m_running = false;
}

} // namespace veritan
