// The Windows studio itself, run as a child under Wine on a private X server: its window (title,
// client size at two DPI settings, minimum size, icon), the message shown without a web view
// runtime, its exit codes.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/command_line_text_win32.hpp"
#include "support/program_run.hpp"
#include "support/test_paths.hpp"

namespace {

using namespace std::chrono_literals;

// One studio process, ended at the end of the test if it still runs.
class Studio {
  public:
    // Starts the program with its standard output sent to a file and nothing thrown on failure;
    // started() tells whether the process exists. The file name carries the test process's own id,
    // so separate test processes do not share a file, while two Studio objects in one process do.
    explicit Studio(const std::string& executable, const std::vector<std::wstring>& args = {})
        : out_path_(vantil::test::build("program-runs") /
                    ("studio-" + std::to_string(GetCurrentProcessId()) + ".out")) {
        // CreateFileW does not make missing directories, so the folder has to exist first.
        std::filesystem::create_directories(out_path_.parent_path());
        // TRUE makes the file handle inheritable. Together with the TRUE passed to CreateProcessW
        // below, it lets the child write to the file.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // Read sharing lets out() open the file while this handle is still open and the child is
        // still writing. CREATE_ALWAYS empties what an earlier case left, which matters because
        // the test counts and compares whole lines.
        out_ = CreateFileW(out_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::wstring program = vantil::test::native_path(executable).wstring();
        // The program comes first because the child takes the first item of its command line as
        // its own name; the test's arguments follow it.
        vantil::os::NativeArgs command_line{program};
        command_line.insert(command_line.end(), args.begin(), args.end());
        // Kept in a non-const string because CreateProcessW may write into the command-line buffer
        // it is given.
        std::wstring line = vantil::os::command_line_text(command_line);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag the three handles below are ignored. With it all three count, so input
        // and error are passed on from the test itself.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out_;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // On failure process_ stays zeroed and started_ false, which tells the destructor that
        // there is no process to end.
        started_ = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    ~Studio() {
        // Closed before the started_ check, since the file can be open even though the process
        // failed to start.
        if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
        if (!started_) return;
        // A wait of 0 only polls: WAIT_TIMEOUT means the process still runs, as after a failed
        // assertion, and it is then ended so that it does not outlive the test.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    // Reads the file afresh at each call, so a caller can poll it while the child runs. Carriage
    // returns are dropped because text-mode output on Windows ends lines with CR LF, and the tests
    // compare with plain LF.
    [[nodiscard]] std::string out() const {
        auto text = vantil::test::read_text(out_path_);
        std::erase(text, '\r');
        return text;
    }
    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    // Gives nullopt if the process is still running after the given time; 0ms turns the call into
    // a poll. The wait comes first because GetExitCodeProcess also succeeds for a running process,
    // with a placeholder code.
    std::optional<DWORD> exit_code(std::chrono::milliseconds within = 30s) const {
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(within.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // The process's visible top-level window, once it is shown.
    HWND window(std::chrono::seconds within = 60s) const {
        const auto end = std::chrono::steady_clock::now() + within;
        // Checking running() as well ends the search soon after the child exits, so an early
        // failure costs no full minute.
        while (std::chrono::steady_clock::now() < end && running()) {
            // Carries the process id into the callback and the window out of it through the
            // LPARAM; the callback has to be a lambda without captures to convert to a plain
            // function pointer.
            struct Search {
                DWORD pid;
                HWND found;
            } search{process_.dwProcessId, nullptr};
            EnumWindows(
                [](HWND hwnd, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(hwnd, &pid);
                    // TRUE goes on to the next window. Windows of other processes, hidden ones and
                    // those with a parent or owner are passed over.
                    if (pid != s->pid || !IsWindowVisible(hwnd) || GetParent(hwnd)) return TRUE;
                    s->found = hwnd;
                    // FALSE stops at the first match. EnumWindows then returns zero as well, so
                    // its result is ignored and search.found is what counts.
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.found) return search.found;
            std::this_thread::sleep_for(50ms);
        }
        return nullptr;
    }

  private:
    std::filesystem::path out_path_;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// Makes room for the terminating null, then cuts the string to the count GetWindowTextW returns,
// which leaves the null out. "Vantil Studio" has 13 characters: the buffer holds 14 and the result
// is 13 long again.
std::wstring text_of(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Width and height in pixels without caption and borders; a failed call leaves the zeroed
// rectangle and so gives 0 by 0.
SIZE client_size(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// The texts of the window's child controls, joined.
std::wstring child_texts(HWND hwnd) {
    std::wstring all;
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM data) -> BOOL {
            *reinterpret_cast<std::wstring*>(data) += text_of(child) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// Asks for a client size as a user's drag would, and reads back what the window accepted.
SIZE resize_client(HWND hwnd, int width, int height) {
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // SetWindowPos takes the outer size, so the frame's share is added to the wanted client size.
    // A client rectangle starts at 0,0, which makes client.right its width: with an outer width of
    // 1296 and a client width of 1280, 16 is added.
    const int extra_w = (window.right - window.left) - client.right;
    const int extra_h = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, width + extra_w, height + extra_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window belongs to another process; the pause gives it time to settle before its size is
    // read.
    std::this_thread::sleep_for(100ms);
    return client_size(hwnd);
}

// The DPI that Wine gives the processes started while it is set.
class SystemDpi {
  public:
    // Has to be constructed before the Studio it is meant for, since the value applies to
    // processes started afterwards.
    explicit SystemDpi(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    // Writes 96 whatever value stood there before, so later cases start from the unscaled setting.
    ~SystemDpi() {
        const DWORD base = 96;
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &base, sizeof base);
    }
};

// Expected sizes in physical pixels for one DPI setting. They scale by dpi / 96: at 144 the factor
// is 1.5, so 1280x860 becomes 1920x1290, the minimum 400x500 becomes 600x750 and the icon side 32
// becomes 48.
struct DpiCase {
    DWORD dpi;
    SIZE initial;
    SIZE minimum;
    int icon_side;
};

class StudioWindowWin32 : public ::testing::TestWithParam<DpiCase> {};

TEST_P(StudioWindowWin32, OpensScaledHoldsItsMinimumAndSaysTheRuntimeIsMissing) {
    const auto& c = GetParam();
    SystemDpi dpi(c.dpi);
    Studio studio(VANTIL_TEST_STUDIO_PROBE);
    ASSERT_TRUE(studio.started());
    HWND hwnd = studio.window();
    ASSERT_TRUE(hwnd) << "no window; exit code " << studio.exit_code(0ms).value_or(0);

    EXPECT_EQ(text_of(hwnd), L"Vantil Studio");
    const SIZE initial = client_size(hwnd);
    EXPECT_EQ(initial.cx, c.initial.cx);
    EXPECT_EQ(initial.cy, c.initial.cy);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_THICKFRAME);
    // The hook ran once, after the window existed (it runs right after the window is shown),
    // and the window shows the icons. None of the libraries that only the update task, COM and
    // the shell need was loaded when the window was shown: they cost time before it.
    for (int i = 0; i < 200 && std::ranges::count(studio.out(), '\n') < 4; ++i) std::this_thread::sleep_for(20ms);
    // The default icon at the system's large-icon size for this DPI, read before any window.
    const std::string side = std::to_string(c.icon_side);
    EXPECT_EQ(studio.out(), "startup-hook calls=1 windows=1\ndefault-icon=" + side + "x" + side +
                                "\nbig-icon=1 small-icon=1\nshown=1 loaded-when-shown=none\n");

    // Wine cannot run the web view: the window says what is missing and what to install.
    const std::wstring message = child_texts(hwnd);
    EXPECT_NE(message.find(L"WebView2 Runtime is not installed"), std::wstring::npos);
    EXPECT_NE(message.find(L"Install"), std::wstring::npos);
    EXPECT_NE(message.find(L"0x80070002"), std::wstring::npos);
    EXPECT_NE(message.find(L"Download the WebView2 Runtime"), std::wstring::npos);
    // Try Again searches again; still nothing here, so the window says the same again.
    HWND try_again = FindWindowExW(hwnd, nullptr, L"BUTTON", L"Try Again");
    ASSERT_TRUE(try_again);
    SendMessageW(try_again, BM_CLICK, 0, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(child_texts(hwnd).find(L"WebView2 Runtime is not installed"), std::wstring::npos);

    struct Resize {
        int width, height;
        LONG expect_width, expect_height;
    };
    const LONG min_w = c.minimum.cx, min_h = c.minimum.cy;
    for (const auto& r : {Resize{100, 100, min_w, min_h}, Resize{min_w - 1, 900, min_w, 900},
                          Resize{900, min_h - 1, 900, min_h}, Resize{1500, 1100, 1500, 1100}}) {
        const SIZE size = resize_client(hwnd, r.width, r.height);
        EXPECT_EQ(size.cx, r.expect_width) << r.width << "x" << r.height;
        EXPECT_EQ(size.cy, r.expect_height) << r.width << "x" << r.height;
    }

    // The update task (nothing listens at its feed) leaves the window alone.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(studio.running());
    EXPECT_TRUE(IsWindow(hwnd));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(studio.exit_code(), 0u);
}

// The last argument names the cases dpi96 and dpi144 in the test output instead of plain indexes.
INSTANTIATE_TEST_SUITE_P(Dpi, StudioWindowWin32,
                         ::testing::Values(DpiCase{96, {1280, 860}, {400, 500}, 32},
                                           DpiCase{144, {1920, 1290}, {600, 750}, 48}),
                         [](const auto& info) { return "dpi" + std::to_string(info.param.dpi); });

// Run on a screen smaller than the scaled window (ctest sets one up for this case alone).
TEST(StudioWindowClampWin32, AScaledWindowLargerThanTheWorkAreaIsClampedToIt) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The scaled client area is 1920x1290 and the frame adds to it. The checks below expect
    // clamping in both directions, so room in one of them is enough to skip.
    if (work.right - work.left >= 1940 || work.bottom - work.top >= 1400) GTEST_SKIP() << "the work area is large";
    SystemDpi dpi(144);
    Studio studio(VANTIL_TEST_STUDIO_PROBE);
    HWND hwnd = studio.window();
    ASSERT_TRUE(hwnd);
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    // The outer frame, not the client area, has to match the work area on its four sides.
    EXPECT_EQ(frame.left, work.left);
    EXPECT_EQ(frame.top, work.top);
    EXPECT_EQ(frame.right, work.right);
    EXPECT_EQ(frame.bottom, work.bottom);
    const SIZE client = client_size(hwnd);
    // Caption and borders take their part of the clamped frame, so the client area must come out
    // smaller than the scaled 1920x1290.
    EXPECT_LT(client.cx, 1920);
    EXPECT_LT(client.cy, 1290);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(studio.exit_code(), 0u);
}

// Runs three builds, each with one bad built-in value, and expects exit code 101 and a single line
// on standard error.
TEST(StudioStartupWin32, FailuresBeforeTheLoopExitWith101AndOneLine) {
    struct Case {
        const char* executable;
        std::string message;
    };
    // Each message is the start of the expected line; what follows it may carry further detail and
    // is not compared.
    const Case cases[] = {
        {VANTIL_TEST_STUDIO_BAD_VERSION,
         "the generated application context failed during creation: the version \"2.6\""},
        {VANTIL_TEST_STUDIO_BAD_ORIGIN, "the generated application context failed during creation: the hosted origin"},
        {VANTIL_TEST_STUDIO_INSECURE, "error running Vantil Studio: failed to initialise plugins.updater: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto run = vantil::test::run_native(vantil::test::native_path(c.executable), {});
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
        // One line feed in total means that nothing else was printed before or after the message.
        EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
    }
}

// The probe numbers its runs by the first free run-N.txt. The first process writes run-0.txt and
// asks for a restart; its successor finds that file, writes run-1.txt and stays open, so the chain
// ends after one restart.
TEST(StudioRestartWin32, RestartFromAWorkerThreadStartsTheSameCommandLineAgain) {
    const auto dir = vantil::test::build("restart-" + std::to_string(GetCurrentProcessId()));
    // A run-0.txt left by an earlier run would make the first process take number 1 and skip its
    // restart.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The child gets a copy of this environment when it is created, so the variable is set before
    // the start and can be removed here straight after it.
    SetEnvironmentVariableW(L"VANTIL_TEST_RESTART_DIR", dir.c_str());
    // Arguments a console in another code page would garble, with quotes, spaces and an empty one.
    Studio first(VANTIL_TEST_STUDIO_RESTART,
                 {L"--flag", L"two words", L"\u00fcn\u00efc\u00f6d\u00e9 \u4e2d", L"say \"hi\"\\", L"", L"C:\\dir\\"});
    SetEnvironmentVariableW(L"VANTIL_TEST_RESTART_DIR", nullptr);
    ASSERT_TRUE(first.started());
    // The worker's restart ends the first process's loop; the process then ends with 0.
    EXPECT_EQ(first.exit_code(), 0u);
    const auto second_run = dir / "run-1.txt";
    // Up to 300 x 50 ms, 15 seconds, for the successor to start and write its file.
    for (int i = 0; i < 300 && !std::filesystem::exists(second_run); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(second_run));
    HWND second = nullptr;
    // Searched by class name because the successor's process id is not known here. The first
    // process has ended by now, so the window found is not its own.
    for (int i = 0; i < 300 && !(second = FindWindowW(L"VantilStudioWindow", nullptr)); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(second);
    const std::string first_line = vantil::test::read_text(dir / "run-0.txt");
    // The first line is the program's path, which depends on the machine, so the comparison starts
    // after it. The literal is split because a hex escape would take a following c or d as another
    // digit. The blank line stands for the empty argument.
    EXPECT_EQ(first_line.substr(first_line.find('\n') + 1),
              "--flag\ntwo words\n\xc3\xbc"
              "n\xc3\xaf"
              "c\xc3\xb6"
              "d\xc3\xa9 \xe4\xb8\xad\nsay \"hi\"\\\n\nC:\\dir\\\n");
    // Here the program path is compared too: the successor was started with the same first item.
    EXPECT_EQ(vantil::test::read_text(second_run), first_line);
    EXPECT_FALSE(std::filesystem::exists(dir / "run-2.txt"));

    DWORD pid = 0;
    // No Studio object owns the successor, so its process is found through its window.
    GetWindowThreadProcessId(second, &pid);
    // Opened before the close message is posted, while the process surely still has this id;
    // SYNCHRONIZE is the right needed for waiting.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(second, WM_CLOSE, 0, 0);
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
}

}  // namespace
