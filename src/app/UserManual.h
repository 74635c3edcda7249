// "Справка" / "Помощь": the user manual opened with the desktop's application for it.
#pragma once

#include "reference/SettingsLocation.h"

namespace veritan {

class Operator;

// A missing manual or a missing program for it is the desktop's to report, not ours.
void openManual(const SettingsLocation& location, Operator& op);

} // namespace veritan
