// The program entry of setup.exe.
#include "Main.h"
#include "platform/Platform.h"

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    platform::RestrictDllSearchToSystem();
    return RunSetup();
}

// A GUI program has no console to name an escaped exception's type on, so the
// library's verbose handler (and the demangler it drags in) is replaced by a
// plain end of the process.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
