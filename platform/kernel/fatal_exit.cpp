// FatalAppExit: the end of a program after a fatal misuse.
#include <win/kernel.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

void FatalAppExit(UINT, LPCSTR message) {
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::fflush(stderr);
    std::_Exit(3);
}

}  // extern "C"
