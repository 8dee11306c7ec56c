#include "app/Program.h"
#include "app/RuntimeFolder.h"
#include "platform/SystemServices.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the application object, which settles where Qt keeps its files.
    belmarin::provideRuntimeFolder();
    QApplication app(argc, argv);
    const auto os = belmarin::makeSystemServices();
    return belmarin::runProgram(*os, {}, belmarin::makeSystemServices);
}
