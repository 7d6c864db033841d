// The password dialog against real user files made by the core, with the
// built library registered as the program finds it.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "DialogTestSupport.h"
#include "VEDataBase/_clsMD5HASH.h"
#include "app/core/modMain.h"
#include "app/core/modMainUsers.h"
#include "app/dialogs/frmPassword.h"
#include "platform/CodePage.h"
#include "platform/com/Creation.h"
#include "platform/qt/Desktop.h"

namespace {

using dialogtest::DialogTest;

// Tests the password dialog end to end. The fixture creates a real user file for alice with kRight
// through modMain::AddUser, shows frmPassword modally, and drives it from a script with key events
// or clicks. It then checks what the dialog leaves in modMain: FrmPaswResult, the hex MD5 hash in
// FrmPaswEnetered and the FrmPaswShown flag. Message boxes the dialog raises are kept in the
// fixture's boxes list and read back in order through Prompts(). Ask, Type and PressEnter are used
// inside the script, while the dialog's modal loop is running; kRight is alice's password
// throughout.
constexpr const char* kRight = "rightpass1";

// Hashes through the same library MD5 object the program creates by its registered name, so the
// result is the hex digest a correct login should hand back; one test checks it is 32 characters
// long.
std::string Md5Hex(const std::string& ansi) {
    return com::CreateObject<vedb::_clsMD5HASH>("VEDataBase.clsMD5HASH")->DigestStrToHexStr(ansi);
}

// Fixture whose set-up adds alice after the base set-up, so every test starts with one valid user
// file to check passwords against.
class PasswordDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        MakeUser("alice", kRight);
    }

    void MakeUser(const std::string& name, const std::string& password) {
        // ASSERT inside a void helper returns only from the helper, so a failed AddUser fails the
        // test but the caller keeps running; the password is passed wrapped in trace::Secret.
        ASSERT_EQ(modMain::AddUser(modMain::UserFilePath(name), name, trace::Secret(password)), modMain::kUserCreated);
    }

    // Shows the dialog for `user` and runs the script on it.
    void Ask(const std::string& user, const std::function<void(frmPassword&)>& script) {
        // The user name goes on the label before showing, because the dialog takes its user from
        // lblUserName: the hint, the file looked up and frmPassword::Ask all follow that label.
        frmPassword dialog;
        dialog.lblUserName->setText(QString::fromStdString(user));
        // The dialog is a local, so everything the script checks must happen before RunModal
        // returns.
        RunModal(dialog, [&] { script(dialog); });
    }

    // Types into the password box; text beyond ASCII, which the test's key
    // events cannot carry, is put in as an input method would.
    static void Type(frmPassword& d, const QString& text) {
        // Clearing first makes each call replace the text rather than append to it, so Type(d, "")
        // leaves the box empty.
        d.txtPassword->clear();
        d.txtPassword->setFocus();
        // A character counts as ASCII when its UTF-16 unit is below 0x80; a single non-ASCII
        // character sends the whole string through insert.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            QTest::keyClicks(d.txtPassword, text);
        else
            d.txtPassword->insert(text);
    }
    // Return is sent to the text box itself, not to a button, so this exercises the dialog's
    // default action from the password field.
    static void PressEnter(frmPassword& d) { QTest::keyClick(d.txtPassword, Qt::Key_Return); }
};

// Checks two stages: before showing, the design-time texts; once shown, every named control
// carries its language-file text, and FrmPaswShown is set while the dialog is up and cleared after
// it closes.
TEST_F(PasswordDialog, ControlsCarryTheirNamesAndTheirTextsFromTheLanguageFile) {
    frmPassword dialog;
    // The design texts stand until the load step sets the language's.
    EXPECT_EQ(dialog.windowTitle(), "Enter password");
    EXPECT_EQ(dialog.cmdOk->text(), "Ok");
    EXPECT_EQ(dialog.lblUserName->text(), "-----");
    dialog.lblUserName->setText("alice");
    RunModal(dialog, [&] {
        // Controls are found by object name rather than through the member pointers, so a changed
        // object name fails here; lblUserName keeps the name set before showing.
        const std::pair<const char*, QString> captions[] = {
            {"lblEnterPas", "T88"}, {"lblUserName", "alice"},      {"lblPaswCap", "T15"},
            {"lblCaution", "T64"},  {"lblSamplePassword", "T149"},
        };
        for (const auto& [name, text] : captions) {
            auto* label = dialog.findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->text(), text) << name;
        }
        EXPECT_EQ(dialog.findChild<QPushButton*>("cmdOk")->text(), "T25");
        EXPECT_EQ(dialog.findChild<QPushButton*>("cmdCancel")->text(), "T24");
        auto* box = dialog.findChild<QLineEdit*>("txtPassword");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.windowTitle(), "T108");
        EXPECT_TRUE(modMain::FrmPaswShown);
        dialog.cmdCancel->click();
    });
    // Checked after RunModal returns: closing with Cancel clears the shown flag.
    EXPECT_FALSE(modMain::FrmPaswShown);
}

TEST_F(PasswordDialog, AMissingTextShowsTheFailureTextAndTheDialogStillWorks) {
    // Only texts 24, 25 and 88 are loaded, with 100 as the first argument. Texts outside them come
    // out either as the failure text or, for lblPaswCap, empty. Ok keeps its text and the right
    // password still gives result 1, so a missing text never blocks the login.
    LoadTexts(100, {24, 25, 88});
    Ask("alice", [&](frmPassword& d) {
        EXPECT_EQ(d.windowTitle(), "#Error in language module#");
        EXPECT_EQ(d.lblSamplePassword->text(), "#Error in language module#");
        EXPECT_EQ(d.lblPaswCap->text(), "");  // within the table, not in the file
        EXPECT_EQ(d.cmdOk->text(), "T25");
        Type(d, kRight);
        d.cmdOk->click();
    });
    EXPECT_EQ(modMain::FrmPaswResult, 1);
}

// The hint shows for the demo user only; for anyone else its row closes up,
// so the buttons follow the caution as closely as they follow the hint.
TEST_F(PasswordDialog, TheDemoHintShowsForTheDemoUserOnly) {
    // Only the exact name SampleUser shows the hint; the lower-case variant checks that the match
    // is case-sensitive.
    const std::pair<const char*, bool> cases[] = {{"SampleUser", true}, {"sampleuser", false}, {"alice", false}};
    // Both stay -1 until the SampleUser case, which runs first and records them; the later cases
    // compare against those values, so the order of the cases matters.
    int gapAfterHint = -1;
    int heightWithHint = -1;
    for (const auto& [user, visible] : cases) {
        SCOPED_TRACE(user);
        Ask(user, [&](frmPassword& d) {
            EXPECT_EQ(d.lblSamplePassword->isVisible(), visible);
            // The gap is measured from whichever widget sits last above the buttons: the hint when
            // it shows, otherwise the caution label.
            const QWidget* above = visible ? d.lblSamplePassword : d.lblCaution;
            // QRect::bottom() is top + height - 1, so this is the empty space plus one; the same
            // formula on both sides keeps the comparison exact.
            const int gap = d.cmdOk->geometry().top() - above->geometry().bottom();
            if (visible) {
                gapAfterHint = gap;
                heightWithHint = d.height();
            } else {
                EXPECT_EQ(gap, gapAfterHint);
                EXPECT_LT(d.height(), heightWithHint);
            }
            d.cmdCancel->click();
        });
    }
}

// Showing or hiding the hint is a procedure of the dialog with its frame.
TEST_F(PasswordDialog, TheDemoHintStepOpensItsTraceFrame) {
    // Event filter that records the trace-frame stack each time the hint label is shown or hidden
    // within its parent; returning false passes every event on unchanged.
    struct Watch : QObject {
        std::vector<std::vector<std::string>> stacks;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::HideToParent || e->type() == QEvent::ShowToParent)
                stacks.push_back(coretest::StackNames());
            return false;
        }
    } watch;
    frmPassword dialog;
    dialog.lblUserName->setText("alice");
    // alice is not the demo user, so showing the dialog hides the hint and produces at least one
    // HideToParent event.
    dialog.lblSamplePassword->installEventFilter(&watch);
    RunModal(dialog, [&] { dialog.cmdCancel->click(); });
    // At least one show or hide must be seen, and every recorded stack must end with ShowDemoHint.
    ASSERT_FALSE(watch.stacks.empty());
    for (const auto& stack : watch.stacks) {
        ASSERT_FALSE(stack.empty());
        EXPECT_EQ(stack.back(), "frmPassword.ShowDemoHint");
    }
}

// One session: a wrong password by Enter, again by Enter, an empty one by Ok, then the right one.
// Each wrong try shows one critical box, leaves result 2 and no hash, and keeps the typed text;
// only the right password closes the dialog.
TEST_F(PasswordDialog, AWrongPasswordKeepsTheDialogOpenAndARightOneHandsBackItsHash) {
    Ask("alice", [&](frmPassword& d) {
        Type(d, "wrongpass");
        EXPECT_TRUE(modMain::FrmPaswEnetered.empty()) << "typing stores nothing";
        PressEnter(d);
        EXPECT_TRUE(d.IsLoaded());
        // Prompts() holds the prompts of every box shown so far, so the list grows by one with
        // each wrong try.
        EXPECT_EQ(Prompts(), std::vector<std::string>{"T9"});
        EXPECT_EQ(boxes.back().style, qtplat::vbCritical);
        EXPECT_EQ(modMain::FrmPaswResult, 2);
        EXPECT_TRUE(modMain::FrmPaswEnetered.empty());
        EXPECT_EQ(d.txtPassword->text(), "wrongpass");

        // Enter again tests the same text again; an empty password is tested
        // like any other.
        PressEnter(d);
        Type(d, "");
        d.cmdOk->click();
        // Three boxes: the two Enter presses on wrongpass and the Ok on the empty text.
        EXPECT_EQ(Prompts(), (std::vector<std::string>{"T9", "T9", "T9"}));
        EXPECT_TRUE(d.IsLoaded());

        Type(d, kRight);
        d.cmdOk->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    EXPECT_EQ(modMain::FrmPaswResult, 1);
    // The hash handed back is the MD5 hex of the password, and TestUsPasw accepts it for alice's
    // file with result 1, so callers can pass it on directly.
    const std::string hash = Md5Hex(kRight);
    EXPECT_EQ(hash.size(), 32u);
    EXPECT_EQ(modMain::FrmPaswEnetered.str(), hash);
    EXPECT_EQ(modMain::TestUsPasw(modMain::UserFilePath("alice"), modMain::FrmPaswEnetered), 1);
    EXPECT_FALSE(modMain::FrmPaswShown);
    // Only the three wrong tries raised boxes; the right password closes the dialog without a
    // message.
    EXPECT_EQ(boxes.size(), 3u);
}

// Crosses four ways of closing with and without a wrong try first. Each must leave result 3, no
// hash and the flag cleared, even when the right password sits typed in the box but is never
// confirmed.
TEST_F(PasswordDialog, EveryCloseButARightPasswordLeavesCancelAndNoHash) {
    enum How { CancelButton, CloseBox, ProgramUnload, Lock };
    for (How how : {CancelButton, CloseBox, ProgramUnload, Lock}) {
        for (bool wrongFirst : {false, true}) {
            // std::to_string prints the enum's number, 0 to 3, in the trace.
            SCOPED_TRACE(std::to_string(how) + (wrongFirst ? " after a wrong password" : ""));
            // What an earlier showing left behind is no answer of this one.
            modMain::FrmPaswResult = 1;
            modMain::FrmPaswEnetered = trace::Secret(Md5Hex(kRight));
            Ask("alice", [&](frmPassword& d) {
                EXPECT_EQ(modMain::FrmPaswResult, 3);
                EXPECT_TRUE(modMain::FrmPaswEnetered.empty());
                EXPECT_TRUE(modMain::FrmPaswShown);
                if (wrongFirst) {
                    Type(d, "wrongpass");
                    PressEnter(d);
                    EXPECT_EQ(modMain::FrmPaswResult, 2);
                } else {
                    // Typed but not confirmed: no way of closing may treat this text as an answer.
                    Type(d, kRight);
                }
                switch (how) {
                    case CancelButton:
                        d.cmdCancel->click();
                        break;
                    case CloseBox:
                        // close() takes the close-box path, Unload is the program's own unload,
                        // and UnloadAllOpen unloads every open dialog, as the inactivity lock
                        // does.
                        d.close();
                        break;
                    case ProgramUnload:
                        d.Unload();
                        break;
                    case Lock:
                        VbDialog::UnloadAllOpen();
                        break;
                }
                EXPECT_FALSE(d.IsLoaded());
                // Every way of closing also clears the typed password from the box.
                EXPECT_TRUE(d.txtPassword->text().isEmpty());
            });
            EXPECT_EQ(modMain::FrmPaswResult, 3);
            EXPECT_TRUE(modMain::FrmPaswEnetered.empty());
            EXPECT_FALSE(modMain::FrmPaswShown);
        }
    }
}

TEST_F(PasswordDialog, TheLockDuringTheWrongPasswordMessageLeavesCancel) {
    // The replacement box unloads every open dialog before returning OK, so the dialog is closed
    // while it is still handling the wrong password; it must end with result 3, not 2.
    qtplat::SetMsgBoxForTests([this](const std::string& prompt, int style, const std::string& title) {
        boxes.push_back({prompt, style, title});
        VbDialog::UnloadAllOpen();  // the inactivity lock fires while the box is up
        return static_cast<int>(qtplat::vbOK);
    });
    Ask("alice", [&](frmPassword& d) {
        Type(d, "wrongpass");
        d.cmdOk->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    EXPECT_EQ(Prompts(), std::vector<std::string>{"T9"});
    EXPECT_EQ(modMain::FrmPaswResult, 3);
    EXPECT_FALSE(modMain::FrmPaswShown);
}

TEST_F(PasswordDialog, EscDoesNothing) {
    // Esc in the text box and on the Cancel button neither closes the dialog nor clears the box;
    // Return on the focused Cancel then counts as cancelling and shows no box.
    Ask("alice", [&](frmPassword& d) {
        Type(d, kRight);
        QTest::keyClick(d.txtPassword, Qt::Key_Escape);
        d.cmdCancel->setFocus();
        QTest::keyClick(d.cmdCancel, Qt::Key_Escape);
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_EQ(d.txtPassword->text(), kRight);
        // Enter on a focused button clicks that button.
        QTest::keyClick(d.cmdCancel, Qt::Key_Return);
        EXPECT_FALSE(d.IsLoaded());
    });
    EXPECT_EQ(modMain::FrmPaswResult, 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PasswordDialog, AMissingUserFileIsLookedUpAfreshAtEachTry) {
    // bob has no file at first, so the try gives a critical box and result 2. The file is created
    // while the dialog stays open, and the second Ok, with the same text still in the box,
    // succeeds, which shows the file is not looked up only once at opening.
    Ask("bob", [&](frmPassword& d) {
        Type(d, "bobspassword");
        d.cmdOk->click();
        EXPECT_EQ(Prompts(), std::vector<std::string>{"T131"});
        EXPECT_EQ(boxes.back().style, qtplat::vbCritical);
        EXPECT_EQ(modMain::FrmPaswResult, 2);
        EXPECT_TRUE(d.IsLoaded());

        MakeUser("bob", "bobspassword");
        d.cmdOk->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    EXPECT_EQ(modMain::FrmPaswResult, 1);
    EXPECT_EQ(modMain::FrmPaswEnetered.str(), Md5Hex("bobspassword"));
}

TEST_F(PasswordDialog, AFileNoPasswordCanOpenIsToldAsDamagedNotAsAWrongPassword) {
    // Three files no password can open: an empty one, a 14-byte one and a folder in place of a
    // file. Each gives one critical box saying the file is damaged or not a file, rather than the
    // wrong-password prompt.
    qpmtest::WriteBytes(modMain::UserFilePath("empty"), "");
    qpmtest::WriteBytes(modMain::UserFilePath("short"), "14 bytes, cut!");
    std::filesystem::create_directory(modMain::UserFilePath("folder"));
    for (const char* user : {"empty", "short", "folder"}) {
        // Cleared per user so that the expected count of one applies to each case.
        boxes.clear();
        Ask(user, [&](frmPassword& d) {
            Type(d, kRight);
            d.cmdOk->click();
            ASSERT_EQ(boxes.size(), 1u) << user;
            EXPECT_NE(boxes.back().prompt.find("damaged or is not a file"), std::string::npos) << user;
            EXPECT_EQ(boxes.back().style, qtplat::vbCritical);
            EXPECT_EQ(modMain::FrmPaswResult, 2);
            EXPECT_TRUE(d.IsLoaded());
            d.cmdCancel->click();
        });
    }
    // The failed try writes nothing to the empty file.
    EXPECT_EQ(qpmtest::ReadBytes(modMain::UserFilePath("empty")), "");
}

TEST_F(PasswordDialog, ANameThatCannotBeAFileNameHasNoUserFile) {
    // A name holding a relative path gets the missing-file prompt even with alice's password
    // typed, and the dialog stays open until cancelled.
    Ask("../DataBases/alice", [&](frmPassword& d) {
        Type(d, kRight);
        d.cmdOk->click();
        EXPECT_EQ(Prompts(), std::vector<std::string>{"T131"});
        EXPECT_TRUE(d.IsLoaded());
        d.cmdCancel->click();
    });
    EXPECT_EQ(modMain::FrmPaswResult, 3);
}

TEST_F(PasswordDialog, APasswordOutsideTheCodePageIsRefusedNeverCutToQuestionMarks) {
    // The password is put into the ANSI code page before hashing; 1252 is set here, and 0 at the
    // end restores the default for later tests.
    plat::SetAnsiCodePageForTests(1252);
    // A user whose password is all question marks: a lossy conversion of a
    // Cyrillic password of the same length would open it.
    MakeUser("carol", "??????");
    MakeUser("dave", "p\xE4ssword");  // "pässword" in the code page
    Ask("carol", [&](frmPassword& d) {
        // Six Cyrillic letters, none of which code page 1252 holds. The dialog must refuse them
        // with a critical box saying it cannot store them, rather than hash question marks and
        // open carol.
        Type(d, QString::fromUtf8("\u043f\u0430\u0440\u043e\u043b\u044c"));
        d.cmdOk->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].prompt.find("cannot store"), std::string::npos) << boxes[0].prompt;
        EXPECT_EQ(boxes[0].style, qtplat::vbCritical);
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_EQ(modMain::FrmPaswResult, 2);
        d.cmdCancel->click();
    });
    EXPECT_EQ(modMain::FrmPaswResult, 3);
    Ask("dave", [&](frmPassword& d) {
        // ä exists in 1252, so this password converts byte for byte and opens dave; the expected
        // hash is of the single-byte form, not of UTF-8.
        Type(d, QString::fromUtf8("p\u00e4ssword"));
        d.cmdOk->click();
    });
    EXPECT_EQ(modMain::FrmPaswResult, 1);
    EXPECT_EQ(modMain::FrmPaswEnetered.str(), Md5Hex("p\xE4ssword"));
    plat::SetAnsiCodePageForTests(0);
}

TEST_F(PasswordDialog, AskShowsTheDialogForTheNamedUser) {
    // The zero timer fires once the modal loop inside frmPassword::Ask is running. It looks for
    // exactly one open dialog, checks the name and answers it; if none is found it unloads
    // everything, so Ask returns instead of waiting forever.
    QTimer::singleShot(0, [] {
        const auto open = VbDialog::OpenDialogs();
        auto* d = open.size() == 1 ? dynamic_cast<frmPassword*>(open[0]) : nullptr;
        if (!d) {
            ADD_FAILURE() << "no password dialog is open";
            VbDialog::UnloadAllOpen();
            return;
        }
        EXPECT_EQ(d->lblUserName->text(), "alice");
        Type(*d, kRight);
        PressEnter(*d);
    });
    // Ask blocks until the dialog closes and leaves its results in modMain, just as the dialog
    // shown directly does.
    frmPassword::Ask("alice");
    EXPECT_EQ(modMain::FrmPaswResult, 1);
    EXPECT_EQ(modMain::FrmPaswEnetered.str(), Md5Hex(kRight));
}

}  // namespace
