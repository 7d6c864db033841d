// The options file, the start-up choice of the options and the databases
// folder picker.
#include <gtest/gtest.h>

#include "CoreTestEnv.h"
#include "app/core/TextLines.h"
#include "app/core/modMainStartup.h"
#include "platform/FileIO.h"
#include "platform/VbError.h"

namespace {

using coretest::CoreTest;
using coretest::DefaultOptions;
using coretest::JoinCrLf;

// Fixture on CoreTest that writes the default options beside the program as start.dat before each
// test, and reads ProgConfig back as a vector.
class modMainConfig : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        qpmtest::WriteBytes(appDir() + "/start.dat", JoinCrLf(DefaultOptions()));
    }
    // ProgConfig is indexed from 1, so option n lands in out[n - 1].
    std::vector<std::string> Options() const {
        std::vector<std::string> out;
        for (long i = 1; i <= modMain::ProgConfig.UBound(); ++i) out.push_back(modMain::ProgConfig(i));
        return out;
    }
    // Replaces option n, counted from 1 as in ProgConfig; With(options, 5, x) sets options[4].
    static std::vector<std::string> With(std::vector<std::string> options, long n, const std::string& value) {
        options[static_cast<std::size_t>(n - 1)] = value;
        return options;
    }
    void StartUp() {
        // Emptying the options first makes LoadProgramOptions choose and load them as on a fresh
        // start.
        modMain::ProgConfig.ReDim(0, 0);
        modMain::startup::LoadProgramOptions();
    }
};

TEST_F(modMainConfig, OptionsRoundTripByteForByte) {
    // options[3], [10] and [4] are options 4, 11 and 5.
    std::vector<std::string> options = DefaultOptions();
    options[3] = "";              // no last user
    options[10] = "n15";          // lock switched off, 15 kept
    options[4] = "/d/Base\x87s";  // code-page bytes in a path
    const std::string bytes = JoinCrLf(options);
    qpmtest::WriteBytes(tmp.file("config.dat"), bytes);
    modMain::ProgConfig.ReDim(0, 0);
    // LoadConfig answers 0 and fills ProgConfig from index 1; saving it again must give the very
    // bytes read, code-page byte included.
    EXPECT_EQ(modMain::LoadConfig(tmp.file("config.dat"), modMain::ProgConfig), 0);
    EXPECT_EQ(modMain::ProgConfig.LBound(), 1);
    EXPECT_EQ(Options(), options);
    modMain::SaveConfig(tmp.file("again.dat"));
    EXPECT_EQ(qpmtest::ReadBytes(tmp.file("again.dat")), bytes);
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

// The program needs twenty lines; a file padded with thousands more (which
// once took minutes to read) is read as far as its twentieth line and no
// further, so the lines past it cost nothing.
TEST_F(modMainConfig, ALongOptionsFileIsReadOnlyAsFarAsItsTwentiethLine) {
    std::vector<std::string> options = DefaultOptions();
    options[3] = "alice";
    // From one extra line up to a hundred thousand, the result of the read must be the same.
    for (int extra : {1, 1000, 10000, 100000}) {
        SCOPED_TRACE(extra);
        std::string text = JoinCrLf(options);
        for (int i = 0; i < extra; ++i) text += "ignored line " + std::to_string(i) + "\r\n";
        const std::string path = tmp.file("long.dat");
        qpmtest::WriteBytes(path, text);

        // Asked for 20 lines of at most 4096 bytes each, the reader stops after them and sets more
        // because the file goes on.
        const coretext::LeadingLines read = coretext::ReadLeadingLines(path, 20, 4096);
        EXPECT_EQ(read.lines.size(), 20u);
        EXPECT_TRUE(read.more);
        // The work done: one block of the file, whatever its length.
        EXPECT_EQ(read.bytesRead, std::min<std::uint64_t>(text.size(), coretext::kLeadingLinesBlock));

        modMain::ProgConfig.ReDim(0, 0);
        // Removing DbgFile.dat before each round lets the check below expect exactly the one log
        // line of this round.
        std::filesystem::remove(appDir() + "/DbgFile.dat");
        EXPECT_EQ(modMain::LoadConfig(path, modMain::ProgConfig), 0);
        EXPECT_EQ(Options(), options);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{"LoadConfig: " + path +
                                                          " has more than 20 lines; the lines past them are ignored"});
    }
}

// Where the lines end, and what a line holds, for the bounded reader.
TEST_F(modMainConfig, TheLeadingLinesAreCutAsTheWholeFilesLinesAre) {
    // With "\r\nb\nc\n" after it, exactly one block.
    const std::string block(coretext::kLeadingLinesBlock - 6, 'b');
    // Each case gives the file's text, the lines expected when the case lists any, and whether the
    // file holds more than the three lines read.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        bool more;
    };
    // block is six bytes short of one block and "\r\nb\nc\n" adds those six, so the third line
    // ends exactly at the block's end; one more byte, "d", makes more true. With
    // kLeadingLinesBlock - 1 x's, the CR is the block's last byte and its LF opens the next block.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, false},
        {"LF alone", "a\nb\n", {"a", "b"}, false},
        {"no line end at the end", "a\r\nb", {"a", "b"}, false},
        {"a CR inside a line stays", "a\rb\r\n\r", {"a\rb", "\r"}, false},
        {"empty lines count", "\r\n\r\nc\r\n", {"", "", "c"}, false},
        {"more than wanted", "a\nb\nc\nd\n", {"a", "b", "c"}, true},
        {"the last wanted line ends a block", block + "\r\nb\nc\n", {block, "b", "c"}, false},
        {"and the file goes on", block + "\r\nb\nc\nd", {block, "b", "c"}, true},
        {"a CR LF split by a block", std::string(coretext::kLeadingLinesBlock - 1, 'x') + "\r\nz\n", {}, false},
        {"empty file", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file("lines.dat");
        qpmtest::WriteBytes(path, c.text);
        // At most three lines of up to 8192 bytes each are read.
        const coretext::LeadingLines read = coretext::ReadLeadingLines(path, 3, 8192);
        std::vector<std::string> lines;
        for (const auto& line : read.lines) lines.push_back(line.text);
        // The whole-file reader is the measure, where no line is cut off.
        const std::vector<std::string> whole = coretext::ReadTextLines(path);
        EXPECT_EQ(lines,
                  std::vector<std::string>(whole.begin(), whole.begin() + std::min<std::size_t>(3, whole.size())));
        // An empty expected list, as for the split CR LF and the empty file, leaves only the
        // comparison with the whole-file reader.
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
        }
        EXPECT_EQ(read.more, c.more);
    }
    // A line longer than allowed is measured, not kept.
    qpmtest::WriteBytes(tmp.file("lines.dat"), "short\r\n" + std::string(10000, 'x') + "\r\nafter\r\n");
    // With a limit of 100 bytes, the 10000-byte second line comes back with empty text and its
    // length, and reading goes on to the third line.
    const coretext::LeadingLines read = coretext::ReadLeadingLines(tmp.file("lines.dat"), 3, 100);
    ASSERT_EQ(read.lines.size(), 3u);
    EXPECT_EQ(read.lines[1].text, "");
    EXPECT_EQ(read.lines[1].length, 10000u);
    EXPECT_EQ(read.lines[2].text, "after");
    // A file that does not exist raises rather than answering no lines.
    EXPECT_THROW(coretext::ReadLeadingLines(tmp.file("none.dat"), 3, 100), vb::VbError);
}

TEST_F(modMainConfig, SavedOptionsAreTheOwnersAlone) {
    namespace fs = std::filesystem;
    const std::string path = tmp.file("config.dat");
    qpmtest::WriteBytes(path, "old\r\n");
    // A portable options file unpacked readable by everyone.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read);
    // Both an existing file whose modes let others read it and a new file must end up readable and
    // writable by the owner alone.
    SetOptions(DefaultOptions());
    modMain::SaveConfig(path);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    modMain::SaveConfig(tmp.file("new.dat"));
    EXPECT_EQ(fs::status(tmp.file("new.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A missing file answers -2, leaves ProgConfig empty and logs only its result.
TEST_F(modMainConfig, AMissingFileGivesMinusTwoAndOneLogLine) {
    modMain::ProgConfig.ReDim(0, 0);
    EXPECT_EQ(modMain::LoadConfig(tmp.file("none.dat"), modMain::ProgConfig), -2);
    EXPECT_EQ(modMain::ProgConfig.UBound(), 0);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"LoadConfig = -2"});
}

TEST_F(modMainConfig, AFailedSaveLeavesTheOldFileAsItWas) {
    const std::string path = tmp.file("config.dat");
    qpmtest::WriteBytes(path, "old\r\n");
    SetOptions(DefaultOptions());
    {
        // Writes fail after 10 bytes while faults is in scope; the raised error must leave the old
        // file's bytes in place.
        plat::ScopedWriteFaults faults({10, false});
        EXPECT_THROW(modMain::SaveConfigOrRaise(path), vb::VbError);
    }
    EXPECT_EQ(qpmtest::ReadBytes(path), "old\r\n");
    // Options that never loaded are not written over the file.
    trace::ResetStack();
    modMain::ProgConfig.ReDim(0, 0);
    modMain::SaveConfig(path);
    EXPECT_EQ(qpmtest::ReadBytes(path), "old\r\n");
}

TEST_F(modMainConfig, FirstPerUserStartMakesTheFolderTheOptionsAndTheDemoUser) {
    qpmtest::WriteBytes(appDir() + "/SampleUser.vdb", "demo bytes");
    // With only start.dat beside the program and no user folder, start-up makes the user folder
    // with a DataBases folder, copies the sample user into it, and writes the defaults with option
    // 5 naming that folder.
    StartUp();
    const std::string folder = userFolder();
    const std::string databases = folder + "/DataBases";
    EXPECT_TRUE(std::filesystem::is_directory(databases));
    EXPECT_EQ(qpmtest::ReadBytes(databases + "/SampleUser.vdb"), "demo bytes");
    EXPECT_EQ(modMain::ProgCfgPath, folder + "/config.dat");
    EXPECT_EQ(Options(), With(DefaultOptions(), 5, databases));
    EXPECT_EQ(qpmtest::ReadBytes(folder + "/config.dat"), JoinCrLf(With(DefaultOptions(), 5, databases)));
    // Later saves of the run go to the same file.
    modMain::ProgConfig(4) = "alice";
    // ProgCfgPath now names the user folder's file, so a save made there is what the next start
    // reads.
    modMain::SaveConfig(modMain::ProgCfgPath);
    EXPECT_EQ(qpmtest::ReadBytes(folder + "/config.dat"),
              JoinCrLf(With(With(DefaultOptions(), 5, databases), 4, "alice")));
    // The next start reads them back.
    StartUp();
    EXPECT_EQ(Options()[3], "alice");
}

TEST_F(modMainConfig, FirstStartWithoutTheDemoUserStillSetsUp) {
    // Without SampleUser.vdb the copy is skipped; the options file is still written and shown
    // stays empty.
    StartUp();
    EXPECT_TRUE(std::filesystem::exists(userFolder() + "/config.dat"));
    EXPECT_FALSE(std::filesystem::exists(userFolder() + "/DataBases/SampleUser.vdb"));
    EXPECT_TRUE(shown.empty());
}

TEST_F(modMainConfig, AConfigBesideTheProgramMakesItPortable) {
    const auto options = With(DefaultOptions(), 5, "/media/stick/DataBases");
    // A config.dat beside the program is used where it lies, and no user folder is made.
    qpmtest::WriteBytes(appDir() + "/config.dat", JoinCrLf(options));
    StartUp();
    EXPECT_EQ(modMain::ProgCfgPath, appDir() + "/config.dat");
    EXPECT_EQ(Options(), options);
    EXPECT_FALSE(std::filesystem::exists(userFolder()));
}

TEST_F(modMainConfig, AUserFolderWithoutOptionsGetsThemAgainAndKeepsItsUsers) {
    // The user folder already holds a user but no options: start-up writes new options and leaves
    // bob.vdb as it was.
    qpmtest::WriteBytes(userFolder() + "/DataBases/bob.vdb", "bob's file");
    StartUp();
    EXPECT_EQ(qpmtest::ReadBytes(userFolder() + "/DataBases/bob.vdb"), "bob's file");
    EXPECT_EQ(Options(), With(DefaultOptions(), 5, userFolder() + "/DataBases"));
    EXPECT_TRUE(std::filesystem::exists(userFolder() + "/config.dat"));
}

TEST_F(modMainConfig, OptionsAFileLacksComeFromTheDefaults) {
    // A file of five options supplies options 1 to 5, and the rest come from the defaults, as the
    // expected vector built by copying over the defaults shows.
    const std::vector<std::string> shortFile = {"False", "False", "1", "carol", "/db"};
    qpmtest::WriteBytes(userFolder() + "/config.dat", JoinCrLf(shortFile));
    StartUp();
    std::vector<std::string> expected = DefaultOptions();
    std::copy(shortFile.begin(), shortFile.end(), expected.begin());
    EXPECT_EQ(Options(), expected);
    // The file itself is only rewritten by the next save.
    EXPECT_EQ(qpmtest::ReadBytes(userFolder() + "/config.dat"), JoinCrLf(shortFile));
}

TEST_F(modMainConfig, ChangingTheDatabasesFolderStartsAtTheOldOneAndSavesTheChoice) {
    // The old folder ends with "/", and the picker must be opened at it.
    SetOptions(With(DefaultOptions(), 5, "/old/place/"));
    modMain::ProgCfgPath = tmp.file("config.dat");
    std::string selected;
    std::uint32_t flags = 0;
    std::optional<std::string> answer = "/new/place";
    // The test chooser stands in for the folder dialog: it records the request's flags, calls the
    // request's callback with BFFM_INITIALIZED, which must select the start folder through the
    // picker and answer 0, and then returns the test's answer.
    qtplat::SetFolderChooserForTests([&](const qtplat::FolderRequest& request) -> std::optional<std::string> {
        struct Picker : qtplat::FolderPicker {
            std::string* into;
            void SelectFolder(const std::string& path) override { *into = path; }
        } picker;
        picker.into = &selected;
        flags = request.flags;
        EXPECT_EQ(request.callback(&picker, qtplat::BFFM_INITIALIZED, 0, 0), 0);
        return answer;
    });
    // The chosen "/new/place" is kept with a "/" added and saved to ProgCfgPath at once.
    modMain::ChaneDBPath();
    EXPECT_EQ(selected, "/old/place/");
    EXPECT_EQ(flags, 1u + 16u + 64u);
    EXPECT_EQ(modMain::ProgConfig(5), "/new/place/");
    EXPECT_EQ(qpmtest::ReadBytes(tmp.file("config.dat")), JoinCrLf(With(DefaultOptions(), 5, "/new/place/")));
    // Cancelled, or a choice that is no path: nothing changes.
    for (std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Both no answer and an empty one leave option 5 as it was.
        answer = none;
        modMain::ChaneDBPath();
        EXPECT_EQ(modMain::ProgConfig(5), "/new/place/");
    }
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

}  // namespace
