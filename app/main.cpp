#include "app/Program.h"
#include "app/RuntimeFolder.h"
#include "platform/PosixOsServices.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the application object, which settles where Qt keeps its files.
    belmarin::provideRuntimeFolder();
    QApplication app(argc, argv);
    belmarin::PosixOsServices os;
    return belmarin::runProgram(os);
}
