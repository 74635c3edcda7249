// veritan-cli: the register commands without windows, for batch work and whole-command tests.
#pragma once

namespace veritan {

// Exit status: 0 done, 1 refused or failed, 2 wrong usage.
int runCli(int argc, char** argv);

} // namespace veritan
