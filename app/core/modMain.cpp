/*
 * Holds the one ProgramState that modMain's reference aliases point into, and feeds it to the
 * error report. DumpGlobals lists the shared globals in report order, and DumpModuleVars adds the
 * module's private ones before them. RegisterTraceGlobals hands modMain's and modLang's dump
 * functions to the trace.
 */
#include "app/core/modMain.h"

#include "app/core/modLang.h"
#include "app/trace/Trace.h"

namespace modMain {

ProgramState state;

// The member-wise assignment resets state in place, so the inline references into it stay bound;
// the shared_ptr members drop their objects.
void ResetState() { state = {}; }

std::string DumpOptions(std::string_view name, const trace::VbArray<std::string>& options) {
    // {5} marks option 5, the databases folder, so the dump treats it as a path.
    return trace::DumpWithPaths(name, options, {5});
}

std::string DumpGlobals() {
    using trace::DumpVariable;
    std::string out;
    out += DumpVariable("FrmPaswResult", FrmPaswResult);
    out += DumpVariable("FrmPaswEnetered", FrmPaswEnetered);
    out += DumpVariable("FrmPaswShown", FrmPaswShown);
    out += DumpVariable("FindIndNum", FindIndNum);
    out += DumpVariable("LastActive", LastActive);
    out += DumpVariable("DoUnloadTIcon", DoUnloadTIcon);
    out += DumpVariable("CurUser", CurUser);
    out += trace::DumpPath("CurUsDBPath", CurUsDBPath);
    out += DumpVariable("CurUsPasw", CurUsPasw);
    out += DumpOptions("ProgConfig", ProgConfig);
    out += trace::DumpPath("ProgCfgPath", ProgCfgPath);
    out += DumpVariable("LastGenPasw", LastGenPasw);
    out += DumpVariable("LastFindText", LastFindText);
    out += DumpVariable("UpTime", UpTime);
    // Key state and cursor position are shown as fixed markers, not their values.
    out += trace::FixedUdt("LastKbdState", "KeyboardBytes");
    out += trace::FixedUdt("LastCursorPos", "POINTAPI");
    out += trace::DumpErrorMessageAndStack();
    out += trace::FixedExternal("CurUsDB");
    out += trace::FixedExternal("MDFM");
    return out;
}

std::string DumpModuleVars() {
    using trace::DumpVariable;
    return DumpVariable("DbgFile", DbgFile) + trace::DumpPath("BrowsePath", BrowsePath) +
           DumpVariable("CustomColors", CustomColors) + DumpGlobals();
}

void RegisterTraceGlobals() {
    // DumpGlobals is registered rather than DumpModuleVars, so DbgFile, BrowsePath and
    // CustomColors stay out of the global section.
    trace::RegisterGlobals(trace::GlobalSection::ModMain, &DumpGlobals);
    trace::RegisterGlobals(trace::GlobalSection::ModLang, &modLang::DumpModuleVars);
}

}  // namespace modMain
