// The program entry of setup.exe.
#include "Main.h"
#include "platform/Platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    platform::RestrictDllSearchToSystem();
    platform::PreloadSystemLibraries();
    return RunSetup();
}
