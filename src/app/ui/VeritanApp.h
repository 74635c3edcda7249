// Start of the window application.
#pragma once

namespace veritan {

int runVeritan(int argc, char** argv);

} // namespace veritan
