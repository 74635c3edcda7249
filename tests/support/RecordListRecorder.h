// A register view for tests of the record commands: records every notice it gets and lets the
// test choose the focused record.
#pragma once

#include "core/RegisterView.h"

#include <QList>
#include <QStringList>

namespace veritan::test {

class RecordListRecorder final : public RegisterView
{
public:
    void registerRedrawn() override { ++redraws; }
    void registerClosed() override { ++closes; }
    void setTitle(const QString& title) override { titles.append(title); }
    void setRecordCountText(const QString& text) override { countTexts.append(text); }
    void updateCommandState() override { ++commandStateUpdates; }
    void recordAppended(qsizetype recordIndex) override { appended.append(recordIndex); }
    void recordChanged(qsizetype recordIndex) override { changed.append(recordIndex); }
    void recordRemoved(qsizetype recordIndex) override { removed.append(recordIndex); }
    void recordInserted(qsizetype recordIndex) override { inserted.append(recordIndex); }
    std::optional<qsizetype> focusedRecord() const override { return focused; }

    std::optional<qsizetype> focused;
    int redraws = 0, closes = 0, commandStateUpdates = 0;
    QStringList titles, countTexts;
    QList<qsizetype> appended, changed, removed, inserted;
};

} // namespace veritan::test
