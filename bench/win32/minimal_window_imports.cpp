// The minimal window again, importing the same system DLLs as the studio (without calling
// into them): the benchmark's measure of what loading those DLLs costs at start.

#include <winsock2.h>

#include <windows.h>

#include <bcrypt.h>
#include <objbase.h>
#define SECURITY_WIN32
#include <security.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <wincrypt.h>
#include <winhttp.h>

int minimal_window_main();

int main() {
    // Taken, never called: enough for the loader to map every DLL at start.
    static void* volatile imports[] = {
        reinterpret_cast<void*>(&CoInitializeEx),
        reinterpret_cast<void*>(&CommandLineToArgvW),
        reinterpret_cast<void*>(&SHCreateMemStream),
        reinterpret_cast<void*>(&CertOpenStore),
        reinterpret_cast<void*>(&WinHttpOpen),
        reinterpret_cast<void*>(&WSAStartup),
        reinterpret_cast<void*>(&BCryptGenRandom),
        reinterpret_cast<void*>(&RegOpenKeyExW),
        reinterpret_cast<void*>(&InitSecurityInterfaceW),
    };
    (void)imports;
    return minimal_window_main();
}
