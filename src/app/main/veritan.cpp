// The window application. What needs no window is answered before Qt starts, so that
// "--help" and "--version" work anywhere, and a start without a display ends with one line
// instead of Qt's abort.
#include "app/ui/VeritanApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char Usage[] =
    "usage: veritan [FILE]\n"
    "Keeps the register of issued diplomas in a window; veritan-cli runs the same commands\n"
    "without one.\n"
    "  FILE        a register (.diplom), an exchange file (.xml) or an older register\n"
    "              (.tarvik), opened once the start windows are closed\n"
    "  --help      print this text\n"
    "  --version   print the version\n"
    "Qt's own options, such as -platform NAME or -style NAME, are taken as well.\n"
    "Exit status: 0 done, 1 no display or the reference files could not be read, 2 wrong\n"
    "usage. See man veritan.\n";

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt's "-platform NAME" (also written "--platform") chooses the display itself.
bool platformGiven(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("veritan " VERITAN_VERSION);
            return 0;
        }
    }
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM") &&
        !platformGiven(argc, argv)) {
        std::fputs("veritan: нет дисплея (не заданы DISPLAY, WAYLAND_DISPLAY и QT_QPA_PLATFORM); "
                   "без окон работает veritan-cli\n",
                   stderr);
        return 1;
    }
    return veritan::runVeritan(argc, argv);
}
