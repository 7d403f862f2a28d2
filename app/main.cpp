/*
 * Starts the program: RunVK280View gets the arguments and gives the exit code.
 */
#include "app/startup.h"

int main(int argc, char *argv[])
{
    return RunVK280View(argc, argv);
}
