// The start procedure: its steps and log lines, the second instance, and
// errors on the way.
#include <gtest/gtest.h>

#include <QLockFile>

#include "CoreTestSupport.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/trace/Trace.h"

namespace {

using coretest::DefaultOptions;
using coretest::JoinCrLf;
using coretest::LibraryTest;

// Fixture on LibraryTest that, before each test, writes start.dat with the default options into
// the program folder and an English language file, so Main gets through configuration and language
// loading unless a test removes or overrides one of them.
class modMainStart : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        qpmtest::WriteBytes(appDir() + "/start.dat", JoinCrLf(DefaultOptions()));
        // Only texts 1 and 2 are read below: text 1 at hand-over, text 2 in the box a second
        // instance shows.
        qpmtest::WriteBytes(appDir() + "/Languages/English.lng", "3\r\n1=Exit?\r\n2=Already running\r\n");
    }
    // Where Main keeps its single-instance lock; a test that locks this file first with QLockFile
    // makes Main take the second-instance path.
    std::string lockPath() const { return tmp.file("run") + "/QuellonPM/QuellonPM.lock"; }
    // Built from trace::VersionText as Main builds its own version line, so the expected log stays
    // right whatever the version is.
    const std::string version = "===Version " + trace::VersionText() + "===";
};

TEST_F(modMainStart, StartsUpToTheLanguageTextsAndHandsOver) {
    int handedOver = 0;
    // The fake clock is set before Main runs, so LastActive can be checked against 5000
    // afterwards.
    clock = 5000.0;
    // The callback stands where Main hands over to the main window; the checks inside it see the
    // state at hand-over, not after Main returns.
    EXPECT_EQ(modMain::Main([&] {
                  ++handedOver;
                  EXPECT_EQ(modLang::Texts(1), "Exit?");
                  // The database objects exist before the main window.
                  ASSERT_TRUE(modMain::MDFM);
                  ASSERT_TRUE(modMain::CurUsDB);
                  EXPECT_EQ(modMain::MDFM->GetLoadedDBNum(), 0);
                  EXPECT_EQ(modMain::CurUsDB->Name(), "");
                  EXPECT_EQ(modMain::CurUsDB->TabNum(), 0);
              }),
              modMain::StartResult::Started);
    EXPECT_EQ(handedOver, 1);
    const auto lines = LogLines();
    // LogLines gives the raw lines; the banner must be the second one, after an empty first line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "========== Start Logging ==========");
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "",
                                 "========== Start Logging ==========",
                                 version,
                                 "Registering controls...",
                                 "Registering controls... Ok",
                                 "Common controls initialization...",
                                 "Common controls initialization... Ok",
                                 "Colors initializing...",
                                 "Colors initializing...Ok",
                                 "Configuration Loading...",
                                 "No SampleUser.vdb beside the program: no demo user",
                                 "Configuration Loading... Ok",
                                 "Language Loading...",
                                 "Language Loading... Ok",
                             }));
    // CustomColors is allocated as 0..63, that is 64 entries, all zero.
    EXPECT_EQ(modMain::CustomColors.LBound(), 0);
    EXPECT_EQ(modMain::CustomColors.UBound(), 63);
    for (std::uint8_t b : modMain::CustomColors.Items()) EXPECT_EQ(b, 0);
    // Option 14 is the language: ProgConfig is 1-based, so it is DefaultOptions()[13], the entry
    // the next tests replace with "Deutsch".
    EXPECT_EQ(modMain::ProgConfig(14), "English");
    // With no config.dat beside the program, the options path is the per-user one.
    EXPECT_EQ(modMain::ProgCfgPath, userFolder() + "/config.dat");
    // The inactivity check counts from the start.
    EXPECT_EQ(modMain::LastActive, 5000);
    // FStack back at 0: every procedure entered during the start has left its frame.
    EXPECT_EQ(trace::FStack.UBound(), 0);
    EXPECT_TRUE(trace::zeltHasInitialised);
    EXPECT_TRUE(boxes.empty());
    // The lock stays held after Main returns Started, so a later start finds this instance
    // running.
    EXPECT_TRUE(std::filesystem::exists(lockPath()));
}

TEST_F(modMainStart, ASecondInstanceShowsOneMessageAndTouchesNoOptions) {
    std::filesystem::create_directories(tmp.file("run") + "/QuellonPM");
    QLockFile running(QString::fromStdString(lockPath()));
    // tryLock(0) takes the lock at once or fails; the test holds it until `running` is destroyed.
    ASSERT_TRUE(running.tryLock(0));
    bool handedOver = false;
    EXPECT_EQ(modMain::Main([&] { handedOver = true; }), modMain::StartResult::SecondInstance);
    EXPECT_FALSE(handedOver);
    // After "PrevInstance detected" nothing else is logged: no controls, colours, configuration or
    // language step runs.
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{"", "========== Start Logging ==========", version, "PrevInstance detected"}));
    // Text 2 of the language the options name, although no texts are loaded.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, "Already running");
    EXPECT_EQ(boxes[0].style, 64);
    // The second instance creates no per-user folder.
    EXPECT_FALSE(std::filesystem::exists(userFolder()));
    // Neither the options nor the texts are allocated: the message is found without loading either
    // array.
    EXPECT_EQ(modMain::ProgConfig.Allocated(), false);
    EXPECT_EQ(modLang::TxtMas.Allocated(), false);
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

// The second start's message comes from the language the running instance
// uses; when no language file can give it, a plain sentence takes its place.
TEST_F(modMainStart, ASecondInstanceTellsInTheLanguageOfTheOptionsOrInPlainEnglish) {
    const std::string english = "Quellon Password Manager is already running.";
    std::vector<std::string> deutsch = DefaultOptions();
    // Index 13 is the language entry, read by Main as ProgConfig(14).
    deutsch[13] = "Deutsch";
    struct Case {
        const char* what;
        std::string perUser;   // the per-user options file, "" for none
        std::string portable;  // config.dat beside the program, "" for none
        std::string deutschLng, englishLng;
        std::string shown;
    };
    const std::string englishLng = "3\r\n1=Exit?\r\n2=Already running\r\n";
    // Text 2 itself holds "=", so the expected prompt shows that only the first "=" of a line
    // separates number and text.
    const std::string deutschLng = "2\r\n# deutsch\r\n2=L\xE4uft schon = offen\r\n";
    // Reading the cases: portable options beside the program win over per-user ones; options too
    // short to name a language, or a named file that is missing, fall back to English.lng's text
    // 2; a file without text 2 or with a line lacking "=" gives the plain sentence.
    const Case cases[] = {
        {"per-user options", JoinCrLf(deutsch), "", deutschLng, englishLng, "L\xE4uft schon = offen"},
        {"portable options first", JoinCrLf(DefaultOptions()), JoinCrLf(deutsch), deutschLng, englishLng,
         "L\xE4uft schon = offen"},
        {"options without a language", "True\r\nTrue\r\n", "", deutschLng, englishLng, "Already running"},
        {"the named language file is missing", JoinCrLf(deutsch), "", "", englishLng, "Already running"},
        {"the language file lacks text 2", JoinCrLf(deutsch), "", "3\r\n1=Ende?\r\n", "", english},
        {"the language file is damaged", JoinCrLf(deutsch), "", "2\r\n1=a\r\nno equals\r\n", "2\r\n", english},
        {"no language file at all", "", "", "", "", english},
    };
    // One lock held for every case, so each Main call below is a second instance.
    std::filesystem::create_directories(tmp.file("run") + "/QuellonPM");
    QLockFile running(QString::fromStdString(lockPath()));
    ASSERT_TRUE(running.tryLock(0));
    // The old file is removed first, so an empty string leaves no file and no case sees the
    // previous case's files.
    const auto place = [](const std::string& path, const std::string& bytes) {
        std::filesystem::remove(path);
        if (!bytes.empty()) qpmtest::WriteBytes(path, bytes);
    };
    // "(no file)" lets an absent options file compare equal to an absent one after Main runs.
    const auto bytesOf = [](const std::string& path) {
        return std::filesystem::exists(path) ? qpmtest::ReadBytes(path) : std::string("(no file)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(userFolder() + "/config.dat", c.perUser);
        place(appDir() + "/config.dat", c.portable);
        place(appDir() + "/Languages/Deutsch.lng", c.deutschLng);
        place(appDir() + "/Languages/English.lng", c.englishLng);
        // Taken before Main, to prove the second instance never rewrites the per-user options.
        const std::string optionsBefore = bytesOf(userFolder() + "/config.dat");
        // Cleared per case, so the size check counts only this start's box.
        boxes.clear();
        EXPECT_EQ(modMain::Main(), modMain::StartResult::SecondInstance);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].prompt, c.shown);
        EXPECT_EQ(boxes[0].style, 64);
        EXPECT_EQ(bytesOf(userFolder() + "/config.dat"), optionsBefore);
        EXPECT_EQ(modMain::ProgConfig.Allocated(), false);
        EXPECT_EQ(modLang::TxtMas.Allocated(), false);
        EXPECT_EQ(trace::FStack.UBound(), 0);
        // No error report was shown in any case.
        EXPECT_TRUE(shown.empty());
    }
}

// A control file that cannot be loaded is logged inside the registration step, and the start still
// completes.
TEST_F(modMainStart, AControlFileThatIsNoLibraryIsLoggedAndSkipped) {
    qpmtest::WriteBytes(appDir() + "/Controls/mscomctl.ocx", "not a library");
    EXPECT_EQ(modMain::Main(), modMain::StartResult::Started);
    const auto messages = LogMessages();
    // first[1] is the line right after the step's start and first[2] its Ok line, so exactly one
    // line is logged for the bad file.
    const auto first = std::find(messages.begin(), messages.end(), "Registering controls...");
    ASSERT_NE(first, messages.end());
    ASSERT_EQ(first[2], "Registering controls... Ok");
    EXPECT_NE(first[1].find("mscomctl.ocx"), std::string::npos) << first[1];
    EXPECT_NE(first[1].find("cannot be loaded"), std::string::npos) << first[1];
}

TEST_F(modMainStart, AMissingLanguageFileEndsTheProgramWithAReportOfTheLoad) {
    std::filesystem::remove(appDir() + "/Languages/English.lng");
    // With English.lng gone, language loading raises and Main ends through the error report, which
    // ExpectEnds catches.
    ExpectEnds([] { modMain::Main(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Error Number: 53\r\n"), std::string::npos);
    EXPECT_NE(shown[0].find("Module Name: modLang\r\nBlock Name: LoadLang\r\n"), std::string::npos);
    // The report's stack names modLang.LoadLang with the full language file path as its parameter.
    EXPECT_NE(shown[0].find("Stack Trace: Name: modLang.LoadLang, Type: 1, Parameters: <LangFile>" + appDir() +
                            "/Languages/English.lng</LangFile>\r\n;-->\r\n"),
              std::string::npos)
        << shown[0];
    // The log stops at the failing step: it has no "Language Loading... Ok" line.
    EXPECT_EQ(LogMessages().back(), "Language Loading...");
}

TEST_F(modMainStart, AnErrorInMainsOwnStepsIsReportedForMain) {
    // The private folder's place is taken by a file.
    std::filesystem::create_directories(tmp.file("blocked"));
    qpmtest::WriteBytes(tmp.file("blocked") + "/QuellonPM", "x");
    // The runtime folder now holds a file named QuellonPM, so Main cannot create its folder there
    // and fails in its own steps.
    qpmtest::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", tmp.file("blocked"));
    ExpectEnds([] { modMain::Main(); });
    ASSERT_EQ(shown.size(), 1u);
    const std::string& report = shown[0];
    EXPECT_NE(report.find("Module Name: modMain\r\nBlock Name: Main\r\n"), std::string::npos);
    EXPECT_NE(report.find("<LocalVariables>\r\n{None}</LocalVariables>"), std::string::npos);
    EXPECT_NE(report.find("<ModuleVariables>\r\n<DbgFile>1</DbgFile>\r\n"), std::string::npos) << report;
    // An empty stack and empty parameters: the failure lies in Main itself, before any traced
    // procedure was entered.
    EXPECT_NE(report.find("<Parameters>\r\n</Parameters>\r\nStack Trace: Empty Stack\r\nVersion: "), std::string::npos)
        << report;
}

}  // namespace
