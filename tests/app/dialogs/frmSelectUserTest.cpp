// The select user dialog against a real databases folder: the list, logging
// a user in through the password dialog, adding and deleting users, and
// changing the folder.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "UserDialogTestSupport.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainUsers.h"
#include "app/dialogs/frmAddUser.h"
#include "app/dialogs/frmPassword.h"
#include "app/dialogs/frmSelectUser.h"
#include "platform/qt/Choosers.h"
#include "platform/qt/Desktop.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::UserDialogTest;
using Names = std::vector<std::string>;

class SelectUserDialog : public UserDialogTest {
protected:
    // Seeds three users out of alphabetical order plus two entries that are not users: a .BACKUP
    // file and a directory named like a user file. The folder therefore starts with five entries
    // (three .vdb files, the backup and the directory), which later tests count.
    void SetUp() override {
        UserDialogTest::SetUp();
        MakeUser("carol", "carolpass");
        MakeUser("alice", "alicepass");
        MakeUser("bob", "bobspass");
        // Neither of these is a user.
        qpmtest::WriteBytes(dbFolder + "alice_1.vdb.BACKUP", "backup");
        fs::create_directories(dbFolder + "folder.vdb");
    }

    // Runs the dialog modally and calls the script once it is shown. Every script closes the
    // dialog itself, through Back, Esc or an unload.
    void Select(const std::function<void(frmSelectUser&)>& script) {
        frmSelectUser dialog;
        RunModal(dialog, [&] { script(dialog); });
    }

    // Sorted so that comparisons do not depend on the order in which the dialog fills the list.
    static Names Listed(const frmSelectUser& d) {
        Names names;
        for (int i = 0; i < d.lstUsers->count(); ++i) names.push_back(d.lstUsers->item(i)->text().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void Pick(frmSelectUser& d, const QString& name) {
        const auto found = d.lstUsers->findItems(name, Qt::MatchExactly);
        // A failed ASSERT here leaves only this helper, not the calling test, so the script goes
        // on without a selection.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        d.lstUsers->setCurrentItem(found.front());
    }
    // A name in the list that the folder did not give.
    static void Inject(frmSelectUser& d, const std::string& name) {
        // The constructor parents the item to lstUsers, so the list owns it. The name is stored
        // both as text and under Qt::UserRole, the same way folder-listed entries are checked
        // elsewhere.
        auto* item = new QListWidgetItem(QString::fromStdString(name), d.lstUsers);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        d.lstUsers->setCurrentItem(item);
    }

    // Answers the password dialog that opens next.
    static void EnterPassword(const std::string& user, const std::string& password) {
        // Registered before the click that opens the password dialog, because that click blocks in
        // the dialog's modal loop. The lambda copies user and password because it runs after
        // EnterPassword has returned.
        OnNextDialog<frmPassword>([user, password](frmPassword& p) {
            EXPECT_EQ(p.lblUserName->text().toStdString(), user);
            EXPECT_EQ(p.parentWidget(), nullptr) << "a dialog opened by a dialog has no owner";
            Type(p.txtPassword, QString::fromStdString(password));
            p.cmdOk->click();
        });
    }
    // Fails, and cancels it, when a password dialog opens on top of `d`.
    static void NoPasswordAsked(frmSelectUser& d) {
        // A zero timer fires on the next spin of the event loop, which is inside any modal loop
        // the following click opens. Cancelling the password dialog lets that click return instead
        // of hanging. If no password dialog opens, the loop finds none and does nothing.
        QTimer::singleShot(0, &d, [] {
            for (VbDialog* open : VbDialog::OpenDialogs()) {
                if (auto* p = dynamic_cast<frmPassword*>(open)) {
                    ADD_FAILURE() << "the password was asked";
                    p->cmdCancel->click();
                }
            }
        });
    }
};

TEST_F(SelectUserDialog, ListsTheUsersOfTheDatabasesFolderWithTheLanguagesTexts) {
    // Before RunModal the title and Back caption are the built-in texts. They become the language
    // texts only once the dialog is shown, so the texts are applied at show time, not at
    // construction.
    SetOption(6, "True");
    frmSelectUser dialog;
    EXPECT_EQ(dialog.windowTitle(), "Select User");
    EXPECT_EQ(dialog.cmdExit->text(), "Back");
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), "T110");
        ExpectCaptions(dialog, {{"cmdChooseUser", "T94"},
                                {"cmdAddUser", "T95"},
                                {"cmdDelUser", "T96"},
                                {"cmdChangePath", "T97"},
                                {"cmdExit", "T98"}});
        EXPECT_EQ(Listed(dialog), (Names{"alice", "bob", "carol"}));
        EXPECT_TRUE(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        dialog.cmdExit->click();
    });
    // Listing users and closing raise no message box at all.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SelectUserDialog, ChooseAndDeleteWithNothingSelectedSayPleaseSelect) {
    Select([&](frmSelectUser& d) {
        // Ctrl and a click take the selection away.
        d.lstUsers->clearSelection();
        NoPasswordAsked(d);
        d.cmdChooseUser->click();
        d.cmdDelUser->click();
        EXPECT_TRUE(d.IsLoaded());
        d.cmdExit->click();
    });
    // Each button gives its own T140 box, so two clicks give two prompts. No password is asked, no
    // file goes, and nobody is logged in.
    EXPECT_EQ(Prompts(), (Names{"T140", "T140"}));
    for (const auto& box : boxes) EXPECT_EQ(box.style, qtplat::vbInformation);
    // Five: the three user files, the backup and the directory from SetUp.
    EXPECT_EQ(coretest::FilesIn(dbFolder).size(), 5u);
    EXPECT_TRUE(modMain::CurUser.empty());
}

// A name is selected from the start, so the keyboard alone can choose:
// Tab to "Select this user" and Space. The logged-in user's name where the
// list has it, else the first.
TEST_F(SelectUserDialog, OpensWithTheLoggedInUserOrTheFirstNameSelected) {
    struct Case {
        std::string loggedIn;
        std::optional<std::string> selected;  // nothing: the first name
    };
    // The three cases are: nobody logged in, so the first name is selected; a listed user, who is
    // selected; and a logged-in name the list lacks, which falls back to the first name.
    const Case cases[] = {{"", std::nullopt}, {"bob", "bob"}, {"someone gone", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loggedIn);
        modMain::state.CurUser = c.loggedIn;
        boxes.clear();
        Select([&](frmSelectUser& d) {
            ASSERT_GT(d.lstUsers->count(), 0);
            const std::string expected = c.selected ? *c.selected : d.lstUsers->item(0)->text().toStdString();
            const QList<QListWidgetItem*> selected = d.lstUsers->selectedItems();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected.front()->text().toStdString(), expected);
            EXPECT_EQ(d.lstUsers->currentItem(), selected.front()) << "the focus frame is on the selected name";

            d.lstUsers->setFocus();
            QTest::keyClick(d.lstUsers, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), d.cmdChooseUser);
            // Only the "bob" case reaches this branch. For the empty login the expected name is
            // the first in the list, not "", so the password dialog path runs.
            if (expected == c.loggedIn) {
                QTest::keyClick(d.cmdChooseUser, Qt::Key_Space);
                EXPECT_EQ(Prompts(), Names{"T12"});
            } else {
                OnNextDialog<frmPassword>([expected](frmPassword& p) {
                    EXPECT_EQ(p.lblUserName->text().toStdString(), expected);
                    p.cmdCancel->click();
                });
                QTest::keyClick(d.cmdChooseUser, Qt::Key_Space);
                // The streamed message is evaluated only when the check fails, so front() is
                // reached only on a non-empty list.
                EXPECT_TRUE(Prompts().empty()) << Prompts().front();
            }
            d.cmdExit->click();
        });
    }
}

TEST_F(SelectUserDialog, ChoosingAUserAsksThePasswordLogsInAndStaysOpen) {
    Select([&](frmSelectUser& d) {
        Pick(d, "bob");
        EnterPassword("bob", "bobspass");
        d.cmdChooseUser->click();
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_EQ(modMain::CurUser, "bob");
        // The session password is held as the MD5 of the typed password, and the entered hash is
        // cleared after the login.
        EXPECT_EQ(modMain::CurUsPasw.str(), Md5("bobspass"));
        EXPECT_TRUE(modMain::FrmPaswEnetered.empty()) << "the hash is not left behind";

        // The logged-in user again: no password is asked.
        NoPasswordAsked(d);
        d.cmdChooseUser->click();
        // Without this spin, the pending guard could fire inside carol's password dialog below and
        // report a failure.
        QTest::qWait(0);  // the guard is done before the next dialog opens
        EXPECT_EQ(Prompts(), Names{"T12"});
        EXPECT_EQ(boxes.back().style, qtplat::vbInformation);

        // A double click chooses too; Cancel in the password dialog changes
        // nothing.
        OnNextDialog<frmPassword>([](frmPassword& p) {
            EXPECT_EQ(p.lblUserName->text(), "carol");
            p.cmdCancel->click();
        });
        const auto carol = d.lstUsers->findItems("carol", Qt::MatchExactly).front();
        // The first click of a double click selects the item.
        d.lstUsers->setCurrentItem(carol);
        // The signal is emitted directly instead of synthesizing mouse events, so only the
        // dialog's slot is exercised.
        emit d.lstUsers->itemDoubleClicked(carol);
        EXPECT_EQ(modMain::CurUser, "bob");
        EXPECT_EQ(Prompts(), Names{"T12"});
        EXPECT_EQ(Listed(d), (Names{"alice", "bob", "carol"}));
        d.cmdExit->click();
    });
}

// A switch through the password dialog derives the next user's key once,
// in the dialog's check; the previous user's save takes its held key.
TEST_F(SelectUserDialog, ASwitchThroughThePasswordDialogDerivesOneKey) {
    LogIn("alice", "alicepass");
    // The tag marks alice's database as changed, so the switch must save it. Reading the tag after
    // logging in again shows whether that save happened.
    modMain::CurUsDB->Tag("Changed, saved at the switch");
    Select([&](frmSelectUser& d) {
        Pick(d, "bob");
        EnterPassword("bob", "bobspass");
        const std::uint64_t before = modMain::KeyDerivations();
        d.cmdChooseUser->click();
        EXPECT_EQ(modMain::CurUser, "bob");
        // The before/after difference isolates the click. Exactly one derivation, bob's in the
        // password check, proves that alice's save reused her held key.
        EXPECT_EQ(modMain::KeyDerivations() - before, 1u);
        d.cmdExit->click();
    });
    // After the switch, no checked key is left in the shared state.
    EXPECT_TRUE(modMain::state.CheckedKey.empty());
    LogIn("alice", "alicepass");
    EXPECT_EQ(modMain::CurUsDB->Tag(), "Changed, saved at the switch");
}

TEST_F(SelectUserDialog, ARightPasswordForAFileThatCannotBeLoadedIsToldAndTheFileKept) {
    // The file's start still deciphers under the right key; the rest is gone.
    const std::string path = modMain::UserFilePath("carol");
    // The file is cut to its first 20 bytes, so the password check can pass while the load fails.
    const std::string cut = qpmtest::ReadBytes(path).substr(0, 20);
    qpmtest::WriteBytes(path, cut);
    LogIn("alice", "alicepass");
    Select([&](frmSelectUser& d) {
        Pick(d, "carol");
        EnterPassword("carol", "carolpass");
        d.cmdChooseUser->click();
        EXPECT_TRUE(d.IsLoaded());
        d.cmdExit->click();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].prompt.find("could not be loaded"), std::string::npos) << boxes[0].prompt;
    EXPECT_EQ(boxes[0].style, qtplat::vbCritical);
    // The cut file stays byte for byte, and the login stays with alice.
    EXPECT_EQ(qpmtest::ReadBytes(path), cut);
    EXPECT_NE(modMain::CurUser, "carol");
}

TEST_F(SelectUserDialog, DeleteAsksFirstAndRemovesThatUsersFileOnly) {
    LogIn("alice", "alicepass");
    // Answers are consumed in order: No for the first delete question, Yes for the second.
    Answer({qtplat::vbNo, qtplat::vbYes});
    Select([&](frmSelectUser& d) {
        Pick(d, "bob");
        d.cmdDelUser->click();
        EXPECT_TRUE(fs::exists(dbFolder + "bob.vdb"));
        EXPECT_EQ(Listed(d), (Names{"alice", "bob", "carol"}));
        d.cmdDelUser->click();
        EXPECT_EQ(Listed(d), (Names{"alice", "carol"}));
        EXPECT_TRUE(d.IsLoaded());
        d.cmdExit->click();
    });
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.prompt, "T4 \"bob\"");
        EXPECT_EQ(box.title, "T5");
        EXPECT_EQ(box.style, qtplat::vbYesNo | qtplat::vbQuestion);
    }
    // The backup and the directory survive; only bob's .vdb went.
    EXPECT_EQ(coretest::FilesIn(dbFolder), (Names{"alice.vdb", "alice_1.vdb.BACKUP", "carol.vdb", "folder.vdb"}));
    EXPECT_EQ(modMain::CurUser, "alice");
}

TEST_F(SelectUserDialog, DeletingTheLoggedInUsersFileLogsThatUserOutSoNoSaveBringsItBack) {
    LogIn("alice", "alicepass");
    AddRecord("Unsaved");
    Answer({qtplat::vbYes});
    Select([&](frmSelectUser& d) {
        Pick(d, "alice");
        d.cmdDelUser->click();
        EXPECT_EQ(Listed(d), (Names{"bob", "carol"}));
        d.cmdExit->click();
    });
    EXPECT_TRUE(modMain::CurUser.empty());
    EXPECT_TRUE(modMain::CurUsPasw.empty());
    // With alice logged out, a save attempted with her key neither returns 2 nor recreates
    // alice.vdb.
    EXPECT_NE(modMain::SaveUsDB(modMain::CurUsDB, modMain::GetTruePasw(trace::Secret(Md5("alicepass")))), 2);
    EXPECT_FALSE(fs::exists(dbFolder + "alice.vdb"));
}

TEST_F(SelectUserDialog, ADeleteTouchesNothingButAUsersOwnFile) {
    qpmtest::WriteBytes(file("outside.vdb"), "not in the databases folder");
    const Names before = coretest::FilesIn(dbFolder);
    // One Yes for each of the three injected names.
    Answer({qtplat::vbYes, qtplat::vbYes, qtplat::vbYes});
    Select([&](frmSelectUser& d) {
        // A name that would reach out of the folder.
        Inject(d, "../outside");
        d.cmdDelUser->click();
        // A folder of a user's file name.
        Inject(d, "folder");
        d.cmdDelUser->click();
        // A file that went meanwhile: nothing to delete, the list is read again.
        Inject(d, "ghost");
        d.cmdDelUser->click();
        EXPECT_EQ(Listed(d), (Names{"alice", "bob", "carol"}));
        EXPECT_TRUE(d.IsLoaded());
        d.cmdExit->click();
    });
    // Box 1 and box 3 are the outcome notes for "../outside" and "folder". Box 4 is ghost's
    // question, which brings no second box. After ghost, the list is read again from the folder,
    // so every injected name disappears.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_NE(boxes[1].prompt.find("nothing has been deleted"), std::string::npos) << boxes[1].prompt;
    EXPECT_NE(boxes[3].prompt.find("could not be deleted"), std::string::npos) << boxes[3].prompt;
    EXPECT_EQ(boxes[4].prompt, "T4 \"ghost\"");
    EXPECT_TRUE(fs::exists(file("outside.vdb")));
    EXPECT_TRUE(fs::is_directory(dbFolder + "folder.vdb"));
    EXPECT_EQ(coretest::FilesIn(dbFolder), before);
}

TEST_F(SelectUserDialog, TheLockDuringTheDeleteQuestionDeletesNothing) {
    // The callback unloads every open dialog while the question is up. Even with Yes returned,
    // bob.vdb stays and the select dialog ends unloaded.
    Answer({qtplat::vbYes}, [] { VbDialog::UnloadAllOpen(); });
    Select([&](frmSelectUser& d) {
        Pick(d, "bob");
        d.cmdDelUser->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    EXPECT_TRUE(fs::exists(dbFolder + "bob.vdb"));
}

TEST_F(SelectUserDialog, ChangingTheFolderAsksFirstAndListsTheNewFoldersUsers) {
    const std::string other = file("Other");
    fs::create_directories(other);
    qpmtest::WriteBytes(other + "/zoe.vdb", "zoe's file");
    // The first call of the chooser yields the other folder; the second simulates a cancelled
    // pick.
    std::vector<std::optional<std::string>> picks = {other, std::nullopt};
    int picked = 0;
    QWidget* pickerOwner = nullptr;
    qtplat::SetFolderChooserForTests([&](const qtplat::FolderRequest& request) {
        pickerOwner = request.owner;
        return picks.at(picked++);
    });
    // No on the first click means the chooser is never called, so picked stays 0. The two Yes
    // answers lead to the folder pick and then the cancel, which leaves picked at 2 and gives
    // three T19 prompts.
    Answer({qtplat::vbNo, qtplat::vbYes, qtplat::vbYes});
    Select([&](frmSelectUser& d) {
        d.cmdChangePath->click();
        EXPECT_EQ(picked, 0);
        d.cmdChangePath->click();
        EXPECT_EQ(Listed(d), Names{"zoe"});
        EXPECT_EQ(pickerOwner, &d) << "the picker is never hidden behind the dialog";
        // A cancelled pick keeps the folder and the list.
        d.cmdChangePath->click();
        EXPECT_EQ(Listed(d), Names{"zoe"});
        d.cmdExit->click();
    });
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(Prompts(), (Names{"T19", "T19", "T19"}));
    EXPECT_EQ(boxes[0].style, qtplat::vbYesNo | qtplat::vbInformation);
    // The stored setting is the picked folder with a trailing slash added.
    EXPECT_EQ(modMain::ProgConfig(5), other + "/");
}

TEST_F(SelectUserDialog, AddingAUserFromHereReadsTheListAgainWhateverTheAddDialogDid) {
    Select([&](frmSelectUser& d) {
        OnNextDialog<frmAddUser>([](frmAddUser& a) {
            EXPECT_EQ(a.parentWidget(), nullptr) << "a dialog opened by a dialog has no owner";
            Type(a.txtNewUsName, "dave");
            Type(a.txtPasw, "davepass");
            Type(a.txtConfirm, "davepass");
            // With load-after-add unchecked, dave is added but not logged in, which is why CurUser
            // is still empty at the end.
            a.chkLoadAfterAdd->setChecked(false);
            a.cmdAddUser->click();
        });
        d.cmdAddUser->click();
        EXPECT_EQ(Listed(d), (Names{"alice", "bob", "carol", "dave"}));

        OnNextDialog<frmAddUser>([this](frmAddUser& a) {
            // The user file is created behind the dialog's back and then Cancel is clicked. erin
            // still shows up, so the list is read again after the add dialog whatever its outcome.
            MakeUser("erin", "erinpass");
            a.cmdCancel->click();
        });
        d.cmdAddUser->click();
        EXPECT_EQ(Listed(d), (Names{"alice", "bob", "carol", "dave", "erin"}));
        EXPECT_TRUE(d.IsLoaded());
        d.cmdExit->click();
    });
    EXPECT_EQ(Prompts(), Names{"T147"});
    EXPECT_TRUE(modMain::CurUser.empty());
}

TEST_F(SelectUserDialog, BackAndEscClose) {
    // Both ways out, Back and Esc, are checked on fresh dialogs. Neither raises a box nor logs the
    // selected user in.
    for (bool esc : {false, true}) {
        Select([&](frmSelectUser& d) {
            Pick(d, "bob");
            if (esc)
                QTest::keyClick(d.lstUsers, Qt::Key_Escape);
            else
                d.cmdExit->click();
            EXPECT_FALSE(d.IsLoaded());
        });
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(modMain::CurUser.empty());
}

}  // namespace
