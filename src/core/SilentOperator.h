// An operator that answers every question with "no" or "cancel" and shows nothing, for runs
// that nobody watches: benchmarks and fuzzing.
#pragma once

#include "core/Operator.h"

namespace veritan {

class SilentOperator : public Operator
{
public:
    void message(const QString&) override {}
    bool confirm(const QString&) override { return false; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    QString openFile(const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    void openDocument(const QString&) override {}
    std::optional<int> correctSchoolName(const SchoolCorrectionRequest&) override
    {
        return std::nullopt;
    }
    void reportError(const QString&, const QString&) override {}
};

} // namespace veritan
