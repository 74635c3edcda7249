// The register view of the command-line companion: it remembers what a window would show.
#pragma once

#include "core/RegisterView.h"

namespace veritan {

class CliView final : public RegisterView
{
public:
    void registerRedrawn() override {}
    void registerClosed() override {}
    void setTitle(const QString& t) override { title = t; }
    void setRecordCountText(const QString& t) override { recordCount = t; }
    void updateCommandState() override {}

    QString title;
    QString recordCount;
};

} // namespace veritan
