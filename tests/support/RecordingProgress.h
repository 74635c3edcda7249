// A progress window for tests: records the texts shown, every bar position and each hide.
#pragma once

#include "core/Progress.h"

#include <QList>
#include <QStringList>

namespace veritan::test {

class RecordingProgress final : public Progress
{
public:
    void show(const QString& text) override
    {
        texts.append(text);
        events.append(QStringLiteral("show ") + text);
        shown = true;
    }
    void hide() override
    {
        events.append(QStringLiteral("hide"));
        shown = false;
    }
    void setPosition(int position) override
    {
        positions.append(position);
        events.append(QString::number(position));
    }

    QStringList texts, events;
    QList<int> positions;
    bool shown = false;
};

} // namespace veritan::test
