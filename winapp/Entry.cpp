// belmarin.exe: the window program on Windows.
#include "platform/SystemServices.h"
#include "winapp/Program.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    const auto os = belmarin::makeSystemServices();
    return belmarin::win::runProgram(instance, *os);
}
