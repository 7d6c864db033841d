// The entry "Start at startup" writes must start a working program from a
// desktop session, which has none of the variables of the shell that started
// the program when it wrote the entry. Here the program runs from a folder of
// its own, with the library installed and registered where run.sh puts it (a
// registry and system folder that variables name), as a start with the
// option on would run; then the entry's Exec value, read as a desktop reads
// it, is started with nothing but a home, a runtime folder and a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DesktopExec.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string ReadOrEmpty(const std::string& path) { return fs::exists(path) ? qpmtest::ReadBytes(path) : std::string(); }

class AutostartEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder name a desktop entry has to quote.
        program = tmp.file("Quellon PM's $HOME 100%");
        fs::copy(QPM_BIN_DIR, program, fs::copy_options::recursive);
        for (const char* left : {"DbgFile.dat", "config.dat"}) fs::remove(program + "/" + left);
        for (const std::string& d : {home, shellRuntime, sessionRuntime, system, registry}) {
            fs::create_directories(d);
            ::chmod(d.c_str(), 0700);
        }
        // The options of a user who ticked "Start at startup", with no last user.
        const std::string data = home + "/.local/share/QuellonPM";
        std::vector<std::string> options;
        const std::string defaults = qpmtest::ReadBytes(program + "/start.dat");
        for (std::size_t pos = 0, end; pos < defaults.size(); pos = end + 2) {
            end = defaults.find("\r\n", pos);
            options.push_back(defaults.substr(pos, end - pos));
        }
        ASSERT_GE(options.size(), 20u);
        options[2] = "1";
        options[3] = "";
        options[4] = data + "/DataBases";
        std::string config;
        for (const std::string& o : options) config += o + "\r\n";
        fs::create_directories(data + "/DataBases");
        qpmtest::WriteBytes(data + "/config.dat", config);
    }
    void TearDown() override {
        for (pid_t pid : started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        const pid_t pid = qpmtest::StartDesktopCommand(args, env, tmp.file("output.txt"));
        started.push_back(pid);
        return pid;
    }
    int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        int status = 0;
        ::waitpid(qpmtest::StartDesktopCommand(args, env, tmp.file("output.txt")), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void End(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::erase(started, pid);
    }

    // The main window is shown, which comes after the program created the
    // library's objects; a failure to create them ends in the error window
    // before it.
    bool WindowShown(pid_t pid) {
        return ReadOrEmpty(program + "/DbgFile.dat").find("TESTPOINT 4") != std::string::npos &&
               ::waitpid(pid, nullptr, WNOHANG) == 0;
    }
    std::string Told() { return ReadOrEmpty(tmp.file("output.txt")) + ReadOrEmpty(program + "/DbgFile.dat"); }

    qpmtest::TempDir tmp;
    std::string program;
    std::string home = tmp.file("home");
    std::string shellRuntime = tmp.file("shell-run");
    std::string sessionRuntime = tmp.file("session-run");
    std::string system = tmp.file("build run/system");
    std::string registry = tmp.file("build run/registry");
    std::vector<pid_t> started;
};

TEST_F(AutostartEntry, TheEntryStartsAWorkingProgramWithoutTheShellsVariables) {
    // The starting shell: run.sh's variables, the library installed by Register.
    std::vector<std::string> shell = {"HOME=" + home,
                                      "XDG_RUNTIME_DIR=" + shellRuntime,
                                      "QUELLON_SYSTEM_DIR=" + system,
                                      "QUELLON_REGISTRY_ROOT=" + registry,
                                      "QT_QPA_PLATFORM=offscreen",
                                      "LANG=C.UTF-8"};
    for (const char* pass : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(pass)) shell.push_back(std::string(pass) + "=" + v);
    ASSERT_EQ(RunToEnd({program + "/Register"}, shell), 0) << Told();

    // A start with the option on writes the entry.
    const std::string entryFile = home + "/.config/autostart/Norvask Kessaro.desktop";
    const pid_t first = Start({program + "/QuellonPasswordMngr"}, shell);
    ASSERT_TRUE(WaitFor([&] { return WindowShown(first) && fs::exists(entryFile); }, std::chrono::seconds(60)))
        << Told();
    End(first);

    const std::optional<std::string> exec = qpmtest::DesktopEntryExec(qpmtest::ReadBytes(entryFile));
    ASSERT_TRUE(exec);
    const auto args = qpmtest::ParseDesktopExec(*exec);
    ASSERT_TRUE(args) << "not a valid Exec value: " << *exec;
    EXPECT_EQ(args->back(), program + "/QuellonPasswordMngr") << *exec;

    // The desktop session: a home, a runtime folder and a display, nothing
    // of the shell. The registry it would take by default knows no library.
    fs::remove(program + "/DbgFile.dat");
    const pid_t session =
        Start(*args, {"HOME=" + home, "XDG_RUNTIME_DIR=" + sessionRuntime, "QT_QPA_PLATFORM=offscreen"});
    EXPECT_TRUE(WaitFor([&] { return WindowShown(session); }, std::chrono::seconds(60))) << "Exec=" << *exec << "\n"
                                                                                         << Told();
    EXPECT_FALSE(fs::exists(home + "/.config/QuellonPM/registry"));
}

}  // namespace
