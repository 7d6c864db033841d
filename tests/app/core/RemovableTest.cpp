/*
 * Tests of copying the program and its users' data to a removable drive. The Removable fixture
 * lays out a fake installation in the application folder: an executable program file, start.dat, a
 * library and a language file. It adds a databases folder holding a user file, a backup and an
 * unrelated file, sets option 5 to that folder, keeps the options file in a separate cfg folder
 * and makes an empty target. The tests cover CopyDir's counts, its handling of links, pipes and a
 * target inside the source, and InstallToRemovableDevice. For the install they check a working
 * copy, options written only for the copy, failures that raise without touching the running
 * options, and removal of partial copies on simulated and real full drives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CoreTestEnv.h"
#include "ScopedTmpfs.h"
#include "TempDir.h"
#include "app/core/modMain.h"
#include "app/core/modMainRemovable.h"
#include "app/trace/Trace.h"
#include "platform/FileIO.h"
#include "platform/VbError.h"

namespace {

namespace fs = std::filesystem;
using qpmtest::ReadBytes;
using qpmtest::WriteBytes;

// Every file and folder below `root`, as relative paths, sorted.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> out;
    // recursive_directory_iterator does not descend through symlinks to folders by default. The
    // paths are made relative to root, so trees in different places compare equal.
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class Removable : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        app = appDir() + "/";
        dbs = tmp.file("data/DataBases");
        // The literal is split into two parts so the hex escape ends after 7f; otherwise the
        // following E would be read as part of the escape.
        WriteBytes(app + "QuellonPasswordMngr",
                   "\x7f"
                   "ELF program");
        // The program file is made executable so the test can check that the copy keeps the
        // owner's exec bit.
        fs::permissions(app + "QuellonPasswordMngr", fs::perms::owner_all | fs::perms::group_read |
                                                         fs::perms::group_exec | fs::perms::others_read |
                                                         fs::perms::others_exec);
        WriteBytes(app + "start.dat", "defaults\r\n");
        WriteBytes(app + "Controls/libVEDataBase.so", "library");
        WriteBytes(app + "Languages/English.lng", "1\r\n1=Exit\r\n");
        WriteBytes(dbs + "/alice.vdb", "alice's records");
        WriteBytes(dbs + "/Backup/alice_1.vdb.BACKUP", "alice's backup");
        WriteBytes(dbs + "/notes.txt", "any other file");
        SetOptions(coretest::DefaultOptions());
        // Option 5 names the databases folder without a trailing slash, the form the copy's
        // options line is expected to match.
        modMain::ProgConfig(5) = dbs;
        fs::create_directories(tmp.file("cfg"));
        modMain::ProgCfgPath = tmp.file("cfg/config.dat");
        target = tmp.file("usb");
        fs::create_directories(target);
    }
    std::string OptionLines(const std::string& option5) const {
        std::string text;
        for (long i = 1; i <= 20; ++i) text += (i == 5 ? option5 : modMain::ProgConfig(i)) + "\r\n";
        return text;
    }

    std::string app, dbs, target;
};

TEST_F(Removable, CopyDirCountsFilesAndFoldersAtEveryDepth) {
    const std::string empty = tmp.file("empty") + "/";
    fs::create_directories(empty);
    fs::create_directories(tmp.file("out1"));
    // An empty source copies nothing and returns 0.
    EXPECT_EQ(modMain::CopyDir(empty, tmp.file("out1") + "/"), 0);
    EXPECT_TRUE(Tree(tmp.file("out1")).empty());

    const std::string src = tmp.file("src") + "/";
    WriteBytes(src + "a.vdb", std::string("a\0b", 3));
    WriteBytes(src + ".hidden", "hidden files are copied too");
    WriteBytes(src + "sub/c.vdb.BACKUP", "c");
    fs::create_directories(tmp.file("out2"));
    // The return value counts both files and folders: the three files plus the folder "sub" give
    // 4. The hidden file is included.
    EXPECT_EQ(modMain::CopyDir(src, tmp.file("out2") + "/"), 4);
    EXPECT_EQ(Tree(tmp.file("out2")), (std::vector<std::string>{".hidden", "a.vdb", "sub", "sub/c.vdb.BACKUP"}));
    EXPECT_EQ(ReadBytes(tmp.file("out2/a.vdb")), std::string("a\0b", 3));
    EXPECT_EQ(ReadBytes(tmp.file("out2/sub/c.vdb.BACKUP")), "c");

    // A second copy to the same place uses the folders already there.
    WriteBytes(src + "sub/c.vdb.BACKUP", "c, newer");
    // A recopy counts "sub" again, so the result is 4 rather than 3, and it overwrites the changed
    // file.
    EXPECT_EQ(modMain::CopyDir(src, tmp.file("out2") + "/"), 4);
    EXPECT_EQ(ReadBytes(tmp.file("out2/sub/c.vdb.BACKUP")), "c, newer");

    // A missing source returns 0 without raising, so the trace stack stays empty.
    EXPECT_EQ(modMain::CopyDir(tmp.file("no such folder") + "/", tmp.file("out2") + "/"), 0);
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

TEST_F(Removable, CopyDirNeverCopiesATargetIntoItselfNorFollowsLinksToFolders) {
    const std::string src = tmp.file("src") + "/";
    WriteBytes(src + "a.vdb", "a");
    WriteBytes(src + "deep/b.vdb", "b");
    fs::create_directories(src + "deep/usb");
    ASSERT_EQ(::symlink("..", (src + "deep/up").c_str()), 0);              // a loop back to the source
    ASSERT_EQ(::symlink("../a.vdb", (src + "deep/link.vdb").c_str()), 0);  // a link to a file
    ASSERT_EQ(::mkfifo((src + "pipe").c_str(), 0600), 0);                  // would block a reader

    // The target lies inside the source.
    EXPECT_EQ(modMain::CopyDir(src, src + "deep/usb/"), 4);  // a.vdb, deep, deep/b.vdb, deep/link.vdb
    EXPECT_EQ(Tree(src + "deep/usb"), (std::vector<std::string>{"a.vdb", "deep", "deep/b.vdb", "deep/link.vdb"}));
    EXPECT_EQ(ReadBytes(src + "deep/usb/deep/link.vdb"), "a");
    EXPECT_FALSE(fs::is_symlink(src + "deep/usb/deep/link.vdb"));

    // A folder copied onto itself is already there.
    EXPECT_EQ(modMain::CopyDir(src + "deep/", src + "deep/"), 0);
}

TEST_F(Removable, InstallCopiesAWorkingPortableInstallationAndLeavesTheRunningOptionsAlone) {
    // The users' data readable by others here is the owner's alone there.
    fs::permissions(dbs + "/alice.vdb",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // A snapshot of the running options, compared after the install to show that they did not
    // change.
    const trace::VbArray<std::string> before = modMain::ProgConfig;
    // A successful install returns 1.
    ASSERT_EQ(modMain::InstallToRemovableDevice(target), 1);

    const std::string t = target + "/";
    EXPECT_EQ(ReadBytes(t + "QuellonPasswordMngr"), ReadBytes(app + "QuellonPasswordMngr"));
    EXPECT_TRUE((fs::status(t + "QuellonPasswordMngr").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_FALSE(fs::exists(t + "QuellonPasswordMngr.manifest")) << "no manifest to copy";
    EXPECT_EQ(ReadBytes(t + "start.dat"), "defaults\r\n");
    // Nested backup files are copied along with the user files.
    EXPECT_EQ(ReadBytes(t + "DataBases/alice.vdb"), "alice's records");
    EXPECT_EQ(ReadBytes(t + "DataBases/Backup/alice_1.vdb.BACKUP"), "alice's backup");
    for (const char* data : {"DataBases/alice.vdb", "DataBases/Backup/alice_1.vdb.BACKUP"})
        EXPECT_EQ(fs::status(t + data).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << data;
    EXPECT_EQ(ReadBytes(t + "DataBases/notes.txt"), "any other file");
    EXPECT_EQ(ReadBytes(t + "Controls/libVEDataBase.so"), "library");
    EXPECT_EQ(ReadBytes(t + "Languages/English.lng"), "1\r\n1=Exit\r\n");

    // The copy's options name its own databases folder (no trailing "/");
    // every other line is the running program's.
    EXPECT_EQ(ReadBytes(t + "config.dat"), OptionLines(t + "DataBases"));
    // The running program: the same options, the same options file, saved.
    EXPECT_EQ(modMain::ProgConfig.Items(), before.Items());
    EXPECT_EQ(modMain::ProgCfgPath, tmp.file("cfg/config.dat"));
    // The running options file holds the original option 5, not the copy's folder.
    EXPECT_EQ(ReadBytes(modMain::ProgCfgPath), OptionLines(dbs));

    // A second copy to the same drive overwrites and succeeds; a manifest,
    // when there is one, goes with the program.
    WriteBytes(app + "QuellonPasswordMngr.manifest", "<assembly/>");
    WriteBytes(dbs + "/alice.vdb", "alice's records, changed");
    // The second install is given the target with a trailing slash, which must give the same
    // layout.
    ASSERT_EQ(modMain::InstallToRemovableDevice(t), 1);
    EXPECT_EQ(ReadBytes(t + "QuellonPasswordMngr.manifest"), "<assembly/>");
    EXPECT_EQ(ReadBytes(t + "DataBases/alice.vdb"), "alice's records, changed");
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

TEST_F(Removable, ATargetInsideTheDatabasesFolderIsNotCopiedIntoItself) {
    const std::string inside = dbs + "/usb";
    fs::create_directories(inside);
    // The target sits inside the databases folder, yet the copy's DataBases holds only the
    // original entries, with no "usb" folder inside it.
    ASSERT_EQ(modMain::InstallToRemovableDevice(inside), 1);
    EXPECT_EQ(Tree(inside + "/DataBases"),
              (std::vector<std::string>{"Backup", "Backup/alice_1.vdb.BACKUP", "alice.vdb", "notes.txt"}));
    EXPECT_EQ(ReadBytes(inside + "/config.dat"), OptionLines(inside + "/DataBases"));
}

TEST_F(Removable, AFailedCopyRaisesAndLeavesTheRunningOptionsAndTheirFileAsTheyWere) {
    // Gives the running options file known content, so any rewrite by a failed install would show.
    plat::ReplaceFile(modMain::ProgCfgPath, "the running program's options\r\n");
    const trace::VbArray<std::string> before = modMain::ProgConfig;
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        long error;
    };
    // Each case breaks one step of the install. A missing program file raises errFileNotFound. A
    // folder standing where the target's config.dat goes makes the options write fail with
    // errPathFileAccess.
    const Case cases[] = {
        {"the program file is missing", [&] { fs::remove(app + "QuellonPasswordMngr"); }, vb::errFileNotFound},
        {"the target's options file can't be written", [&] { fs::create_directories(target + "/config.dat"); },
         vb::errPathFileAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        try {
            modMain::InstallToRemovableDevice(target);
            ADD_FAILURE() << "the copy should have failed";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number(), c.error);
        }
        // Clears the trace entries the raised error left, so the next case starts with an empty
        // stack.
        trace::ResetStack();
        EXPECT_EQ(modMain::ProgConfig.Items(), before.Items());
        EXPECT_EQ(modMain::ProgCfgPath, tmp.file("cfg/config.dat"));
        EXPECT_EQ(ReadBytes(modMain::ProgCfgPath), "the running program's options\r\n");
        // Restores the program file so the next case fails only for its own reason. The config.dat
        // folder from the second case stays until it is removed below.
        WriteBytes(app + "QuellonPasswordMngr",
                   "\x7f"
                   "ELF program");
    }

    // A full drive midway through the copy.
    fs::remove_all(target + "/config.dat");
    {
        // The fault lasts only for this block, so the checks after it run with writes working
        // again.
        plat::ScopedWriteFaults full({20, false});
        try {
            modMain::InstallToRemovableDevice(target);
            ADD_FAILURE() << "the copy should have failed";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number(), vb::errPathFileAccess);
        }
        trace::ResetStack();
    }
    EXPECT_EQ(modMain::ProgConfig.Items(), before.Items());
    EXPECT_EQ(ReadBytes(modMain::ProgCfgPath), "the running program's options\r\n");
}

// A drive that fills at any point of the copy: the copy raises and takes
// out every file and folder it added, newest first; what the drive held
// before stays.
TEST_F(Removable, ACopyThatFailsMidwayTakesOutWhatItAdded) {
    // A file the drive already held; the cleanup must leave it in place.
    WriteBytes(target + "/mine.txt", "the drive's own file");
    // 0: the program file; 15: start.dat; 30: a user file; 60: a backup.
    for (std::int64_t bytes : {0, 15, 30, 60}) {
        SCOPED_TRACE(bytes);
        {
            // Each pass fails at a different point. The tree afterwards must be only mine.txt,
            // which shows that every file and folder the copy added, DataBases and Backup
            // included, was removed.
            plat::ScopedWriteFaults full({bytes, false});
            EXPECT_THROW(modMain::InstallToRemovableDevice(target), vb::VbError);
        }
        trace::ResetStack();
        EXPECT_EQ(Tree(target), std::vector<std::string>{"mine.txt"});
    }
    // Once the options file is written, the copy is complete and stays.
    ASSERT_EQ(modMain::InstallToRemovableDevice(target), 1);
    EXPECT_TRUE(fs::exists(target + "/config.dat"));
    EXPECT_EQ(ReadBytes(target + "/mine.txt"), "the drive's own file");
}

TEST_F(Removable, ARealFullDriveKeepsNothingOfTheCopy) {
    // A 64 KiB tmpfs makes the file system itself run out of space rather than the write-fault
    // layer. Where no tmpfs can be mounted, the test is skipped.
    qpmtest::ScopedTmpfs drive(tmp.file("drive"), 64 * 1024);
    if (!drive.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << drive.error();
    // A 128 KiB file cannot fit on the 64 KiB drive, so the copy fails partway.
    WriteBytes(dbs + "/notes.bin", std::string(128 * 1024, 'n'));  // more than the drive holds
    EXPECT_THROW(modMain::InstallToRemovableDevice(drive.folder()), vb::VbError);
    trace::ResetStack();
    // The drive is empty, not merely missing the big file: everything written before space ran out
    // was removed.
    EXPECT_TRUE(Tree(drive.folder()).empty());
    // With room again the same copy is whole.
    fs::remove(dbs + "/notes.bin");
    ASSERT_EQ(modMain::InstallToRemovableDevice(drive.folder()), 1);
    EXPECT_EQ(ReadBytes(drive.folder() + "/DataBases/alice.vdb"), "alice's records");
    EXPECT_TRUE(fs::exists(drive.folder() + "/config.dat"));
}

}  // namespace
