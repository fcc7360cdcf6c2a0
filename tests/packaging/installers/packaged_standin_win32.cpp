// A stand-in for the studio inside the installers under test: it appends one JSON line to the
// file named by VANTIL_STANDIN_LOG (its version, the package kind its marker says, and its
// arguments as CommandLineToArgvW splits them), then ends, or with "--linger MS" first keeps
// running (and its executable locked) for that long.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include <nlohmann/json.hpp>

#include "os/native_text.hpp"
#include "update/package_kind.hpp"

#ifndef VANTIL_STANDIN_VERSION
#error "VANTIL_STANDIN_VERSION must be defined"
#endif

int wmain() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    nlohmann::json args = nlohmann::json::array();
    for (int i = 1; i < argc; ++i) args.push_back(vantil::os::native_to_utf8(argv[i]));
    const nlohmann::json record = {
        {"version", VANTIL_STANDIN_VERSION},
        {"kind", std::string(vantil::update::package_kind_name(vantil::update::current_package_kind()))},
        {"args", args},
        {"pid", GetCurrentProcessId()},
    };
    wchar_t log[MAX_PATH] = L"";
    if (GetEnvironmentVariableW(L"VANTIL_STANDIN_LOG", log, MAX_PATH) > 0) {
        if (FILE* f = _wfopen(log, L"ab")) {
            const std::string line = record.dump() + "\n";
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    }
    if (argc >= 3 && std::wcscmp(argv[1], L"--linger") == 0) Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    LocalFree(argv);
    return 0;
}
