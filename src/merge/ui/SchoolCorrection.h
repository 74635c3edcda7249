// The name-correction question as the window's operator asks it.
#pragma once

#include "core/Operator.h"

#include <optional>

class QWidget;

namespace veritan {

class Classifiers;

// Shows NameCorrectionDialog modally; the chosen id after "Заменить", std::nullopt otherwise.
std::optional<int> askSchoolCorrection(const Classifiers& classifiers,
                                       const SchoolCorrectionRequest& request, QWidget* parent);

} // namespace veritan
