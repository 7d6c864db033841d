// The module's variables in the error report: their order, and secrets
// hidden whatever path they take.
#include <gtest/gtest.h>

#include "CoreTestEnv.h"

namespace {

using coretest::CoreTest;

// Adds nothing to CoreTest; the name groups these tests.
class modMainState : public CoreTest {};

// The modMain section of the global dump as a report lists it.
std::string ExpectedGlobals(const std::string& progConfig, const std::string& stack) {
    // modMain's globals in the fixed order a report lists them; ProgConfig and FStack differ per
    // test and are passed in, secrets print as {Hidden} and external types as placeholders.
    return "<FrmPaswResult>1</FrmPaswResult>\r\n"
           "<FrmPaswEnetered>{Hidden}</FrmPaswEnetered>\r\n"
           "<FrmPaswShown>True</FrmPaswShown>\r\n"
           "<FindIndNum>4</FindIndNum>\r\n"
           "<LastActive>77</LastActive>\r\n"
           "<DoUnloadTIcon>False</DoUnloadTIcon>\r\n"
           "<CurUser>alice</CurUser>\r\n"
           "<CurUsDBPath>/db/alice.vdb</CurUsDBPath>\r\n"
           "<CurUsPasw>{Hidden}</CurUsPasw>\r\n" +
           progConfig +
           "<ProgCfgPath>/cfg/config.dat</ProgCfgPath>\r\n"
           "<LastGenPasw></LastGenPasw>\r\n"
           "<LastFindText>{Hidden}</LastFindText>\r\n"
           "<UpTime>3</UpTime>\r\n"
           "<LastKbdState>{KeyboardBytes}</LastKbdState><LastCursorPos>{POINTAPI}</LastCursorPos>"
           "<ErrorMessage></ErrorMessage>\r\n" +
           stack + "<CurUsDB>{Cannot dump external UDTs}</CurUsDB><MDFM>{Cannot dump external UDTs}</MDFM>";
}

// Sets each global that ExpectedGlobals lists to the value it expects; CurUser, CurUsDBPath and
// CurUsPasw are set through state.
void FillState() {
    using namespace modMain;
    FrmPaswResult = 1;
    FrmPaswEnetered = "typed secret";
    FrmPaswShown = true;
    FindIndNum = 4;
    LastActive = 77;
    state.CurUser = "alice";
    state.CurUsDBPath = "/db/alice.vdb";
    state.CurUsPasw = "0123456789ABCDEF0123456789ABCDEF";
    ProgCfgPath = "/cfg/config.dat";
    LastGenPasw.clear();  // an empty secret keeps its empty form
    LastFindText = "bank";
    UpTime = 3;
}

TEST_F(modMainState, ModuleDumpListsPrivateVariablesThenTheGlobalsInReportOrder) {
    FillState();
    // Two options become ProgConfig entries 1 and 2.
    SetOptions({"True", "n15"});
    modMain::BrowsePath = "/home";
    const std::string progConfig =
        "<ProgConfig>\r\n"
        "  <ProgConfig Index=\"1\">True</ProgConfig>\r\n"
        "  <ProgConfig Index=\"2\">n15</ProgConfig>\r\n"
        "</ProgConfig>\r\n";
    // The module's own variables come first, then the globals; FStack holds only an empty frame 0
    // at top level.
    EXPECT_EQ(modMain::DumpModuleVars(),
              "<DbgFile>0</DbgFile>\r\n"
              "<BrowsePath>/home</BrowsePath>\r\n"
              "<CustomColors>\r\n{UnInitialised Array}</CustomColors>\r\n" +
                  ExpectedGlobals(progConfig, "<FStack>\r\n  <FStack Index=\"0\"></FStack>\r\n</FStack>\r\n"));
}

TEST_F(modMainState, ReportOfAnErrorInACoreProcedureHidesTheSecretsOfEveryList) {
    FillState();
    ExpectEnds([] {
        try {
            std::int32_t colour = 0, flags = 0;
            // No "|": the split raises, as a damaged flags text must.
            modMain::GetSepatRecOptns("no bar", colour, flags);
        }
        // TRACE_BOUNDARY turns the error raised in GetSepatRecOptns into the report shown to the
        // user.
        TRACE_BOUNDARY
    });
    ASSERT_EQ(shown.size(), 1u);
    const std::string& report = shown.front();
    EXPECT_NE(report.find("Module Name: modMain\r\nBlock Name: GetSepatRecOptns\r\n"), std::string::npos);
    // The local p is still 0 when the split raises.
    EXPECT_NE(report.find("<LocalVariables>\r\n<p>0</p>\r\n</LocalVariables>"), std::string::npos);
    // The module variables and the global section both carry modMain's
    // globals in order, with the secrets hidden and ProgConfig never loaded.
    const std::string stack =
        "<FStack>\r\n  <FStack Index=\"1\">Name: modMain.GetSepatRecOptns, Type: 1, Parameters: "
        "<InpStr>no bar</InpStr>\r\n<BufCol>0</BufCol>\r\n<BufFlags>0</BufFlags>\r\n;--></FStack>\r\n</FStack>\r\n";
    // ProgConfig was never loaded in this test, so it shows as uninitialised.
    const std::string globals = ExpectedGlobals("<ProgConfig>\r\n{UnInitialised Array}</ProgConfig>\r\n", stack);
    EXPECT_NE(report.find("<ModuleVariables>\r\n<DbgFile>0</DbgFile>\r\n<BrowsePath></BrowsePath>\r\n"
                          "<CustomColors>\r\n{UnInitialised Array}</CustomColors>\r\n" +
                          globals + "</ModuleVariables>"),
              std::string::npos)
        << report;
    // The global section repeats modMain's globals, then adds TxtMas and TrayIcon.
    EXPECT_NE(report.find("<GlobalVariables>\r\n" + globals +
                          "<TxtMas>\r\n{UnInitialised Array}</TxtMas>\r\n"
                          "<TrayIcon>{NOTIFYICONDATA}</TrayIcon>"),
              std::string::npos)
        << report;
    // The raw values FillState set for the password input and CurUsPasw appear nowhere in the
    // report.
    EXPECT_EQ(report.find("typed secret"), std::string::npos);
    EXPECT_EQ(report.find("0123456789ABCDEF"), std::string::npos);
}

}  // namespace
