#include "app/Program.h"
#include "platform/PosixOsServices.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    belmarin::PosixOsServices os;
    return belmarin::runProgram(os);
}
