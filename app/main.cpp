/*
 * Hands the command line to app::ProgramStart and returns its result as the process exit code.
 */
#include "app/programstart.h"

int main(int argc, char **argv)
{
    return app::ProgramStart(argc, argv);
}
