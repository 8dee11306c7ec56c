#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/System.h"

#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    belmarin::cli::useBinaryStdout();
    belmarin::cli::prepareConsole();
    const std::vector<std::string> arguments = belmarin::cli::commandLineArguments(argc, argv);
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());
    const auto parsed = belmarin::cli::parseArguments(static_cast<int>(pointers.size()), pointers.data());
    if (!parsed.invocation)
        return parsed.exitStatus;
    return belmarin::cli::runCommand(*parsed.invocation);
}
