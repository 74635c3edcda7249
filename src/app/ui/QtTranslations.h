// Qt's own texts in Russian: the buttons and labels of the standard file, print and preview
// dialogs and message boxes. The program speaks Russian whatever the system's language is.
#pragma once

class QCoreApplication;

namespace veritan {

// Installs Qt's Russian translations (qt_ru and the module catalogues it names, from Qt's
// translations folder) into app, and the few texts that catalogue lacks. Returns false when
// Qt's translations are not installed.
bool installQtTranslations(QCoreApplication& app);

} // namespace veritan
