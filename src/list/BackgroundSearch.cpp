#include "list/BackgroundSearch.h"

#include "list/RecordCells.h"

#include <vector>

namespace veritan {
namespace {

// What one search looks through, its own copies.
struct SearchInput
{
    explicit SearchInput(const RecordCells& c) : cells(c) {}

    QByteArray needle;
    qsizetype from = 0;
    QList<QByteArray> lines;
    std::shared_ptr<const void> keepAlive;
    RecordCells cells;
    std::vector<quint32> order;
    std::vector<int> columns;
};

} // namespace

BackgroundSearch::BackgroundSearch(QObject* parent) : QObject(parent) {}

BackgroundSearch::~BackgroundSearch() = default;

void BackgroundSearch::start(const QByteArray& lowerNeedle, qsizetype from,
                             const QList<QByteArray>& lines, std::shared_ptr<const void> keepAlive,
                             const RecordCells& cells, std::span<const quint32> displayOrder,
                             std::span<const int> columns)
{
    auto in = std::make_shared<SearchInput>(cells);
    in->needle = lowerNeedle;
    in->from = from;
    in->lines = lines;
    in->keepAlive = std::move(keepAlive);
    in->order.assign(displayOrder.begin(), displayOrder.end());
    in->columns.assign(columns.begin(), columns.end());
    // The rows are looked at a thousand at a time between two looks at the flag, so that a stop
    // waits a few milliseconds at most.
    m_job.start([this, in](const std::atomic<bool>& stopped) -> BackgroundJob::Outcome {
        const std::optional<SearchHit> hit = findAround(in->lines, in->cells, in->order,
                                                        in->columns, in->needle, in->from,
                                                        &stopped);
        return [this, hit] { Q_EMIT finished(hit); };
    });
}

} // namespace veritan
