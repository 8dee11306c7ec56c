#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/System.h"

int main(int argc, char *argv[])
{
    belmarin::cli::useBinaryStdout();
    const auto parsed = belmarin::cli::parseArguments(argc, argv);
    if (!parsed.invocation)
        return parsed.exitStatus;
    return belmarin::cli::runCommand(*parsed.invocation);
}
