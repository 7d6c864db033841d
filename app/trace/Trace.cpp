/*
 * Keeps the program's own call stack in FStack as text entries and turns an exception that escapes
 * a traced procedure into a full error report. A Frame pushes its entry when constructed. If its
 * destructor runs during unwinding, it copies its object, procedure, locals, module variables and
 * parameters into g_capture, and only the innermost frame's capture is kept; otherwise the
 * destructor cuts the stack back. Fail, FailIn and BuildFailureReport classify the current
 * exception into the zelt error globals, combine it with the capture, and format everything with
 * ErrorReportText, which also dumps the globals and the stack. HandleTracedError shows only the
 * first report through the error hooks, sends later ones to stderr, and ends the process.
 */
#include "app/trace/Trace.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "app/trace/ExceptionFilter.h"
#include "app/trace/zeltClient.h"
#include "platform/VbError.h"

#ifndef QPM_VERSION_MAJOR
// Fallback version numbers for builds that define none; ProgramVersion and VersionText read them.
#define QPM_VERSION_MAJOR 1
#define QPM_VERSION_MINOR 1
#define QPM_VERSION_REVISION 0
#endif

namespace trace {

// Entries are 1-based, one per live traced procedure; the empty stack is kept as the single-slot
// (0 To 0) array, which Depth reads as 0.
VbArray<std::string> FStack;
std::string ErrorMessage;
bool zeltHasInitialised = false;
std::string zeltComponentID;
std::int32_t zeltErrorNumber = 0;
std::string zeltErrorDescription;
std::int32_t zeltErrorLine = 0;
std::string zeltErrorSource;

namespace {

// Points at the function-local static client made by InitErrorTrace; while it is unready,
// SendDebuggerMessage returns -10 and object load and unload messages are skipped.
zeltClient* g_client = nullptr;
bool g_clientReady = false;
bool g_hasDebugSession = false;

// What the innermost unwinding frame saw.
struct CaptureState {
    // depth is the stack depth of the frame that made the capture; later frames compare against it
    // so the innermost capture wins.
    bool armed = false;
    long depth = 0;
    std::string object, procedure, locals, moduleVars, params;
};
CaptureState g_capture;

// One dump function per GlobalSection, indexed by the enum's value.
std::function<std::string()> g_sections[3];

// Defaults until SetErrorHooks: write the report to stderr, then _Exit(1), which runs no
// destructors or atexit handlers.
ErrorHooks g_hooks{&WriteReportToStderr, [] { std::_Exit(1); }};
// Read by the fault handler too.
volatile std::sig_atomic_t g_reporting = 0;

// Example: with entries (1 To 4) the depth is 4; with the empty (0 To 0) it is 0; an unallocated
// or multi-dimensional FStack also counts as 0.
long Depth() { return FStack.Allocated() && FStack.Dimensions() == 1 ? FStack.UBound() : 0; }

// Cuts the stack back to `depth` entries ((0 To 0) for none).
void TruncateStack(long depth) noexcept {
    // Errors are swallowed because destructors and noexcept code call this; example: depth 3 on a
    // stack of 5 keeps entries 1 to 3, and a depth at or above the current one changes nothing.
    try {
        if (depth <= 0) {
            FStack.ReDim(0, 0);
        } else if (depth < Depth()) {
            FStack.ReDimPreserve(1, depth);
        }
    } catch (...) {
    }
}

// Each parameter is dumped on its own, so one that throws becomes its FailedDump text in place and
// the others still appear.
std::string DumpParams(const std::vector<Var>& params) {
    std::string out;
    for (const Var& v : params) {
        try {
            out += v.dump();
        } catch (...) {
            out += detail::FailedDump(std::current_exception());
        }
    }
    return out;
}

}  // namespace

Version ProgramVersion() { return {QPM_VERSION_MAJOR, QPM_VERSION_MINOR, QPM_VERSION_REVISION}; }

std::string VersionText() {
    Version v = ProgramVersion();
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

// Runs once; a client that throws or fails to initialize leaves tracing without a debugger but
// still installs the exception filter.
void InitErrorTrace() {
    if (zeltHasInitialised) return;
    try {
        static zeltClient client;
        g_client = &client;
        g_clientReady = client.Initialize(1);
        if (g_clientReady && client.IPC()) g_hasDebugSession = client.IPC()->HasDebugSession();
    } catch (...) {
        g_clientReady = false;
    }
    InstallExceptionFilter();
    zeltHasInitialised = true;
}

void ResetStack() { TruncateStack(0); }

bool IsDebugSession() { return g_hasDebugSession; }

// Returns -10 when no client is ready, 0 when Send throws, and otherwise Send's result.
long SendDebuggerMessage(long msgCode, const std::string& text, std::int32_t& value, long timeoutMs, long flags) {
    if (!g_clientReady || !g_client || !g_client->IPC()) return -10;
    try {
        return g_client->IPC()->Send(msgCode, text, value, timeoutMs, flags);
    } catch (...) {
        return 0;
    }
}

// Example: the empty (0 To 0) becomes (1 To 1) with the item in slot 1; (1 To 3) becomes (1 To 4)
// with the item in slot 4; a failed push is silently dropped.
void StringArrayPush(VbArray<std::string>& arr, const std::string& item) {
    try {
        if (!arr.Allocated() || arr.UBound() == 0)
            arr.ReDim(1, 1);
        else
            arr.ReDimPreserve(arr.LBound(), arr.UBound() + 1);
        arr(arr.UBound()) = item;
    } catch (...) {
    }
}

// Popping the last entry of (1 To 1), or popping the empty (0 To 0), yields (0 To 0); otherwise
// the array shrinks to (1 To UBound - 1).
void StringArrayPop(VbArray<std::string>& arr) {
    try {
        if (!arr.Allocated() || arr.UBound() <= arr.LBound())
            arr.ReDim(0, 0);
        else
            arr.ReDimPreserve(1, arr.UBound() - 1);
    } catch (...) {
    }
}

// Example: ("frmMain.Load", 2, "") gives "Name: frmMain.Load, Type: 2, Parameters: ;-->", the form
// SplitEntryName parses back.
std::string StackEntryText(std::string_view name, long entryType, std::string_view params) {
    std::string out = "Name: ";
    out += name;
    out += ", Type: " + std::to_string(entryType) + ", Parameters: ";
    out += params;
    out += ";-->";
    return out;
}

void PushStackEntry(std::string_view name, long entryType, std::string_view params) {
    try {
        StringArrayPush(FStack, StackEntryText(name, entryType, params));
    } catch (...) {
    }
}

void PopStackEntry() { StringArrayPop(FStack); }

// Message 500 sends "name,3" for a form and "name,1" otherwise; the debugger may rewrite the id in
// place, and the result is narrowed back to 16 bits.
void TraceObjectLoaded(const char* objectName, bool isForm, std::int16_t& instanceId) {
    try {
        if (IsDebugSession()) {
            std::int32_t id = instanceId;
            SendDebuggerMessage(500, std::string(objectName) + (isForm ? ",3" : ",1"), id, 2000, 0);
            instanceId = static_cast<std::int16_t>(id);
        }
        if (!zeltHasInitialised) InitErrorTrace();
    } catch (...) {
    }
}

// Message 501 names the unloaded object with the same instance id it got on load.
void TraceUnload(const char* objectName, std::int16_t instanceId) {
    try {
        if (!IsDebugSession()) return;
        std::int32_t zero = 0;
        SendDebuggerMessage(501, std::string(objectName) + "," + std::to_string(instanceId), zero, 2000, 0);
    } catch (...) {
    }
}

// ---- Frames ----

Frame::Frame(const char* object, const char* procedure, Kind kind, ModuleVarsFn moduleVars,
             std::initializer_list<Var> params)
    : object_(object),
      procedure_(procedure),
      kind_(kind),
      moduleVars_(std::move(moduleVars)),
      uncaught_(std::uncaught_exceptions()) {
    // uncaught_ counts the exceptions already in flight, so the destructor can tell whether it
    // runs because of a newer one.
    Push(params);
}

// The module-variable dump captures the object by reference, so the Frame must not outlive it.
Frame::Frame(const Traced& object, const char* procedure, Kind kind, std::initializer_list<Var> params)
    : object_(object.TraceName()),
      procedure_(procedure),
      kind_(kind),
      moduleVars_([&object] { return object.DumpModuleVars(); }),
      uncaught_(std::uncaught_exceptions()) {
    Push(params);
}

// params_ keeps its own copies so Capture can dump them at failure time; depth_ is the stack depth
// right after the push.
void Frame::Push(std::initializer_list<Var> params) {
    params_.assign(params.begin(), params.end());
    PushStackEntry(std::string(object_) + "." + procedure_, static_cast<long>(kind_), DumpParams(params_));
    depth_ = Depth();
}

Frame::~Frame() {
    // More uncaught exceptions than at construction means this frame is being left by unwinding.
    if (std::uncaught_exceptions() > uncaught_) {
        Capture();  // the entry stays on the stack for the report
        return;
    }
    // Cutting back to the entry below ours (rather than dropping the last
    // entry) also clears entries left by an error that a caller handled.
    TruncateStack(depth_ - 1);
    // So is a capture made at or above our depth: an error this procedure
    // (or one it called) handled without Recover, whose capture would
    // otherwise stand in for the next error's.
    if (g_capture.armed && g_capture.depth >= depth_) g_capture = {};
}

// Example: with a capture at depth 5, a frame at depth 3 declines; outer frames are destroyed
// later and are shallower, so the innermost capture stands.
bool Frame::WantsCapture() const noexcept { return !g_capture.armed || g_capture.depth < depth_; }

// The capture is built in a local and moved in only at the end, so a throw midway leaves the
// previous capture intact.
void Frame::Capture() noexcept {
    if (!WantsCapture()) return;
    try {
        CaptureState c;
        c.armed = true;
        c.depth = depth_;
        c.object = object_;
        c.procedure = procedure_;
        // Locals are destroyed before their Frame, so their dumps are already in their slots here;
        // slots left empty (no dump taken) are skipped.
        if (locals_.empty()) {
            c.locals = "{None}";
        } else {
            for (const auto& l : locals_)
                if (l) c.locals += *l;
        }
        try {
            c.moduleVars = moduleVars_ ? moduleVars_() : "{None}";
        } catch (...) {
            c.moduleVars = detail::FailedDump(std::current_exception());
        }
        c.params = DumpParams(params_);
        g_capture = std::move(c);
    } catch (...) {
    }
}

// The error has been handled here: this frame's entry stays, deeper entries go, and the capture is
// forgotten.
void Frame::Recover() noexcept {
    TruncateStack(depth_);
    g_capture = {};
}

std::size_t Frame::AddLocal() {
    locals_.emplace_back();
    return locals_.size() - 1;
}

void Frame::SetLocal(std::size_t slot, std::string text) noexcept {
    if (slot < locals_.size()) locals_[slot] = std::move(text);
}

// The slot is taken at construction, so locals appear in the report in declaration order.
Local::Local(Frame& frame, Var var)
    : frame_(frame), slot_(frame.AddLocal()), var_(std::move(var)), uncaught_(std::uncaught_exceptions()) {}

Local::~Local() {
    // The dump is taken only when unwinding a newer exception and the frame still wants a capture,
    // so normal returns cost nothing.
    if (std::uncaught_exceptions() <= uncaught_ || !frame_.WantsCapture()) return;
    try {
        frame_.SetLocal(slot_, var_.dump());
    } catch (...) {
        frame_.SetLocal(slot_, detail::FailedDump(std::current_exception()));
    }
}

// ---- The error handler ----

void RegisterGlobals(GlobalSection section, std::function<std::string()> dump) {
    g_sections[static_cast<int>(section)] = std::move(dump);
}

std::string DumpErrorMessageAndStack() {
    return DumpVariable("ErrorMessage", ErrorMessage) + DumpVariable("FStack", FStack);
}

void WriteReportToStderr(const std::string& report) {
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Empty hooks are replaced with the defaults, so HandleTracedError can call both without checks.
void SetErrorHooks(ErrorHooks hooks) {
    if (!hooks.show) hooks.show = &WriteReportToStderr;
    if (!hooks.end) hooks.end = [] { std::_Exit(1); };
    g_hooks = std::move(hooks);
}

bool Reporting() noexcept { return g_reporting != 0; }
void ResetReportingForTests() noexcept {
    g_reporting = 0;
    g_capture = {};
}

void SaveErrorInfo(long number, const std::string& description, long line, const std::string& source) {
    zeltErrorNumber = static_cast<std::int32_t>(number);
    zeltErrorDescription = description;
    zeltErrorLine = static_cast<std::int32_t>(line);
    zeltErrorSource = source;
}

// Example: "Name: frmMain.Load, Type: 2, ..." gives "frmMain" and "Load"; the first dot splits, so
// "a.b.c" gives "a" and "b.c"; on false, the outputs are left untouched.
bool SplitEntryName(std::string_view entry, std::string& object, std::string& procedure) {
    constexpr std::string_view head = "Name: ";
    if (entry.substr(0, head.size()) != head) return false;
    entry.remove_prefix(head.size());
    auto comma = entry.find(", Type: ");
    if (comma == std::string_view::npos) return false;
    std::string_view name = entry.substr(0, comma);
    auto dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    object = std::string(name.substr(0, dot));
    procedure = std::string(name.substr(dot + 1));
    return true;
}

namespace {

// The exception being handled as the runtime's error: number, description,
// source.
struct RuntimeError {
    long number = vb::errInvalidCall;
    std::string description;
    std::string source = kProgramTitle;
};
// Must run while an exception is being handled: the bare throw rethrows it to classify it; a
// std::exception of another kind keeps errInvalidCall with its what() text.
RuntimeError CurrentRuntimeError() {
    RuntimeError e;
    try {
        throw;
    } catch (const vb::VbError& v) {
        e.number = v.Number();
        e.description = v.Description();
        if (!v.Source().empty()) e.source = v.Source();
    } catch (const std::bad_alloc&) {
        e.number = vb::errOutOfMemory;
        e.description = vb::StandardDescription(vb::errOutOfMemory);
    } catch (const std::out_of_range&) {
        e.number = vb::errSubscript;
        e.description = vb::StandardDescription(vb::errSubscript);
    } catch (const std::exception& x) {
        e.description = x.what();
    } catch (...) {
        e.description = vb::StandardDescription(vb::errInvalidCall);
    }
    return e;
}

// The line number is recorded as 0, because the exception carries none.
void SaveCurrentError() {
    const RuntimeError e = CurrentRuntimeError();
    SaveErrorInfo(e.number, e.description, 0, e.source);
}

// What the report of the error being handled names: the innermost frame's
// capture, else the given object, else the top of the stack.
struct Failure {
    std::string obj, proc, locals = "{None}", modvars = "{None}", params;
};

Failure CollectFailure(const char* object, const char* procedure, const std::function<std::string()>& moduleVars) {
    try {
        // Only with an exception in hand are the zelt globals refreshed; otherwise they keep what
        // SaveErrorInfo last stored.
        if (std::current_exception()) SaveCurrentError();
    } catch (...) {
    }
    Failure f;
    try {
        if (g_capture.armed) {
            f.obj = g_capture.object;
            f.proc = g_capture.procedure;
            f.locals = g_capture.locals;
            f.modvars = g_capture.moduleVars;
            f.params = g_capture.params;
        } else if (object) {
            f.obj = object;
            f.proc = procedure;
            if (moduleVars) f.modvars = moduleVars();
        } else if (Depth() < 1 || !SplitEntryName(FStack(Depth()), f.obj, f.proc)) {
            f.obj = kProgramTitle;
            f.proc = "Unknown";
        }
        // Cleared so the next error cannot reuse this capture.
        g_capture = {};
    } catch (...) {
    }
    return f;
}

[[noreturn]] void FailWith(const char* object, const char* procedure, const std::function<std::string()>& moduleVars) {
    const Failure f = CollectFailure(object, procedure, moduleVars);
    HandleTracedError(zeltErrorNumber, f.obj, f.proc, zeltErrorDescription, zeltErrorLine, f.locals, f.modvars,
                      f.params);
    // HandleTracedError ends the process itself; this line only backs the noreturn promise.
    std::_Exit(1);
}

}  // namespace

void Fail() { FailWith(nullptr, nullptr, {}); }

void FailIn(const char* object, const char* procedure, const std::function<std::string()>& moduleVars) {
    FailWith(object, procedure, moduleVars);
}

// Collects and clears state just like Fail but returns the text instead of showing it; it returns
// empty text if formatting throws.
std::string BuildFailureReport() {
    const Failure f = CollectFailure(nullptr, nullptr, {});
    try {
        return ErrorReportText(zeltErrorNumber, f.obj, f.proc, zeltErrorDescription, zeltErrorLine, f.locals, f.modvars,
                               f.params);
    } catch (...) {
        return {};
    }
}

// Leaves number and description untouched when no exception is being handled.
void DescribeCurrentError(long& number, std::string& description) {
    if (!std::current_exception()) return;
    RuntimeError e = CurrentRuntimeError();
    number = e.number;
    description = std::move(e.description);
}

std::string HandleTracedError(long errNumber, const std::string& moduleName, const std::string& blockName,
                              const std::string& errDescription, long errLine, const std::string& localVars,
                              const std::string& moduleVars, const std::string& params) {
    // If formatting throws, ErrorMessage keeps its previous text, and that text is what gets
    // shown.
    try {
        ErrorMessage =
            ErrorReportText(errNumber, moduleName, blockName, errDescription, errLine, localVars, moduleVars, params);
    } catch (...) {
    }
    // A second error while the report is shown replaces the report and ends
    // the program at once, without a second window; its report goes to
    // stderr, so it is not lost.
    if (!g_reporting) {
        g_reporting = 1;
        try {
            g_hooks.show(ErrorMessage);
        } catch (...) {
        }
    } else {
        try {
            WriteReportToStderr(ErrorMessage);
        } catch (...) {
        }
    }
    // end is not expected to return; _Exit(1) follows as a backstop either way.
    g_hooks.end();
    std::_Exit(1);
}

void ShowErrorMessageAndEnd() {
    // Set before showing, so an error raised while the report is up goes to stderr instead of
    // opening a second window.
    g_reporting = 1;
    try {
        g_hooks.show(ErrorMessage);
    } catch (...) {
    }
    g_hooks.end();
    std::_Exit(1);
}

std::string ErrorReportText(long errNumber, const std::string& moduleName, const std::string& blockName,
                            const std::string& errDescription, long errLine, const std::string& localVars,
                            const std::string& moduleVars, const std::string& params) {
    // Fields are in a fixed order, each ending in kCrLf except the final Version line.
    std::string r;
    r += "Error Number: " + std::to_string(errNumber) + kCrLf;
    r += std::string("Component Name: ") + kProgramTitle + kCrLf;
    r += "Module Name: " + moduleName + kCrLf;
    r += "Block Name: " + blockName + kCrLf;
    r += "Description: " + errDescription + kCrLf;
    r += "Line Number: " + std::to_string(errLine) + kCrLf;
    r += std::string("<Variables>") + kCrLf;
    r += std::string("<LocalVariables>") + kCrLf;
    r += localVars + "</LocalVariables>" + kCrLf;
    r += std::string("<ModuleVariables>") + kCrLf;
    r += moduleVars + "</ModuleVariables>" + kCrLf;
    r += std::string("<GlobalVariables>") + kCrLf;
    r += DumpGlobalVariables() + "</GlobalVariables>" + kCrLf;
    r += std::string("</Variables>") + kCrLf;
    r += std::string("<Parameters>") + kCrLf;
    r += params + "</Parameters>" + kCrLf;
    r += "Stack Trace: " + GetStackTrace() + kCrLf;
    r += "Version: " + VersionText();
    return r;
}

std::string GetStackTrace() {
    // Entries are listed outermost first, each followed by kCrLf.
    if (Depth() == 0) return "Empty Stack";
    std::string out;
    for (long i = FStack.LBound(); i <= FStack.UBound(); ++i) out += FStack(i) + kCrLf;
    return out;
}

std::string DumpGlobalVariables() {
    std::string out;
    for (int i = 0; i < 3; ++i) {
        // Each section has its own try, so a failing dump replaces only its own part; ModTray with
        // no registered dump gets a fixed NOTIFYICONDATA entry.
        try {
            if (g_sections[i])
                out += g_sections[i]();
            else if (i == static_cast<int>(GlobalSection::ModTray))
                out += FixedUdt("TrayIcon", "NOTIFYICONDATA");
        } catch (...) {
            out += detail::FailedDump(std::current_exception());
        }
    }
    out += DumpVariable("zeltComponentID", zeltComponentID);
    out += DumpVariable("zeltHasInitialised", zeltHasInitialised);
    out += DumpVariable("zeltErrorNumber", zeltErrorNumber);
    out += DumpVariable("zeltErrorDescription", zeltErrorDescription);
    out += DumpVariable("zeltErrorLine", zeltErrorLine);
    out += DumpVariable("zeltErrorSource", zeltErrorSource);
    return out;
}

}  // namespace trace
