// The control of the planted-library test: loads each library named on its
// command line by its bare name, with the system's default search and nothing
// restricted, as an unguarded program would. Exits with the number of names
// that did not load.
#include <windows.h>

int main(int argc, char** argv) {
    int missing = 0;
    for (int i = 1; i < argc; ++i)
        if (!LoadLibraryA(argv[i])) ++missing;
    return missing;
}
