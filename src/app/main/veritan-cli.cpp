/*
 * Hands the arguments to runCli and exits with its status.
 */
#include "app/cli/CliApp.h"

int main(int argc, char** argv)
{
    return veritan::runCli(argc, argv);
}
