// The digest note kept beside each user file. The file's format cannot tell
// a flipped bit in a password from the password, so a file whose bytes
// changed while its length and time stayed as the program left them is
// treated as damaged at the next login; a file written since, by anything,
// is noted anew and never flagged.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "TreeTestSupport.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainBackup.h"
#include "app/core/modMainRemovable.h"
#include "app/core/modMainUserDigest.h"
#include "app/core/modMainUserFiles.h"
#include "app/core/modMainUsers.h"
#include "platform/FileIO.h"
#include "platform/qt/Desktop.h"

namespace {

namespace fs = std::filesystem;

// Sets a file's last-write time, as a writer that keeps it (or damage on the
// disk, which never touches it) leaves it.
void SetTime(const std::string& path, const plat::FileStamp& stamp) {
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(stamp.mtimeSec), static_cast<long>(stamp.mtimeNsec)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes `bytes` over the start of the file in place: the same file, the
// same length.
void WriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

plat::FileStamp StampOf(const std::string& path) { return plat::StampOf(path).value_or(plat::FileStamp{-1, 0, 0}); }

class UserDigest : public coretest::UserFolderTest {
protected:
    void SetUp() override {
        UserFolderTest::SetUp();
        modMain::SetMainView(&view);
        qtplat::SetMsgBoxForTests([this](const std::string& prompt, int, const std::string&) {
            boxes.push_back(prompt);
            return qtplat::vbOK;
        });
        key = modMain::GetTruePasw(coretest::Md5Hex("password1")).str();
    }
    void TearDown() override {
        qtplat::SetMsgBoxForTests(nullptr);
        modMain::SetMainView(nullptr);
        UserFolderTest::TearDown();
        if (!memoryFolder.empty()) fs::remove_all(memoryFolder);
    }

    // Moves the databases folder to memory where the system has a memory
    // file system: thousands of side copies and notes, each synced to disk,
    // would otherwise make the table slow.
    void UseMemoryFolder() {
        std::string name = "/dev/shm/qpm-digest-XXXXXX";
        if (!fs::is_directory("/dev/shm") || !::mkdtemp(name.data())) return;
        memoryFolder = name;
        folder = memoryFolder;
        modMain::ProgConfig(5) = folder;
    }

    // A user whose file the program wrote, with `records` records, each with
    // a password of its own; what was saved is kept in `saved`.
    std::string MakeUser(const std::string& name, int records) {
        const std::string path = UserFile(name);
        EXPECT_EQ(modMain::AddUser(path, name, trace::Secret("password1")), modMain::kUserCreated);
        EXPECT_FALSE(modMain::FullUserLoad(name, coretest::Md5Hex("password1")).has_value());
        for (int i = 1; i <= records; ++i) {
            const std::string n = std::to_string(i);
            coretest::AddRow(*modMain::CurUsDB,
                             {n, "0", "2", "Site " + n, "user" + n, "Pw-" + n + "-x7Qz!k", "note " + n, "1key", "0|0"});
        }
        EXPECT_EQ(modMain::SaveCurUser(), 2);
        saved = modMain::CurUsDB->DB();
        modMain::UnloadUser();
        return path;
    }

    // Loads the user file as a login does; the result of LoadUser.
    std::int32_t Load(const std::string& path) {
        modMain::LoadedUser loaded = modMain::LoadUser(path, key);
        modMain::state.CurUsDB = loaded.db ? loaded.db : std::make_shared<clsDatabase>();
        return loaded.result;
    }

    bool LoadedAsSaved() const {
        vedb::DataBase loaded = modMain::CurUsDB->DB();
        loaded.Path = saved.Path;
        loaded.Ready = saved.Ready;
        return loaded == saved;
    }

    void RemoveSideCopies(const std::string& path) {
        for (const std::string& name : coretest::FilesIn(folder))
            if (name.rfind(fs::path(path).filename().string() + ".intact-", 0) == 0) fs::remove(folder + "/" + name);
    }

    treetest::FakeView view;
    std::vector<std::string> boxes;
    std::string memoryFolder;
    std::string key;
    vedb::DataBase saved;
};

}  // namespace

// Random single-bit flips over a user file the program wrote. Kept under the
// file's length and time, as damage on the disk leaves them, no flip may load
// as a whole database that differs from the one saved without the alarm;
// written with a new time, as any writer leaves it, no flip may raise it.
TEST_F(UserDigest, FlipTableNoSilentChangeUnderTheSameTimeAndNoAlarmUnderANewOne) {
    UseMemoryFolder();
    const std::string path = MakeUser("lena", 300);
    const std::string original = qpmtest::ReadBytes(path);
    const plat::FileStamp stamp = StampOf(path);
    ASSERT_EQ(stamp.size, static_cast<std::int64_t>(original.size()));

    std::mt19937 random(20261212);
    std::uniform_int_distribution<std::size_t> at(0, original.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    struct Flip {
        std::size_t at;
        int bit;
    };
    std::vector<Flip> flips(2000);
    for (Flip& f : flips) f = {at(random), bit(random)};

    struct Tally {
        int alarm = 0;                    // told as changed on the disk, side copy kept
        int refused = 0;                  // not loaded at all (the mark or check line flipped)
        int partialByReader = 0;          // kept aside by the reader or the shape check alone
        int completeEqual = 0;            // loaded whole and as saved
        int completeDifferentSilent = 0;  // loaded whole, differing, nothing said
    };
    auto run = [&](bool newTime, Tally& tally) {
        for (std::size_t i = 0; i < flips.size(); ++i) {
            const Flip& f = flips[i];
            const std::string where = "flip " + std::to_string(i) + " at byte " + std::to_string(f.at) + " bit " +
                                      std::to_string(f.bit) + (newTime ? ", new time" : ", same time");
            std::string damaged = original;
            damaged[f.at] = static_cast<char>(damaged[f.at] ^ (1 << f.bit));
            WriteInPlace(path, damaged);
            plat::FileStamp written = stamp;
            if (newTime) written.mtimeSec += 3600 + static_cast<std::int64_t>(i);
            SetTime(path, written);
            ASSERT_EQ(StampOf(path), written) << where;

            const std::int32_t r = Load(path);
            if (r != 2) {
                ++tally.refused;
            } else if (modMain::PartialLoadReason == KeptAside::ChangedOnDisk) {
                ++tally.alarm;
                ASSERT_FALSE(newTime) << where << ": a file written with a new time was taken for damaged";
                ASSERT_NE(modMain::PartialLoadCopy, "") << where;
                EXPECT_EQ(qpmtest::ReadBytes(modMain::PartialLoadCopy), damaged) << where;
            } else if (!modMain::PartialLoadFile.empty()) {
                ++tally.partialByReader;
            } else if (LoadedAsSaved()) {
                ++tally.completeEqual;
            } else {
                ++tally.completeDifferentSilent;
                EXPECT_TRUE(newTime) << where << ": loaded whole with other records, and nothing was said";
            }
            // A file written since is noted anew: the note now describes it.
            if (newTime && r == 2) {
                EXPECT_EQ(modMain::CheckUserFile(path, {written, modMain::FileDigest(damaged)}),
                          modMain::UserFileCheck::AsLeft)
                    << where;
            }
            RemoveSideCopies(path);
            modMain::ForgetPartialLoad();
            WriteInPlace(path, original);
            SetTime(path, stamp);
            if (newTime) modMain::KeepUserDigest(path, {stamp, modMain::FileDigest(original)});
        }
    };
    Tally same, later;
    run(false, same);
    run(true, later);
    EXPECT_EQ(same.completeDifferentSilent, 0);
    EXPECT_EQ(same.partialByReader, 0);
    EXPECT_EQ(later.alarm, 0);
    std::printf(
        "%zu single-bit flips over a %zu-byte user file of 300 records.\n"
        "  same size and time: told as changed on the disk %d, not loaded at all %d, kept aside by the reader %d, "
        "loaded whole and as saved %d, loaded whole and different without a word %d\n"
        "  new time: told as changed on the disk %d, not loaded at all %d, kept aside by the reader %d, loaded whole "
        "and as saved %d, loaded whole and different (a file written elsewhere, noted anew) %d\n",
        flips.size(), original.size(), same.alarm, same.refused, same.partialByReader, same.completeEqual,
        same.completeDifferentSilent, later.alarm, later.refused, later.partialByReader, later.completeEqual,
        later.completeDifferentSilent);
}

// The login of a file damaged on the disk: the user is told, sees what
// loads, the file as it was is kept aside, and the backups are left alone.
// Each later login says it again until the database is saved or the file
// replaced; neither adds a side copy of the same bytes.
TEST_F(UserDigest, ADamagedFileIsToldAtEveryLoginAndItsBackupsAreLeftAlone) {
    const std::string path = MakeUser("lena", 5);
    const plat::FileStamp stamp = StampOf(path);
    std::string damaged = qpmtest::ReadBytes(path);
    damaged[damaged.size() - 20] ^= 0x04;  // inside the last record's line
    WriteInPlace(path, damaged);
    SetTime(path, stamp);
    fs::create_directory(folder + "/Backup");
    qpmtest::WriteBytes(folder + "/Backup/lena_1.vdb.BACKUP", "good copy");
    modMain::ProgConfig(13) = "1";

    for (int login = 1; login <= 2; ++login) {
        SCOPED_TRACE("login " + std::to_string(login));
        view.told.clear();
        view.toldWhy.clear();
        ASSERT_FALSE(modMain::FullUserLoad("lena", coretest::Md5Hex("password1")).has_value());
        EXPECT_EQ(view.toldWhy, std::vector<KeptAside>{KeptAside::ChangedOnDisk});
        ASSERT_NE(modMain::PartialLoadCopy, "");
        EXPECT_EQ(qpmtest::ReadBytes(modMain::PartialLoadCopy), damaged);
        EXPECT_EQ(modMain::CurUsDB->GetTblRecNum(1), 5);  // what loads is there to see
        modMain::DoAutobackup(modMain::CurUsDB);
        modMain::DoAutobackup(modMain::CurUsDB);
        EXPECT_EQ(coretest::FilesIn(folder + "/Backup"), std::vector<std::string>{"lena_1.vdb.BACKUP"});
        EXPECT_EQ(qpmtest::ReadBytes(folder + "/Backup/lena_1.vdb.BACKUP"), "good copy");
        EXPECT_EQ(qpmtest::ReadBytes(path), damaged);
    }
    EXPECT_EQ(coretest::FilesIn(folder),
              (std::vector<std::string>{"Backup", "lena.vdb", fs::path(modMain::PartialLoadCopy).filename()}));
    // The pause is told once for each open database, with its reason.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("automatic backup is paused"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("changed on the disk"), std::string::npos) << boxes[0];

    // Saved, the file is the program's again: the next login is quiet.
    ASSERT_EQ(modMain::SaveCurUser(), 2);
    view.toldWhy.clear();
    ASSERT_FALSE(modMain::FullUserLoad("lena", coretest::Md5Hex("password1")).has_value());
    EXPECT_TRUE(view.toldWhy.empty());
    EXPECT_EQ(modMain::PartialLoadFile, "");
}

// Where the note goes with the files and where it cannot be written.
TEST_F(UserDigest, TheNoteTravelsWithTheFolderAndNeverFailsASave) {
    const std::string path = MakeUser("lena", 3);
    const std::string note = modMain::UserDigestPath(path);
    ASSERT_TRUE(fs::exists(note));
    EXPECT_EQ(note, path + ".digest");
    // No listing takes the note for a user.
    trace::VbArray<std::string> users(0, 0);
    modMain::FindUsers(folder, users);
    EXPECT_EQ(users.UBound(), 1);

    // A copy of the databases folder, as the copy to a removable drive makes
    // it (new times) and as a copy that keeps the times makes it: the copy
    // loads without a word, and damage to it is caught.
    for (const bool keepTimes : {false, true}) {
        SCOPED_TRACE(keepTimes ? "times kept" : "new times");
        const std::string copy = file(keepTimes ? "CopyKept/" : "CopyNew/");
        fs::create_directories(copy);
        modMain::CopyDir(folder + "/", copy);
        const std::string copied = copy + "lena.vdb";
        if (keepTimes) SetTime(copied, StampOf(path));
        ASSERT_EQ(Load(copied), 2);
        EXPECT_EQ(modMain::PartialLoadFile, "");
        std::string damaged = qpmtest::ReadBytes(copied);
        const plat::FileStamp stamp = StampOf(copied);
        damaged[damaged.size() / 2] ^= 0x10;
        WriteInPlace(copied, damaged);
        SetTime(copied, stamp);
        ASSERT_EQ(Load(copied), 2);
        EXPECT_EQ(modMain::PartialLoadReason, KeptAside::ChangedOnDisk);
        modMain::ForgetPartialLoad();
    }

    // A note that is no note is taken anew.
    qpmtest::WriteBytes(note, "QuellonPM user file digest 1\r\nsize x\r\n");
    ASSERT_EQ(Load(path), 2);
    EXPECT_EQ(modMain::PartialLoadFile, "");
    EXPECT_EQ(modMain::CheckUserFile(path, {StampOf(path), modMain::FileDigest(qpmtest::ReadBytes(path))}),
              modMain::UserFileCheck::AsLeft);

    // The note cannot be put in place (the save's own file is the first
    // rename, the note the second): the save still succeeds, and the note of
    // the file before it is gone, so the next load takes the digest anew and
    // says nothing.
    ASSERT_EQ(Load(path), 2);
    modMain::CurUsDB->Path(path);
    coretest::AddRow(*modMain::CurUsDB, {"4", "0", "2", "New", "", "", "", "1key", "0|0"});
    {
        plat::ScopedWriteFaults faults({-1, false, 2});
        EXPECT_EQ(modMain::SaveUsDB(modMain::CurUsDB, key), 2);
    }
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(coretest::FilesIn(folder), std::vector<std::string>{"lena.vdb"});
    ASSERT_EQ(Load(path), 2);
    EXPECT_EQ(modMain::PartialLoadFile, "");
    EXPECT_EQ(modMain::CurUsDB->GetTblRecNum(1), 4);
    EXPECT_TRUE(fs::exists(note));

    // A deleted user's note goes with its file.
    EXPECT_EQ(modMain::DeleteUser("lena", path), 1);
    EXPECT_FALSE(fs::exists(note));
}
