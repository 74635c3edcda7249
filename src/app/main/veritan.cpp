#include "app/ui/VeritanApp.h"

int main(int argc, char** argv)
{
    return veritan::runVeritan(argc, argv);
}
