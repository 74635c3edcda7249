// Start of the window application.
#pragma once

#include <QIcon>

namespace veritan {

// The desktop entry's name without ".desktop", which the desktop matches the windows with.
inline constexpr char16_t DesktopFileName[] = u"org.example.Veritan";

// Veritan's icon in every size it is drawn in (desktop/icons).
QIcon applicationIcon();

// The window application on the command line main() has checked (see veritan.cpp). Exit
// status: 0 done, 1 the reference files could not be read, 2 wrong usage.
int runVeritan(int argc, char** argv);

} // namespace veritan
