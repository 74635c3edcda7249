// A register view for tests: records every title, count text and call in the order made.
#pragma once

#include "core/RegisterView.h"

#include <QStringList>

namespace veritan::test {

// Logs a short tag in calls for each notification, so a test can compare the whole order as one
// list. Titles and count texts are also kept in full, in lists of their own. Between phases of a
// test, reset() empties all three.
class RecordingView final : public RegisterView
{
public:
    void registerRedrawn() override { calls.append(QStringLiteral("redrawn")); }
    void registerClosed() override { calls.append(QStringLiteral("closed")); }
    void setTitle(const QString& t) override
    {
        titles.append(t);
        calls.append(QStringLiteral("title"));
    }
    void setRecordCountText(const QString& t) override
    {
        countTexts.append(t);
        calls.append(QStringLiteral("count"));
    }
    void updateCommandState() override { calls.append(QStringLiteral("state")); }

    // Also empty when no title was set.
    QString lastTitle() const { return titles.isEmpty() ? QString() : titles.last(); }
    QString lastCountText() const { return countTexts.isEmpty() ? QString() : countTexts.last(); }
    void reset() { *this = RecordingView(); }

    QStringList calls, titles, countTexts;
};

} // namespace veritan::test
