// The program's entry point: the shell's process set-up and start-up sequence over every
// subsystem's registrations.
#include "shell/Program.h"
#include "wiring/Wiring.h"

int main(int argc, char **argv)
{
    shell::ProgramApplication app(argc, argv);
    return shell::RunProgram(app, &RegisterAllSubsystems);
}
