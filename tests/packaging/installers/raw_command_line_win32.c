/* raw-command-line FILE: starts the UTF-8 command line held in FILE exactly as it is (no quoting
   by Wine's start-up), waits for it and ends with its exit code; 99 when it cannot start it.
   For the installer tests that hand an installer a line an older updater wrote. */
#include <windows.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 99;
    FILE* file = _wfopen(argv[1], L"rb");
    if (!file) return 99;
    static char text[65536];
    const size_t size = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[size] = 0;
    static wchar_t line[65536];
    if (!MultiByteToWideChar(CP_UTF8, 0, text, -1, line, 65536)) return 99;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 99;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}
