/*
 * Program entry point: passes the arguments to runConsole and returns its result.
 */
#include "ProgramEntry.h"

int main(int argc, char **argv)
{
    return runConsole(argc, argv);
}
