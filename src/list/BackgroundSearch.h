// The search of the document list on a thread of its own, so that the window goes on answering
// while a million rows are looked through. It works on copies of what the list shows (the lines
// are shared, not copied, and the bytes they refer into are held), so nothing the window does
// meanwhile reaches it. A new search, or stop(), drops the one running: its outcome is never
// delivered.
#pragma once

#include "core/BackgroundJob.h"
#include "list/ListSearch.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>
#include <span>

namespace veritan {

class RecordCells;

class BackgroundSearch : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundSearch(QObject* parent = nullptr);
    ~BackgroundSearch() override;

    // Starts looking for lowerNeedle (see searchNeedle) from row from as findAround does.
    // keepAlive holds what the lines refer into.
    void start(const QByteArray& lowerNeedle, qsizetype from, const QList<QByteArray>& lines,
               std::shared_ptr<const void> keepAlive, const RecordCells& cells,
               std::span<const quint32> displayOrder, std::span<const int> columns);
    void stop() { m_job.stop(); }
    bool isRunning() const { return m_job.isRunning(); }

Q_SIGNALS:
    // On the thread this object lives in, once the search has looked through every row it had
    // to, unless it was stopped first.
    void finished(std::optional<veritan::SearchHit> hit);

private:
    BackgroundJob m_job;
};

} // namespace veritan
