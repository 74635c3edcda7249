// "Справка" / "Помощь": the user manual, shown inside the program from its HTML copy, or handed
// to the desktop's application for the document when that copy is missing.
#pragma once

#include "reference/SettingsLocation.h"

namespace veritan {

class Operator;

// "Инструкция.html" beside the manual document in the reference folder.
QString manualHtmlPath(const SettingsLocation& location);

// A missing manual or a missing program for it is the desktop's to report, not ours.
void openManual(const SettingsLocation& location, Operator& op);

} // namespace veritan
