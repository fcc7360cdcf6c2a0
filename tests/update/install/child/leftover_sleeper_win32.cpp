// A stand-in for an installer still running from its update folder: it waits, then ends.
#include <windows.h>

int main() {
    ::Sleep(60000);
    return 0;
}
