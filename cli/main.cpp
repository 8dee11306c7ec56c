#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/System.h"

#include <cstdio>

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

int main(int argc, char *argv[])
{
    belmarin::cli::useBinaryStdout();
    const auto parsed = belmarin::cli::parseArguments(argc, argv);
    if (!parsed.invocation)
        return afterOutput(parsed.exitStatus);
    return afterOutput(belmarin::cli::runCommand(*parsed.invocation));
}
