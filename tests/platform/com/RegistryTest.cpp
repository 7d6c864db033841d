/*
 * Tests the registry emulation under plat: values live in one file per hive, under a root folder
 * chosen from QUELLON_REGISTRY_ROOT, XDG_CONFIG_HOME or HOME, and Run-key values become desktop
 * autostart entries. The Registry fixture points both folder variables into a fresh temporary
 * folder and collects every message passed to the registry reporter. Tests cover typed values,
 * name matching, subtree deletes, byte round-trips, file layout and modes, concurrent writers,
 * damaged hives and all-or-nothing batches. The RunKey fixture clears the variables a desktop
 * session would not have and reads back the Exec line of the entries written.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DesktopExec.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using qpmtest::ScopedEnv;

// Single quotes for /bin/sh: every ' becomes '\''.
std::string ShellQuote(const std::string& s) {
    // Wraps the text in single quotes so /bin/sh takes it literally; for example it's becomes
    // 'it'\''s', which closes the quote, adds an escaped quote and reopens.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Values under this key in HKEY_LOCAL_MACHINE are turned into autostart entries rather than hive
// records, as the RunKey tests show.
constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Every test gets its own registry root and XDG config folder.
class Registry : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so dir must come before root and config, and
    // those before the ScopedEnv members that read them.
    qpmtest::TempDir dir;
    std::string root = dir.file("registry");
    std::string config = dir.file("config");
    // Points the registry at the temporary folder, so no test touches a real registry root.
    ScopedEnv rootEnv{"QUELLON_REGISTRY_ROOT", root};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", config};
    // Each message the registry reports is appended here; tests check both how many arrive and
    // what they say.
    std::vector<std::string> reports;

    void SetUp() override {
        // The lambda captures this, so it is cleared again in TearDown before the fixture is
        // destroyed.
        SetRegistryReporter([this](const std::string& m) { reports.push_back(m); });
    }
    void TearDown() override { SetRegistryReporter({}); }

    // For example, Hive("HKEY_CURRENT_USER") gives root + "/HKEY_CURRENT_USER.hive", the file name
    // checked in the layout test.
    std::string Hive(const char* name) const { return root + "/" + name + ".hive"; }
};

// The empty value name is the key's default value; 4000000000 is above the largest signed 32-bit
// number, so it checks that a DWORD is kept unsigned.
TEST_F(Registry, SetsQueriesAndDeletesValues) {
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Software\\Q", "Name"));
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "Software\\Q", "Name", "first"), RegStatus::Ok);
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "Software\\Q", "", "default"), RegStatus::Ok);
    ASSERT_EQ(RegSetDword(HKEY_CURRENT_USER, "Software\\Q", "Count", 4000000000u), RegStatus::Ok);
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "Software\\Q", "Name", "second"), RegStatus::Ok);

    // Starts as IoError so the check below proves the query wrote Ok rather than leaving the value
    // untouched.
    RegStatus st = RegStatus::IoError;
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, "Software\\Q", "Name", &st), "second");
    EXPECT_EQ(st, RegStatus::Ok);
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, "Software\\Q", ""), "default");
    auto count = RegQueryValue(HKEY_CURRENT_USER, "Software\\Q", "Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(std::get<std::uint32_t>(*count), 4000000000u);
    // Queries are typed: asking for a string where a DWORD is stored gives no value.
    EXPECT_FALSE(RegQueryString(HKEY_CURRENT_USER, "Software\\Q", "Count"));  // a number is no string
    // Hives are separate.
    EXPECT_FALSE(RegQueryValue(HKEY_LOCAL_MACHINE, "Software\\Q", "Name"));

    // Deleting a value leaves its key and the key's other values in place, and a second delete
    // reports NotFound.
    EXPECT_EQ(RegDeleteValue(HKEY_CURRENT_USER, "Software\\Q", "Name"), RegStatus::Ok);
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Software\\Q", "Name", &st));
    EXPECT_EQ(st, RegStatus::NotFound);
    EXPECT_EQ(RegDeleteValue(HKEY_CURRENT_USER, "Software\\Q", "Name"), RegStatus::NotFound);
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Q"));  // the key stays
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, "Software\\Q", ""), "default");
}

// Key paths and value names match without regard to case, and a leading or trailing backslash is
// dropped.
TEST_F(Registry, KeysAndValueNamesIgnoreCaseAndOuterBackslashes) {
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{ABC}\\InprocServer32", "ThreadingModel", "Apartment"),
              RegStatus::Ok);
    EXPECT_EQ(RegQueryString(HKEY_CLASSES_ROOT, "clsid\\{abc}\\INPROCSERVER32", "threadingmodel"), "Apartment");
    EXPECT_EQ(RegQueryString(HKEY_CLASSES_ROOT, "\\CLSID\\{ABC}\\InprocServer32\\", "ThreadingModel"), "Apartment");
    // Writing through another spelling changes the same value.
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{abc}\\inprocserver32", "THREADINGMODEL", "Both"), RegStatus::Ok);
    EXPECT_EQ(RegQueryString(HKEY_CLASSES_ROOT, "CLSID\\{ABC}\\InprocServer32", "ThreadingModel"), "Both");
    // Parents exist once a child is written.
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "Clsid"));
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{ABC}"));
    // "{AB}" is a prefix of "{ABC}" but not a key of its own: matching is by whole path segments.
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{AB}"));
}

// Each of these is refused before anything is stored: an empty segment from a doubled backslash,
// an embedded NUL, a 256-character segment, and a delete naming the hive itself.
TEST_F(Registry, RefusesBadKeyNames) {
    EXPECT_EQ(RegSetString(HKEY_CURRENT_USER, "A\\\\B", "x", "y"), RegStatus::BadName);
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string("A\0B", 3)), RegStatus::BadName);
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string(256, 'k')), RegStatus::BadName);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), RegStatus::BadName);  // the hive itself
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "\\"), RegStatus::BadName);
    // The root folder is only created by a write, so its absence shows no refused call reached the
    // file.
    EXPECT_FALSE(fs::exists(root));  // nothing was written
}

// "CLSID\{A}x" starts with the same characters as "CLSID\{A}", so the delete must compare whole
// segments to leave that sibling alive.
TEST_F(Registry, DeletingAKeyRemovesItsSubkeysOnly) {
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", "", "/a.so"), RegStatus::Ok);
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{A}\\ProgID", "", "A.a"), RegStatus::Ok);
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{A}x", "", "sibling with the same prefix"), RegStatus::Ok);
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{B}", "", "other"), RegStatus::Ok);

    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "clsid\\{a}"), RegStatus::Ok);
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{A}"));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{A}\\ProgID"));
    EXPECT_FALSE(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", ""));
    EXPECT_EQ(RegQueryString(HKEY_CLASSES_ROOT, "CLSID\\{A}x", ""), "sibling with the same prefix");
    EXPECT_EQ(RegQueryString(HKEY_CLASSES_ROOT, "CLSID\\{B}", ""), "other");
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{A}"), RegStatus::NotFound);
}

// The hive file is tab-separated with one record per line (see the layout test), so tabs,
// newlines, percent signs and high bytes in keys, names and values must be encoded and decoded
// exactly.
TEST_F(Registry, EveryByteSurvivesTheFile) {
    std::string awkward;
    for (int c = 1; c < 256; ++c) awkward += static_cast<char>(c);
    // A literal "%41%" checks that reading back decodes only what writing encoded.
    awkward += "%41%";  // must not be taken for an escape when read back
    std::string name = "tab\there\nnew%line\x87";
    std::string key = "K\teys\\with %25 and\x87";
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, key, name, awkward), RegStatus::Ok);
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, key, "empty", ""), RegStatus::Ok);
    RegStatus st = RegStatus::IoError;
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, key, name, &st), awkward);
    EXPECT_EQ(st, RegStatus::Ok);  // not read as damaged
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, key, "empty"), "");
    // No report means the round trip was not mistaken for damage.
    EXPECT_TRUE(reports.empty());
}

// Queries on a missing hive answer "not found" without creating the root folder or any file.
TEST_F(Registry, LivesInTheRootFolderAndReadingCreatesNothing) {
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "X", "y"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "X"));
    EXPECT_FALSE(fs::exists(root));

    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "X", "y", "z"), RegStatus::Ok);
    EXPECT_TRUE(fs::is_regular_file(Hive("HKEY_CURRENT_USER")));
    EXPECT_FALSE(fs::exists(Hive("HKEY_LOCAL_MACHINE")));
    // The root folder is owner-only (0700) and each hive file is owner read/write only (0600).
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(Hive("HKEY_CURRENT_USER")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The file is a header line, a K record for each key and an S record holding key, name and
    // value separated by tabs.
    EXPECT_EQ(qpmtest::ReadBytes(Hive("HKEY_CURRENT_USER")), "QuellonPM registry hive 1\nK\tX\nS\tX\ty\tz\n");

    // Without the variable the root is below XDG_CONFIG_HOME, where the value is not.
    ScopedEnv noRoot("QUELLON_REGISTRY_ROOT", std::nullopt);
    EXPECT_EQ(RegistryRoot(), config + "/QuellonPM/registry");
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "X", "y"));
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "X", "y", "elsewhere"), RegStatus::Ok);
    EXPECT_TRUE(fs::is_regular_file(config + "/QuellonPM/registry/HKEY_CURRENT_USER.hive"));
}

// With XDG_CONFIG_HOME unset, or set to a relative path, the root falls back to
// HOME/.config/QuellonPM/registry.
TEST_F(Registry, DefaultRootFollowsHomeWhenXdgIsUnset) {
    ScopedEnv noRoot("QUELLON_REGISTRY_ROOT", std::nullopt);
    ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", dir.file("home"));
    EXPECT_EQ(RegistryRoot(), dir.file("home") + "/.config/QuellonPM/registry");
    ScopedEnv relativeXdg("XDG_CONFIG_HOME", "relative/path");  // not absolute: ignored
    EXPECT_EQ(RegistryRoot(), dir.file("home") + "/.config/QuellonPM/registry");
}

// Six processes each write 15 values into their own key of the same hive at the same time; a lost
// read-modify-write would show as fewer than 90 values found.
TEST_F(Registry, WritesFromManyProcessesAtOnceAreAllKept) {
    constexpr int kProcs = 6;
    constexpr int kEach = 15;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = ::fork();
        // A failed fork returns -1 and stops the test before any child is waited for.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i)
                ok = RegSetString(HKEY_CURRENT_USER, "Race\\P" + std::to_string(p), "v" + std::to_string(i), "x") ==
                         RegStatus::Ok &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int found = 0;
    for (int p = 0; p < kProcs; ++p)
        for (int i = 0; i < kEach; ++i)
            found += RegQueryValue(HKEY_CURRENT_USER, "Race\\P" + std::to_string(p), "v" + std::to_string(i)) ? 1 : 0;
    // 6 processes times 15 values gives 90.
    EXPECT_EQ(found, kProcs * kEach);
}

// The damaged hive holds one good record, one line that is no record and a last line cut off
// without its newline.
TEST_F(Registry, DamagedHiveIsReportedReadInPartAndKeptBeforeARewrite) {
    const std::string damaged = "QuellonPM registry hive 1\nS\tGood\tName\tkept\nthis line is garbage\nS\tCut";
    qpmtest::WriteBytes(Hive("HKEY_CURRENT_USER"), damaged);

    RegStatus st = RegStatus::Ok;
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, "Good", "Name", &st), "kept");
    EXPECT_EQ(st, RegStatus::Damaged);
    // The cut-off line has no terminating newline, so it is not taken as a record even though it
    // starts like one.
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Cut", "", &st));  // never trusts the cut-off line
    EXPECT_EQ(st, RegStatus::Damaged);
    // Two reads of the same damaged file give a single report.
    ASSERT_EQ(reports.size(), 1u);  // once, not on every read
    EXPECT_NE(reports[0].find("damaged"), std::string::npos);

    // Writing to a damaged hive first copies its bytes aside, then rewrites the file from what
    // could be read plus the change.
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "New", "v", "1"), RegStatus::Ok);
    // The damaged bytes are kept as they were, beside the rewritten hive.
    EXPECT_EQ(qpmtest::ReadBytes(Hive("HKEY_CURRENT_USER") + ".damaged-1"), damaged);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find(".damaged-1"), std::string::npos);
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, "Good", "Name", &st), "kept");
    // After the rewrite the file is whole again, so the status is Ok.
    EXPECT_EQ(st, RegStatus::Ok);
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, "New", "v"), "1");

    // A second damage later gets a side copy of its own.
    qpmtest::WriteBytes(Hive("HKEY_CURRENT_USER"), "not a hive\n");
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "New", "v", "2"), RegStatus::Ok);
    EXPECT_EQ(qpmtest::ReadBytes(Hive("HKEY_CURRENT_USER") + ".damaged-2"), "not a hive\n");
    EXPECT_EQ(qpmtest::ReadBytes(Hive("HKEY_CURRENT_USER") + ".damaged-1"), damaged);
}

// A folder where the hive file belongs cannot be read, so the write fails with IoError and leaves
// it in place.
TEST_F(Registry, AHiveThatCannotBeReadIsNeverOverwritten) {
    fs::create_directories(Hive("HKEY_CURRENT_USER"));  // a folder where the file should be
    EXPECT_EQ(RegSetString(HKEY_CURRENT_USER, "A", "b", "c"), RegStatus::IoError);
    EXPECT_TRUE(fs::is_directory(Hive("HKEY_CURRENT_USER")));
}

// A batch collects changes to one hive and applies them in one Commit; deleting a missing key or
// value inside a batch is not an error.
TEST_F(Registry, BatchAppliesAllChangesInOneWriteOrNone) {
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "Old", "", "goes"), RegStatus::Ok);
    RegBatch batch(HKEY_CLASSES_ROOT);
    batch.SetString("A.b", "", "class")
        .SetString("A.b\\CLSID", "", "{X}")
        .SetDword("A.b", "n", 3)
        .CreateKey("Empty\\Key")
        .DeleteKey("Old")
        .DeleteKey("Missing")  // no error inside a batch
        .DeleteValue("A.b", "never there");
    ASSERT_EQ(batch.Commit(), RegStatus::Ok);
    EXPECT_EQ(RegQueryString(HKEY_CLASSES_ROOT, "A.b\\CLSID", ""), "{X}");
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "Empty\\Key"));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "Old"));

    // The file's bytes are kept so the failed commit can be shown to have changed nothing.
    std::string before = qpmtest::ReadBytes(Hive("HKEY_CLASSES_ROOT"));
    RegBatch bad(HKEY_CLASSES_ROOT);
    bad.SetString("C.d", "", "x").SetString("Bad\\\\Name", "", "y");
    // The bad name is the second change, so the first one must be dropped as well.
    EXPECT_EQ(bad.Commit(), RegStatus::BadName);
    EXPECT_EQ(qpmtest::ReadBytes(Hive("HKEY_CLASSES_ROOT")), before);
}

// ------------------------------------------------------------ the Run key

class RunKey : public Registry {
protected:
    // The registry, users' folder and code page a desktop session would take:
    // the entry needs to carry none of them.
    ScopedEnv defaultRoot{"QUELLON_REGISTRY_ROOT", std::nullopt};
    // Unset, so each entry is judged against the defaults a desktop session would use.
    ScopedEnv defaultData{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv defaultCodePage{"QUELLON_CODEPAGE", std::nullopt};

    // For example, Desktop("Plain") gives config + "/autostart/Plain.desktop".
    std::string Desktop(const std::string& name) const { return config + "/autostart/" + name + ".desktop"; }

    // The Exec value of a desktop entry, with the entry's string escapes undone.
    static std::string ExecOf(const std::string& entry) {
        auto pos = entry.find("\nExec=");
        if (pos == std::string::npos) return {};
        auto end = entry.find('\n', pos + 1);
        // 6 is the length of "\nExec=".
        std::string raw = entry.substr(pos + 6, end - pos - 6);
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Only a doubled backslash is undone: "a\\\\b" becomes "a\\b"; other escapes are left
            // as written.
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') ++i;
            out += raw[i];
        }
        return out;
    }
};

// The program's folder holds a blank, an apostrophe and $HOME, so the Exec value must quote the
// path correctly for the script to run.
TEST_F(RunKey, AutorunValueIsADesktopEntryThatStartsTheCommand) {
    // A program in a folder with blanks and characters a shell would take.
    std::string folder = dir.file("my progs/it's $HOME");
    fs::create_directories(folder);
    std::string program = folder + "/Quellon Pass";
    std::string marker = dir.file("started");
    qpmtest::WriteBytes(program, "#!/bin/sh\necho ran > '" + marker + "'\n");
    fs::permissions(program, fs::perms::owner_all);

    ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro", program), RegStatus::Ok);
    std::string entry = qpmtest::ReadBytes(Desktop("Norvask Kessaro"));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Norvask Kessaro\n"), std::string::npos);
    EXPECT_NE(entry.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
    // The quoting of desktop entries is a subset of the shell's double quotes.
    std::string exec = ExecOf(entry);
    ASSERT_EQ(exec.front(), '"');
    // ShellQuote hands the Exec text to sh unchanged; because desktop-entry quoting is a subset of
    // sh double quotes, a successful run shows the quoting is right.
    ASSERT_EQ(std::system(("/bin/sh -c " + ShellQuote(exec)).c_str()), 0) << exec;
    EXPECT_EQ(qpmtest::ReadBytes(marker), "ran\n");

    EXPECT_EQ(
        RegQueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\RUN", "Norvask Kessaro"),
        program);
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kRun));
    // The query returns the program and the key exists, yet no hive file was written.
    EXPECT_FALSE(fs::exists(root));  // the hive files are not involved

    EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro"), RegStatus::Ok);
    EXPECT_FALSE(fs::exists(Desktop("Norvask Kessaro")));
    EXPECT_FALSE(RegQueryValue(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro"));
    EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro"), RegStatus::NotFound);
}

// A path with no special characters is written unquoted; % starts a field code in Exec, so it is
// doubled to %%, while the query still returns the original text.
TEST_F(RunKey, PlainCommandsStayUnquotedAndPercentSignsAreEscaped) {
    ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Plain", "/opt/q/QuellonPasswordMngr"), RegStatus::Ok);
    EXPECT_EQ(ExecOf(qpmtest::ReadBytes(Desktop("Plain"))), "/opt/q/QuellonPasswordMngr");
    ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Percent", "/opt/100%u/run"), RegStatus::Ok);
    EXPECT_EQ(ExecOf(qpmtest::ReadBytes(Desktop("Percent"))), "/opt/100%%u/run");
    EXPECT_EQ(RegQueryString(HKEY_LOCAL_MACHINE, kRun, "Percent"), "/opt/100%u/run");
    // A backslash and a double quote in the command round-trip through the entry.
    ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Slash", "/opt/a b\\c\"d"), RegStatus::Ok);
    EXPECT_EQ(RegQueryString(HKEY_LOCAL_MACHINE, kRun, "Slash"), "/opt/a b\\c\"d");
}

// A start whose registry, users' folder or code page a variable moved writes
// an entry that sets the same for the program it starts: the desktop starts
// it with none of the starting shell's variables.
TEST_F(RunKey, AnEntryCarriesTheVariablesThatMovedWhatTheProgramFinds) {
    const std::string home = dir.file("home");
    ScopedEnv homeEnv{"HOME", home};
    // This path holds an apostrophe, a percent sign, $, a backtick, a backslash and double quotes,
    // every character the Exec quoting must handle.
    const std::string odd = dir.file("it's 100% $HOME `x` \\ \"q\"");
    // Each case sets or unsets (nullopt) four variables and lists the QUELLON_ and XDG_DATA_HOME
    // lines the started program must see.
    struct Case {
        const char* what;
        std::optional<std::string> root, config, data, codePage;
        std::vector<std::string> carried;
    };
    // Values equal to the defaults, a trailing slash, an empty code page or a relative data folder
    // carry nothing; a moved registry root is carried without its trailing slash.
    const Case cases[] = {
        {"nothing moved", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {"the defaults named",
         home + "/.config/QuellonPM/registry",
         home + "/.config",
         home + "/.local/share/",
         "",
         {}},
        // The session that reads this autostart folder has the same config home.
        {"the config home moved", std::nullopt, config, std::nullopt, std::nullopt, {}},
        {"the registry moved",
         odd + "/registry/",
         config,
         std::nullopt,
         std::nullopt,
         {"QUELLON_REGISTRY_ROOT=" + odd + "/registry"}},
        {"the users' folder moved",
         std::nullopt,
         std::nullopt,
         odd + "/data",
         std::nullopt,
         {"XDG_DATA_HOME=" + odd + "/data"}},
        {"the code page chosen", std::nullopt, std::nullopt, "relative/is/ignored", "1251", {"QUELLON_CODEPAGE=1251"}},
        {"all three",
         odd + "/r",
         std::nullopt,
         odd + "/d",
         "1253",
         {"QUELLON_REGISTRY_ROOT=" + odd + "/r", "XDG_DATA_HOME=" + odd + "/d", "QUELLON_CODEPAGE=1253"}},
    };
    // The program tells what it was started with.
    const std::string program = dir.file("my progs/Quellon $Pass");
    // The program writes its whole environment to this file.
    const std::string told = dir.file("told");
    qpmtest::WriteBytes(program, "#!/bin/sh\nenv > '" + told + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv rootEnv2{"QUELLON_REGISTRY_ROOT", c.root};
        ScopedEnv configEnv2{"XDG_CONFIG_HOME", c.config};
        ScopedEnv dataEnv{"XDG_DATA_HOME", c.data};
        ScopedEnv codePageEnv{"QUELLON_CODEPAGE", c.codePage};
        ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro", program), RegStatus::Ok);
        // The entry lands under the case's config home, or HOME/.config when that variable is
        // unset.
        const std::string entryFile = (c.config ? *c.config : home + "/.config") + "/autostart/Norvask Kessaro.desktop";
        // These helpers read the Exec value per the desktop-entry format, independently of the
        // writer.
        const auto exec = qpmtest::DesktopEntryExec(qpmtest::ReadBytes(entryFile));
        ASSERT_TRUE(exec);
        const auto args = qpmtest::ParseDesktopExec(*exec);
        ASSERT_TRUE(args) << *exec;
        // The program is always the last argument, whatever precedes it in the command.
        EXPECT_EQ(args->back(), program) << *exec;
        fs::remove(told);
        int status = -1;
        ::waitpid(qpmtest::StartDesktopCommand(*args, {}, dir.file("out")), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << *exec;
        std::vector<std::string> seen;
        const std::string env = qpmtest::ReadBytes(told);
        // Keeps only lines that start with QUELLON_ or XDG_DATA_HOME=.
        for (std::size_t pos = 0, end; pos < env.size(); pos = end + 1) {
            end = env.find('\n', pos);
            const std::string line = env.substr(pos, end - pos);
            for (const char* name : {"QUELLON_", "XDG_DATA_HOME="})
                if (line.rfind(name, 0) == 0) seen.push_back(line);
        }
        // Both lists are sorted so the order in which variables appear does not matter.
        std::vector<std::string> carried = c.carried;
        std::sort(carried.begin(), carried.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, carried) << *exec;
        // The value is the program, as it was set.
        EXPECT_EQ(RegQueryString(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro"), program);
        // Removing the entry means each case starts with no autostart file.
        EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, kRun, "Norvask Kessaro"), RegStatus::Ok);
    }
}

// Run-key names become file names, so path separators, a leading dot or blank, a backslash, tabs,
// a star, the empty name and 201 characters are refused.
TEST_F(RunKey, RefusesUnsafeNamesNumbersAndNonUtf8Commands) {
    const char* badNames[] = {"", "../escape", "a/b", ".hidden", "back\\slash", "tab\tname", " lead", "star*"};
    for (const char* name : badNames)
        EXPECT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, name, "/bin/true"), RegStatus::BadName) << name;
    EXPECT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, std::string(201, 'n'), "/bin/true"), RegStatus::BadName);
    // The Run key holds only strings: a DWORD is BadValue.
    EXPECT_EQ(RegSetDword(HKEY_LOCAL_MACHINE, kRun, "Number", 1), RegStatus::BadValue);
    // A lone \xE9 byte is not valid UTF-8, and a newline would split the Exec line.
    EXPECT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Ansi", "/opt/\xE9t\xE9"), RegStatus::BadValue);
    EXPECT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Newline", "/bin/true\n/bin/rm"), RegStatus::BadValue);
    EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, kRun, "../x"), RegStatus::BadName);
    EXPECT_FALSE(fs::exists(dir.file("escape.desktop")));
    // No refused call created the autostart folder.
    EXPECT_FALSE(fs::exists(config + "/autostart"));
    // UTF-8 text is fine.
    EXPECT_EQ(RegSetString(HKEY_LOCAL_MACHINE, kRun, "Utf8", "/opt/\xC3\xA9t\xC3\xA9"), RegStatus::Ok);
    // A batch cannot write the Run key at all, even with a valid name and command.
    EXPECT_EQ(RegBatch(HKEY_LOCAL_MACHINE).SetString(kRun, "x", "/bin/true").Commit(), RegStatus::BadName);
}

}  // namespace
