#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/System.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A report that could not be written is a failure, whatever the work did;
// a stop or a usage error says more and stands.
int afterOutput(int status)
{
    const auto failure = belmarin::cli::outputFailure();
    if (!failure)
        return status;
    std::fprintf(stderr, "belmarin-cli: cannot write the output: %s\n", failure->c_str());
    using namespace belmarin::cli;
    return status == kExitUsage || status == kExitInterrupted || status == kExitTerminated ? status
                                                                                            : kExitOutputFailed;
}

}  // namespace

// On Windows the C runtime hands over the wide arguments itself (wmain, with
// -municode): no shell library is loaded to split the command line, and a
// console program that loads none hears of logoff and shutdown.
#ifdef _WIN32
int wmain(int argc, wchar_t *argv[])
#else
int main(int argc, char *argv[])
#endif
{
    belmarin::cli::useBinaryStdout();
    belmarin::cli::prepareConsole();
    const std::vector<std::string> arguments = belmarin::cli::commandLineArguments(argc, argv);
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());
    const auto parsed = belmarin::cli::parseArguments(static_cast<int>(pointers.size()), pointers.data());
    if (!parsed.invocation)
        return afterOutput(parsed.exitStatus);
    return afterOutput(belmarin::cli::runCommand(*parsed.invocation));
}
