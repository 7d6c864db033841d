/*
 * Checks how the trace library turns exception codes and signals into names and error numbers, how
 * it reports a chained exception record, and what report a fault, abort, terminate or escaped
 * exception leaves behind. The modCrash functions are traced with TRACE_MOD, so a report can name
 * a module, a block and its parameters. The fault tests fork a child that installs the exception
 * filter and a crash restart pointing at a shell script, which runs as the report-only start and
 * copies the report it is handed through kCrashReportEnv. RunFaulting collects the child's exit,
 * that copy, the number of starts, the shown reports and stderr, and each case compares these with
 * the report head it expects.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "TempDir.h"
#include "TraceFixture.h"
#include "app/trace/ExceptionFilter.h"
#include "app/trace/Trace.h"
#include "platform/VbError.h"

namespace modCrash {
// modCrash shows no module variables, so this gives the fixed text {None} for them.
std::string DumpModuleVars() { return "{None}"; }

// noinline keeps each level a real call. Deep(2, ...) calls Deep(1, ...), which faults, so the
// report names Level 1 in its parameters and the Level 2 call in its stack trace. The Secret is
// traced as well and must show as {Hidden}.
[[gnu::noinline]] void Deep(std::int32_t Level, const trace::Secret& Pasw) {
    TRACE_MOD(modCrash, "Deep", TV(Level), TV(Pasw));
    if (Level > 1) {
        Deep(Level - 1, Pasw);
        return;
    }
    volatile std::uintptr_t address = 16;           // through a variable, so the compiler cannot see the fault
    *reinterpret_cast<volatile int*>(address) = 1;  // a real access violation
}

// SIGABRT goes through std::abort, the path a failed assertion takes. Any other number is sent
// with raise, so its report code is whatever the filter gives a raised signal.
void Signal(std::int32_t Sig) {
    TRACE_MOD(modCrash, "Signal", TV(Sig));
    if (Sig == SIGABRT)
        std::abort();
    else
        ::raise(Sig);
}

// Ends through std::terminate inside a traced block; the terminate cases expect Error Number 5
// with this block's name.
void Terminate() {
    TRACE_MOD(modCrash, "Terminate");
    std::terminate();
}

// An exception through a function that may not throw.
[[gnu::noinline]] void Raise(long number, const char* description) { throw vb::VbError(number, description, ""); }
// Because of noexcept, the VbError that Raise throws cannot leave Escape, so the language calls
// std::terminate while that error is still current. The reports expect its number and description,
// not the plain terminate text.
void Escape(long number, const char* description) noexcept { Raise(number, description); }

// A traced block whose report the terminate cases expect to carry the escaping error's number 11
// and its text.
void ThrowThroughNoexcept(std::int32_t Code) {
    TRACE_MOD(modCrash, "ThrowThroughNoexcept", TV(Code));
    Escape(11, "Division by zero");
}

// The traced thread inside a procedure of its own (as the main thread sits in
// its timer's activity check) while `other` fails on a thread of its own.
void WhileAnotherThreadFails(const std::function<void()>& other) {
    // Puts a traced frame on the calling thread. The other-thread cases check that this name does
    // not appear in the report of the failing thread.
    TRACE_MOD(modCrash, "CheckActivity");
    // join keeps CheckActivity on the traced stack for as long as the other thread runs, so the
    // failure happens while that frame is live.
    std::thread(other).join();
}
}  // namespace modCrash

namespace {

using tracetest::TraceTest;

// Each code must give both its name and its error number.
TEST(ExceptionNames, CodesNamesAndNumbers) {
    struct Case {
        std::uint32_t code;
        const char* name;
        long number;
    };
    // Worked example: 0xC0000094 And 0x8EF is 0x84, which is 132, so the number is 10132. The
    // codes 5 and 0xC0000005 mask to the same bits and both give 10005. A code with no name is
    // shown as its eight hex digits after &H.
    const Case cases[] = {
        {0x80000001u, "Guard Page Violation", 10001},
        {0x80000002u, "Data Type Misalignment", 10002},
        {0x80000003u, "Breakpoint", 10003},
        {0x80000004u, "Single Step", 10004},
        {0xC0000005u, "Access Violation", 10005},
        {0xC0000006u, "In Page Error", 10006},
        {0xC0000008u, "Invalid Handle", 10008},
        {0xC000001Du, "Illegal Instruction", 10013},
        {0xC0000025u, "Non Continuable Exception", 10037},
        {0xC0000026u, "Invalid Disposition", 10038},
        {0xC000008Cu, "Array Bounds Exceeded", 10140},
        {0xC000008Du, "Float Denormal Operand", 10141},
        {0xC000008Eu, "Divide By Zero", 10142},
        {0xC000008Fu, "Floating Point Inexact Result", 10143},
        {0xC0000090u, "Invalid Operation", 10128},
        {0xC0000091u, "Float Overflow", 10129},
        {0xC0000092u, "Float Stack Check", 10130},
        {0xC0000093u, "Float Underflow", 10131},
        {0xC0000094u, "Integer Divide By Zero", 10132},
        {0xC0000095u, "Integer Overflow", 10133},
        {0xC0000096u, "Privileged Instruction", 10134},
        {0xC00000FDu, "Stack Overflow", 10237},
        {0xC000013Au, "Control-C Exit", 10042},
        {0xE06D7363u, "Unknown (&HE06D7363)", 10099},
        {5u, "Unknown (&H00000005)", 10005},
    };
    // The number is (code And &H8EF) Or 10000; the two share no bit, so it is
    // 10000 plus the masked code.
    for (const Case& c : cases) {
        // The code is streamed in hex into the failure message so a failing row can be told apart.
        EXPECT_EQ(trace::GetExceptionName(c.code), c.name) << std::hex << c.code;
        EXPECT_EQ(trace::ExceptionErrorNumber(c.code), c.number) << std::hex << c.code;
    }
}

TEST(ExceptionNames, SignalsMapToTheirCodes) {
    // The same SIGSEGV and si_code give the access violation code, or the stack overflow code when
    // the third argument is true.
    EXPECT_EQ(trace::SignalExceptionCode(SIGSEGV, SEGV_MAPERR, false), 0xC0000005u);
    EXPECT_EQ(trace::SignalExceptionCode(SIGSEGV, SEGV_MAPERR, true), 0xC00000FDu);
    // SIGFPE is split by its si_code: FPE_INTDIV gives integer divide, FPE_FLTDIV gives float
    // divide.
    EXPECT_EQ(trace::SignalExceptionCode(SIGFPE, FPE_INTDIV, false), 0xC0000094u);
    EXPECT_EQ(trace::SignalExceptionCode(SIGFPE, FPE_FLTDIV, false), 0xC000008Eu);
    EXPECT_EQ(trace::SignalExceptionCode(SIGILL, ILL_ILLOPC, false), 0xC000001Du);
    EXPECT_EQ(trace::SignalExceptionCode(SIGILL, ILL_PRVOPC, false), 0xC0000096u);
    // For SIGBUS, an alignment fault gives misalignment and an address error gives in page error.
    EXPECT_EQ(trace::SignalExceptionCode(SIGBUS, BUS_ADRALN, false), 0x80000002u);
    EXPECT_EQ(trace::SignalExceptionCode(SIGBUS, BUS_ADRERR, false), 0xC0000006u);
}

// outer's chain points at first. The filter reports the innermost record, so first's integer
// divide (10132) is reported, not outer's access violation.
TEST(ExceptionFilter, UsesTheInnermostRecordOfAChain) {
    trace::ExceptionRecord first;
    first.ExceptionCode = 0xC0000094u;
    trace::ExceptionRecord outer;
    outer.ExceptionCode = 0xC0000005u;
    outer.ExceptionRecordChain = &first;
    trace::ExceptionPointers ptrs{&outer, nullptr};
    try {
        // The filter throws a VbError rather than returning; reaching FAIL means it returned.
        trace::zeltExceptionFilter(&ptrs);
        FAIL();
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number(), 10132);
        EXPECT_EQ(e.Description(), "Integer Divide By Zero");
        // The error's source names the filter itself.
        EXPECT_EQ(e.Source(), "zeltExceptionFilter");
    }
}

// The About window's two test buttons.
class frmAboutLike : public trace::Traced {
public:
    const char* TraceName() const override { return "frmAbout"; }
    // A function try block: TRACE_BOUNDARY after the body supplies its handler part, so anything
    // raised inside is dealt with at this method's edge.
    void cmdTestError_Click() try {
        TRACE("cmdTestError_Click");
        std::int32_t x = 0;
        // Each TRACE_LOCAL adds a local to the report. The test expects them in the order they
        // were traced, x then y, with their values at the fault.
        TRACE_LOCAL(x);
        std::int32_t y = 2;
        TRACE_LOCAL(y);
        // Dividing 2 by 0 through FloatDivide is expected to raise error 11, Division by zero, not
        // to return a value.
        y = static_cast<std::int32_t>(trace::FloatDivide(y, x));
    }
    TRACE_BOUNDARY
    void cmdTestException_Click() try {
        TRACE("cmdTestException_Click");
        // Raises the access violation code, which goes through the exception filter, so the report
        // gives 10005 with zeltExceptionFilter as its source.
        trace::RaiseException(0xC0000005u, 0, 0, nullptr);
    }
    TRACE_BOUNDARY
};

TEST_F(TraceTest, TestButtonsGiveTheirReports) {
    frmAboutLike about;
    ExpectEnds([&] { about.cmdTestException_Click(); });
    // rfind at position 0 checks that the report starts with this line.
    EXPECT_EQ(trace::ErrorMessage.rfind("Error Number: 10005\r\n", 0), 0u);
    EXPECT_NE(trace::ErrorMessage.find("Description: Access Violation\r\n"), std::string::npos);
    EXPECT_NE(trace::ErrorMessage.find("<zeltErrorSource>zeltExceptionFilter</zeltErrorSource>"), std::string::npos);

    // Reset between the two clicks, so the second report starts from a fresh reporting state.
    trace::ResetReportingForTests();
    ExpectEnds([&] { about.cmdTestError_Click(); });
    EXPECT_EQ(trace::ErrorMessage.rfind("Error Number: 11\r\n", 0), 0u);
    EXPECT_NE(trace::ErrorMessage.find("Description: Division by zero\r\n"), std::string::npos);
    EXPECT_NE(trace::ErrorMessage.find("<LocalVariables>\r\n<x>0</x>\r\n<y>2</y>\r\n</LocalVariables>"),
              std::string::npos);
}

// A report file handed in through kCrashReportEnv is shown once, then deleted and the variable
// unset, so a second call finds nothing and returns false.
TEST_F(TraceTest, ReportOnlyStartShowsTheFileAndRemovesIt) {
    qpmtest::TempDir dir;
    std::string file = dir.file("crash-42.txt");
    qpmtest::WriteBytes(file, "Error Number: 10005\r\nVersion: 1.1.0");
    ::setenv(trace::kCrashReportEnv, file.c_str(), 1);
    ExpectEnds([] { trace::RunReportOnlyIfRequested(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Error Number: 10005\r\nVersion: 1.1.0");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(std::getenv(trace::kCrashReportEnv), nullptr);
    EXPECT_FALSE(trace::RunReportOnlyIfRequested());
}

TEST(FaultPath, RealSegfaultWritesTheReportAndStartsTheReportOnlyProgram) {
    qpmtest::TempDir dir;
    std::string shownCopy = dir.file("shown.txt");
    // Stands in for the program's report-only start: keeps what it was given.
    std::string script = dir.file("report-only.sh");
    // The copy is written under a .part name and then moved, so shownCopy appears only when
    // complete and the poll below never reads half a file.
    qpmtest::WriteBytes(script, "#!/bin/sh\ncp \"$" + std::string(trace::kCrashReportEnv) + "\" \"" + shownCopy +
                                    ".part\" && mv \"" + shownCopy + ".part\" \"" + shownCopy + "\"\n");
    ::chmod(script.c_str(), 0755);

    // The fault runs in a forked child, so the test process survives it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts from an empty trace stack, and installs the restart and the filter
        // before it faults.
        trace::ResetStack();
        trace::ConfigureCrashRestart(script, dir.path().string());
        trace::InstallExceptionFilter();
        modCrash::Deep(2, trace::Secret("master-password"));
        ::_exit(99);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit, not a signal, shows that the filter caught the fault and ended the process
    // itself, with status 1.
    ASSERT_TRUE(WIFEXITED(status)) << "the fault was not handled";
    EXPECT_EQ(WEXITSTATUS(status), 1);

    // The report is named after the faulting child's process id and placed in the directory given
    // to ConfigureCrashRestart.
    std::string report = dir.file("crash-" + std::to_string(child) + ".txt");
    ASSERT_TRUE(std::filesystem::exists(report));
    struct stat st {};
    ASSERT_EQ(::stat(report.c_str(), &st), 0);
    // Only the owner may read or write the report.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The script can still be running after the child exits, so poll for its copy for up to 20
    // seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(shownCopy) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(shownCopy)) << "the report-only start did not run";
    std::string text = qpmtest::ReadBytes(report);
    EXPECT_EQ(qpmtest::ReadBytes(shownCopy), text);
    EXPECT_EQ(text.rfind("Error Number: 10005\r\n"
                         "Component Name: QuellonPasswordMngr\r\n"
                         "Module Name: modCrash\r\n"
                         "Block Name: Deep\r\n"
                         "Description: Access Violation\r\n"
                         "Line Number: 0\r\n",
                         0),
              0u);
    // Level 1 is the faulting frame's parameter, and the Secret shows as {Hidden}.
    EXPECT_NE(text.find("<Parameters>\r\n<Level>1</Level>\r\n<Pasw>{Hidden}</Pasw>\r\n</Parameters>\r\n"),
              std::string::npos);
    // The stack trace lists the outer call, made with Level 2.
    EXPECT_NE(text.find("Stack Trace: Name: modCrash.Deep, Type: 1, Parameters: <Level>2</Level>\r\n"),
              std::string::npos);
    // The secret's own text appears nowhere in the report.
    EXPECT_EQ(text.find("master-password"), std::string::npos);
    // The last 16 characters: the report ends with its Version line and has no trailing newline.
    EXPECT_EQ(text.substr(text.size() - 16), "\r\nVersion: 1.1.0");
}

// A child set up as the program is, its report-only start replaced by a
// script that keeps the report it was given.
struct FaultRun {
    int exitCode = -1;  // -1: ended by a signal
    int signal = 0;
    std::string report;  // what the report-only start was given, if it ran
    int starts = 0;      // how many report-only starts ran
    std::string shown;   // what the error hooks showed, one report per line
    std::string err;     // the child's stderr
};

FaultRun RunFaulting(const std::function<void()>& body) {
    // The report-only starts outlive the child that started them; as the
    // subreaper this test waits for every one of them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    qpmtest::TempDir dir;
    const std::string kept = dir.file("kept.txt");
    const std::string starts = dir.file("starts.txt");
    const std::string script = dir.file("report-only.sh");
    // Each start appends one line to starts, then copies its report under a .part name and moves
    // it, so kept is only ever whole.
    qpmtest::WriteBytes(script, "#!/bin/sh\necho started >> \"" + starts + "\"\ncp \"$" +
                                    std::string(trace::kCrashReportEnv) + "\" \"" + kept + ".part\" && mv \"" + kept +
                                    ".part\" \"" + kept + "\"\n");
    ::chmod(script.c_str(), 0755);
    const std::string shownFile = dir.file("shown.txt");
    const std::string errFile = dir.file("stderr.txt");
    pid_t child = ::fork();
    if (child == 0) {
        // The child's stderr goes to errFile, so reports written there can be checked.
        int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        trace::ResetStack();
        trace::ResetReportingForTests();
        // The show hook appends each report and a newline to shownFile, and ends with 98 if the
        // write fails; the other hook ends with 3. The tests expect 1, the fault path's status, so
        // neither of these codes should be seen.
        trace::SetErrorHooks({[shownFile](const std::string& r) {
                                  int out = ::open(shownFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                                  std::string line = r + "\n";
                                  if (::write(out, line.data(), line.size()) < 0) ::_exit(98);
                                  ::close(out);
                              },
                              [] { ::_exit(3); }});
        trace::ConfigureCrashRestart(script, dir.path().string());
        trace::InstallExceptionFilter();
        // If body returns, the child ends with 99, which no case expects.
        body();
        ::_exit(99);
    }
    FaultRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // Every report-only start the child made has ended once this process has
    // no child left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // Reaps one grandchild without blocking and loops at once. -1 means no child is left,
        // which ends the wait; 0 means some are still running, so sleep and poll until the
        // deadline.
        const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
        if (ended > 0) continue;
        if (ended < 0 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (std::filesystem::exists(kept)) run.report = qpmtest::ReadBytes(kept);
    if (std::filesystem::exists(starts)) {
        const std::string lines = qpmtest::ReadBytes(starts);
        // One line per start, written by the echo in the script.
        run.starts = static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
    }
    if (std::filesystem::exists(shownFile)) run.shown = qpmtest::ReadBytes(shownFile);
    run.err = qpmtest::ReadBytes(errFile);
    return run;
}

TEST(FaultPath, EveryFatalSignalGoesToTheReportOnlyStartWithItsName) {
    struct Case {
        int sig;
        const char* head;
    };
    // Sent with raise rather than caused by a real fault, SIGFPE is expected as Invalid Operation,
    // not one of the divide codes checked above, and SIGBUS as In Page Error.
    const Case cases[] = {
        {SIGSEGV,
         "Error Number: 10005\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: Signal\r\nDescription: Access Violation\r\n"},
        {SIGFPE,
         "Error Number: 10128\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: Signal\r\nDescription: Invalid Operation\r\n"},
        {SIGILL,
         "Error Number: 10013\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: Signal\r\nDescription: Illegal Instruction\r\n"},
        {SIGBUS,
         "Error Number: 10006\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: Signal\r\nDescription: In Page Error\r\n"},
        // abort(): a failed assertion, qFatal.
        {SIGABRT,
         "Error Number: 10037\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: Signal\r\nDescription: Non Continuable Exception\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        FaultRun run = RunFaulting([&] { modCrash::Signal(c.sig); });
        EXPECT_EQ(run.exitCode, 1) << "ended by signal " << run.signal;
        EXPECT_EQ(run.report.rfind(c.head, 0), 0u) << run.report;
        // Nothing is shown by the failing process; the report goes only to the report-only start.
        EXPECT_TRUE(run.shown.empty());
    }
}

TEST(FaultPath, AFaultOutsideEveryProcedureNamesTheProgram) {
    // The signal is raised outside any TRACE_MOD block, so the report names the program as its
    // module, an Unknown block and an Empty Stack.
    FaultRun run = RunFaulting([] { ::raise(SIGSEGV); });
    EXPECT_EQ(run.report.rfind("Error Number: 10005\r\nComponent Name: QuellonPasswordMngr\r\n"
                               "Module Name: QuellonPasswordMngr\r\nBlock Name: Unknown\r\n",
                               0),
              0u)
        << run.report;
    EXPECT_NE(run.report.find("Stack Trace: Empty Stack\r\nVersion: "), std::string::npos);
}

TEST(FaultPath, ATerminateOnAnyThreadGoesToOneReportOnlyStart) {
    struct Case {
        const char* what;
        std::function<void()> body;
        const char* head;
    };
    const Case cases[] = {
        {"terminate on the traced thread", [] { modCrash::Terminate(); },
         "Error Number: 5\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: Terminate\r\nDescription: The program was terminated\r\n"},
        {"an exception through noexcept on the traced thread", [] { modCrash::ThrowThroughNoexcept(7); },
         "Error Number: 11\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: modCrash\r\n"
         "Block Name: ThrowThroughNoexcept\r\nDescription: Division by zero\r\n"},
        // The report of another thread names none of the traced thread's
        // procedures, and says where it came from.
        {"terminate on another thread", [] { modCrash::WhileAnotherThreadFails([] { std::terminate(); }); },
         "Error Number: 5\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: QuellonPasswordMngr\r\n"
         "Block Name: Unknown\r\nDescription: The program was terminated on another thread\r\n"},
        {"an exception that leaves another thread",
         [] { modCrash::WhileAnotherThreadFails([] { throw vb::VbError(11, "Division by zero", ""); }); },
         "Error Number: 11\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: QuellonPasswordMngr\r\n"
         "Block Name: Unknown\r\nDescription: Division by zero on another thread\r\n"},
        {"an access violation on another thread",
         [] {
             modCrash::WhileAnotherThreadFails([] {
                 volatile std::uintptr_t address = 16;
                 *reinterpret_cast<volatile int*>(address) = 1;
             });
         },
         "Error Number: 10005\r\nComponent Name: QuellonPasswordMngr\r\nModule Name: QuellonPasswordMngr\r\n"
         "Block Name: Unknown\r\nDescription: Access Violation on another thread\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultRun run = RunFaulting(c.body);
        EXPECT_EQ(run.exitCode, 1) << "ended by signal " << run.signal << "; stderr: " << run.err;
        // No window of the failing process: one clean report-only start.
        EXPECT_TRUE(run.shown.empty()) << run.shown;
        // Exactly one report-only start, even when the failure is on a thread other than the
        // traced one.
        EXPECT_EQ(run.starts, 1);
        EXPECT_EQ(run.report.rfind(c.head, 0), 0u) << run.report;
        EXPECT_NE(run.report.find("\r\nVersion: "), std::string::npos);
        // In the other-thread cases the module is the program. The stack must be empty, and
        // CheckActivity, the traced thread's frame, must not appear.
        if (std::string_view(c.head).find("Module Name: modCrash") == std::string_view::npos) {
            EXPECT_NE(run.report.find("\r\nStack Trace: Empty Stack\r\n"), std::string::npos) << run.report;
            EXPECT_EQ(run.report.find("CheckActivity"), std::string::npos) << run.report;
        }
    }
}

// The show hook itself fails while error 11 is being shown. No report-only start follows; the new
// report goes to stderr, with the report that was on screen after it.
TEST(FaultPath, AFaultOrAbortWhileAReportIsShownEndsOnStderr) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* number;
    };
    const Case cases[] = {
        {"access violation", [] { ::raise(SIGSEGV); }, "10005"},
        {"abort", [] { ::raise(SIGABRT); }, "10037"},
        {"an exception through noexcept", [] { modCrash::Escape(6, "Overflow"); }, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultRun run = RunFaulting([&c] {
            // Replaces RunFaulting's hooks, so showing any report runs this case's fault.
            trace::SetErrorHooks({[&c](const std::string&) { c.fault(); }, [] { ::_exit(3); }});
            try {
                throw vb::VbError(11, "Division by zero", "");
            } catch (...) {
                // With error 11 current, Fail hands its report to the show hook, which then
                // faults.
                trace::Fail();
            }
        });
        EXPECT_EQ(run.exitCode, 1) << "ended by signal " << run.signal;
        EXPECT_TRUE(run.report.empty()) << "a second window was started";
        EXPECT_EQ(run.err.rfind("Error Number: " + std::string(c.number) + "\r\n", 0), 0u) << run.err;
        // The report that was on screen follows it.
        EXPECT_NE(run.err.find("\nError Number: 11\r\n"), std::string::npos) << run.err;
    }
}

// A report-only start whose own showing faults ends on stderr and starts no further report-only
// process.
TEST(FaultPath, TheReportOnlyStartNeverStartsAnotherProcess) {
    qpmtest::TempDir dir;
    const std::string file = dir.file("crash-9.txt");
    qpmtest::WriteBytes(file, "Error Number: 10005\r\nVersion: 1.1.0");
    FaultRun run = RunFaulting([&] {
        ::setenv(trace::kCrashReportEnv, file.c_str(), 1);
        // Showing the report faults.
        trace::SetErrorHooks({[](const std::string&) { ::raise(SIGSEGV); }, [] { ::_exit(3); }});
        trace::RunReportOnlyIfRequested();
    });
    EXPECT_EQ(run.exitCode, 1) << "ended by signal " << run.signal;
    EXPECT_TRUE(run.report.empty()) << "the report-only start started another";
    EXPECT_EQ(run.err.rfind("Error Number: 10005\r\n", 0), 0u) << run.err;
    // The report that was on screen follows it.
    EXPECT_NE(run.err.find("\nError Number: 10005\r\nVersion: 1.1.0\n"), std::string::npos) << run.err;
}

}  // namespace
