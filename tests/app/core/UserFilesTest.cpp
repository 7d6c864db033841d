// The file work behind the users: the side copies of a database that loaded
// only in part, and the scratch files through which deciphered text passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainUserFiles.h"
#include "app/core/modMainUsers.h"
#include "platform/FileIO.h"
#include "platform/SystemFolder.h"

namespace {

namespace fs = std::filesystem;
using coretest::FilesIn;

using coretest::Rc4;
std::string Md5(const std::string& text) { return coretest::Md5Hex(text); }

class UserFiles : public coretest::UserFolderTest {
protected:
    // Writes lena's file: a whole table, then a line the reader does not
    // know, so the load stops there with the result 0.
    std::string WritePartialUser(const std::string& strayLine) {
        std::string text = modMain::NewUserTemplate();
        text.replace(text.find("UserDataBase"), 12, "lena");
        text += strayLine + "\r\n";
        qpmtest::WriteBytes(Lena(), Rc4(text, modMain::GetTruePasw(Md5(kPassword)).str()));
        return qpmtest::ReadBytes(Lena());
    }
    std::string LogInPartly() {
        EXPECT_FALSE(modMain::FullUserLoad("lena", Md5(kPassword)).has_value());
        EXPECT_EQ(modMain::PartialLoadFile, Lena());
        return modMain::PartialLoadCopy;
    }
    std::vector<std::string> SideCopies() const {
        std::vector<std::string> copies;
        for (const std::string& name : FilesIn(folder))
            if (name.rfind("lena.vdb.intact-", 0) == 0) copies.push_back(name);
        return copies;
    }

    std::string Lena() const { return UserFile("lena"); }

    static constexpr const char* kPassword = "password1";
};

TEST_F(UserFiles, ADamagedFileLoadedAgainAndAgainKeepsOneSideCopyPerDistinctContent) {
    const std::string first = WritePartialUser("stray line");
    const std::string firstCopy = LogInPartly();
    ASSERT_NE(firstCopy, "");
    for (int again = 0; again < 3; ++again) EXPECT_EQ(LogInPartly(), firstCopy);
    EXPECT_EQ(SideCopies().size(), 1u);

    // Other damaged bytes are another original: kept too, the first stays.
    const std::string second = WritePartialUser("another stray line");
    const std::string secondCopy = LogInPartly();
    EXPECT_NE(secondCopy, firstCopy);
    EXPECT_EQ(qpmtest::ReadBytes(secondCopy), second);
    EXPECT_EQ(qpmtest::ReadBytes(firstCopy), first);

    // Back to the first bytes: its copy serves again.
    WritePartialUser("stray line");
    EXPECT_EQ(LogInPartly(), firstCopy);
    EXPECT_EQ(SideCopies().size(), 2u);

    // A copy of the same size whose bytes differ is no copy of the file.
    qpmtest::WriteBytes(firstCopy, std::string(first.size(), 'x'));
    const std::string thirdCopy = LogInPartly();
    EXPECT_NE(thirdCopy, firstCopy);
    EXPECT_EQ(qpmtest::ReadBytes(thirdCopy), first);
    EXPECT_EQ(SideCopies().size(), 3u);
}

// A file that reads in part at every login, in other bytes each time (each
// login saved a change): the first copy, the file as first found, and the
// newest stay; the copies do not grow with the logins.
TEST_F(UserFiles, SideCopiesOfAFileThatKeepsChangingStayFew) {
    std::vector<std::string> contents, copies;
    for (int login = 1; login <= 6; ++login) {
        contents.push_back(WritePartialUser("stray line " + std::to_string(login)));
        copies.push_back(LogInPartly());
        ASSERT_NE(copies.back(), "");
    }
    const std::vector<std::string> expected = {fs::path(copies[0]).filename(), fs::path(copies[4]).filename(),
                                               fs::path(copies[5]).filename()};
    std::vector<std::string> left = SideCopies();
    std::sort(left.begin(), left.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(left, sortedExpected);
    EXPECT_EQ(qpmtest::ReadBytes(copies[0]), contents[0]);
    EXPECT_EQ(qpmtest::ReadBytes(copies[5]), contents[5]);
}

// A user whose root was renamed and whose file was then renamed outside the
// program, to another name or to one differing in letter case only: the
// stored name matches neither, and the file is a legitimate one. It logs in
// without being kept aside, however often it is logged in and saved.
TEST_F(UserFiles, ARenamedFileWithARenamedRootLogsInAsAWholeDatabase) {
    ASSERT_EQ(modMain::AddUser(UserFile("hans"), "hans", trace::Secret(kPassword)), modMain::kUserCreated);
    ASSERT_FALSE(modMain::FullUserLoad("hans", Md5(kPassword)).has_value());
    modMain::CurUsDB->Tag("My passwords");
    ASSERT_EQ(modMain::SaveCurUser(), 2);
    modMain::UnloadUser();
    int id = 0;
    for (const std::string& renamed : {std::string("henry"), std::string("Hans")}) {
        SCOPED_TRACE(renamed);
        fs::rename(UserFile("hans"), UserFile(renamed));
        for (int login = 1; login <= 3; ++login) {
            ASSERT_FALSE(modMain::FullUserLoad(renamed, Md5(kPassword)).has_value());
            EXPECT_EQ(modMain::PartialLoadFile, "");
            EXPECT_EQ(modMain::CurUsDB->Name(), "hans");
            coretest::AddRow(*modMain::CurUsDB, {std::to_string(++id), "0", "2", "Site", "", "", "", "1key", "0|0"});
            // Saved under the stored name, as a file renamed outside the
            // program is; the next login reads the renamed file again.
            EXPECT_EQ(modMain::SaveCurUser(), 2);
            fs::rename(UserFile("hans"), UserFile(renamed));
        }
        modMain::UnloadUser();
        fs::rename(UserFile(renamed), UserFile("hans"));
    }
    for (const std::string& name : FilesIn(folder)) EXPECT_EQ(name.find(".intact-"), std::string::npos) << name;
    EXPECT_EQ(LogText().find("not as this program writes it"), std::string::npos);
}

TEST_F(UserFiles, TheScratchFileIsAMemoryFileTheLibraryReadsAndWritesByName) {
    std::string text = modMain::NewUserTemplate();
    {
        modMain::ScratchFile scratch;
        EXPECT_EQ(scratch.Path().rfind("/proc/self/fd/", 0), 0u);
        plat::ReplaceFile(scratch.Path(), text);
        EXPECT_EQ(qpmtest::ReadBytes(scratch.Path()), text);
        std::shared_ptr<clsDatabase> db;
        EXPECT_EQ(modMain::MDFM->LoadDB(scratch.Path(), db, ""), 1);
        EXPECT_EQ(db->FindTable("DataTable"), 1);

        // Filled from a file under a key, it holds the file deciphered.
        const std::string key = modMain::GetTruePasw(Md5(kPassword)).str();
        qpmtest::WriteBytes(Lena(), Rc4(text, key));
        EXPECT_TRUE(scratch.FillCiphered(Lena(), key));
        EXPECT_EQ(qpmtest::ReadBytes(scratch.Path()), text);
        EXPECT_FALSE(scratch.FillCiphered(folder, key));
        EXPECT_EQ(qpmtest::ReadBytes(scratch.Path()), "");
        modMain::MDFM->DeleteDBFromCol(scratch.Path());
    }
    EXPECT_EQ(FilesIn(plat::PrivateFolder()), std::vector<std::string>{});
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"lena.vdb"});
}

}  // namespace
