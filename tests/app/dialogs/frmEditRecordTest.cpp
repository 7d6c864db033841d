// The edit record dialog against a user logged in through the core: the row
// shown, the icon, colour and bold flag, what Save writes to the row and the
// node, and what Cancel, a missing row, a damaged row and a database switched
// meanwhile leave.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "RecordDialogsTestSupport.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/dialogs/frmEditRecord.h"
#include "app/dialogs/frmPaswGenerator.h"
#include "platform/qt/Choosers.h"

namespace {

using recordtest::RecordDialogTest;
using Row = coretest::Row;

// Adds three helpers: opening the edit dialog on a key, writing record 2's stored fields directly,
// and scripting the colour chooser.
class EditRecordDialog : public RecordDialogTest {
protected:
    // RecordID must be set before RunModal, because the row is read when the dialog opens. The
    // script runs while the dialog is shown and uses the same dialog object.
    void Edit(const std::string& key, const std::function<void(frmEditRecord&)>& script) {
        frmEditRecord dialog(tree);
        dialog.RecordID = key;
        RunModal(dialog, [&] { script(dialog); });
    }

    // Sets a field of record 2 ("Post").
    static void SetField(const char* name, const std::string& value) {
        clsDatabase& db = *modMain::CurUsDB;
        std::int32_t start = 0;
        // GetRecNumFromVal finds the row number of record "2" (scanning from `start`, 0).
        // SetTblFldValNm then writes the named field there; a non-zero result fails the assertion
        // and reports the field name.
        ASSERT_EQ(db.SetTblFldValNm(1, db.GetRecNumFromVal(1, 1, "2", start), name, value), 0) << name;
    }

    // The colour dialog answers `answer`; the colours it started with are
    // kept in `offered`.
    void ColourDialogAnswers(std::optional<std::uint32_t> answer) {
        // Replaces the colour chooser for every later opening. Each call appends the colour it was
        // opened with to `offered` and returns `answer`; std::nullopt stands for a cancelled
        // chooser, which leaves the colour as it was.
        qtplat::SetColorChooserForTests([this, answer](QWidget*, std::uint32_t initial, qtplat::CustomColorTable&) {
            offered.push_back(initial);
            return answer;
        });
    }

    // One entry per chooser opening, in the order of the openings.
    std::vector<std::uint32_t> offered;
};

// Before RecordID is set and the dialog runs, the title and Save button show their built-in
// English texts. Once it is shown, every caption is replaced by its language text, read back as
// "T" plus the text number. The description is stored with CRLF and appears with LF only.
TEST_F(EditRecordDialog, ShowsTheRowWithItsCaptionsFromTheLanguageFile) {
    SetField("Description", "line 1\r\nline 2");
    frmEditRecord dialog(tree);
    EXPECT_EQ(dialog.windowTitle(), "Edit Record");
    EXPECT_EQ(dialog.cmdSaveChanges->text(), "Save changes");
    dialog.RecordID = "2key";
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), "T105");
        ExpectCaptions(dialog, {{"lblTitleCap", "T13:"},
                                {"lblLoginCap", "T14:"},
                                {"lblPaswCap", "T15:"},
                                {"lblDescCap", "T16:"},
                                {"lblIconCap", "T67:"},
                                {"lblColor", "T68:"},
                                {"cmdChangeCol", "T71"},
                                {"chkBold", "T70"},
                                {"cmdGenerate", "T60"},
                                {"cmdSaveChanges", "T69"},
                                {"cmdCancel", "T24"}});
        EXPECT_NE(dialog.findChild<ColorSwatch*>("picColor"), nullptr);
        EXPECT_EQ(dialog.txtTitle->text(), "Post");
        EXPECT_EQ(dialog.txtLogin->text(), "login-2");
        EXPECT_EQ(dialog.txtPasw->text(), "pw-2");
        // The password is shown in clear text, not masked.
        EXPECT_EQ(dialog.txtPasw->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(dialog.txtDesc->toPlainText(), "line 1\nline 2");
        dialog.cmdCancel->click();
    });
}

TEST_F(EditRecordDialog, ANewRecordOpensPlainAndBlackAndSavesUnchanged) {
    Edit("2key", [&](frmEditRecord& d) {
        // The tree's 43 pictures, each without text; the database's own
        // picture is no row's image.
        auto* icons = d.findChild<QComboBox*>("imcIcons");
        ASSERT_NE(icons, nullptr);
        // The combo holds 43 items whose data runs 1 to 43, so item i stands for image i+1. Index
        // 0 is current because the row's image is "1key".
        ASSERT_EQ(icons->count(), 43);
        EXPECT_EQ(icons->itemData(42).toInt(), 43);
        EXPECT_TRUE(icons->itemText(0).isEmpty());
        EXPECT_FALSE(icons->itemIcon(0).isNull());
        EXPECT_EQ(icons->currentIndex(), 0);
        EXPECT_EQ(d.picColor->BackColor(), 0);
        EXPECT_FALSE(d.chkBold->isChecked());
        EXPECT_EQ(d.RecColor, 0);
        EXPECT_EQ(d.RecFlags, 0);
        d.cmdSaveChanges->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    // Row columns used below: 3 title, 4 login, 5 password, 6 description, 7 image "Nkey", and 8
    // flags as "colour|bits". A Save with no edits writes these back unchanged and sends exactly
    // one node update.
    EXPECT_EQ(RowOf("2"), (Row{"2", "1", "2", "Post", "login-2", "pw-2", "", "1key", "0|0"}));
    ASSERT_EQ(tree.updates.size(), 1u);
    const TreeNode& node = tree.updates[0];
    EXPECT_EQ(node.key, "2key");
    EXPECT_EQ(node.text, "Post");
    EXPECT_EQ(node.image, "1key");
    EXPECT_EQ(node.colour, 0);
    EXPECT_FALSE(node.bold);
}

TEST_F(EditRecordDialog, SaveWritesEveryBoxToTheRowAndTheNode) {
    Edit("2key", [&](frmEditRecord& d) {
        d.txtTitle->setText("Postbox");
        d.txtLogin->setText("me");
        d.txtPasw->setText("n3w");
        d.txtDesc->setPlainText("a\nb");
        d.imcIcons->setCurrentIndex(6);
        d.chkBold->click();
        d.cmdSaveChanges->click();
    });
    // Index 6 is saved as "7key" (index plus one). The "a\nb" typed in the box is stored as
    // "a\r\nb", and ticking bold turns flags "0|0" into "0|1".
    EXPECT_EQ(RowOf("2"), (Row{"2", "1", "2", "Postbox", "me", "n3w", "a\r\nb", "7key", "0|1"}));
    const auto& node = tree.At("2key").node;
    EXPECT_EQ(node.text, "Postbox");
    EXPECT_EQ(node.image, "7key");
    EXPECT_TRUE(node.bold);
    EXPECT_EQ(node.tag, "2");
    EXPECT_EQ(tree.At("2key").parent, "1key");
}

TEST_F(EditRecordDialog, BoldIsOneBitAndTheOtherBitsSurvive) {
    const struct {
        const char* flags;
        bool bold;
        const char* saved;
    } cases[] = {{"255|3", true, "255|2"}, {"255|2", false, "255|3"}, {"16711680|0", false, "16711680|1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        SetField("Flags", c.flags);
        Edit("2key", [&](frmEditRecord& d) {
            EXPECT_EQ(d.chkBold->isChecked(), c.bold);
            EXPECT_EQ(d.picColor->BackColor(), d.RecColor);
            EXPECT_EQ(d.picColor->palette().color(QPalette::Window),
                      std::string(c.flags).starts_with("255|") ? QColor(255, 0, 0) : QColor(0, 0, 255));
            d.chkBold->click();
            d.cmdSaveChanges->click();
        });
        EXPECT_EQ(RowOf("2")[8], c.saved);
        EXPECT_EQ(tree.updates.back().bold, !c.bold);
        // The node's colour is the number before the "|", which std::stoi reads from the flags
        // string.
        EXPECT_EQ(tree.updates.back().colour, std::stoi(c.flags));
    }
}

TEST_F(EditRecordDialog, TheColourDialogStartsAtTheRowsColourAndCancelKeepsIt) {
    SetField("Flags", "255|0");
    Edit("2key", [&](frmEditRecord& d) {
        ColourDialogAnswers(0x00FF00);
        d.cmdChangeCol->click();
        EXPECT_EQ(d.picColor->BackColor(), 0x00FF00);
        EXPECT_EQ(d.RecColor, 0x00FF00);
        // A double click on the swatch opens it too; cancelled, nothing moves.
        ColourDialogAnswers(std::nullopt);
        QTest::mouseDClick(d.picColor, Qt::LeftButton);
        EXPECT_EQ(d.picColor->BackColor(), 0x00FF00);
        d.cmdSaveChanges->click();
    });
    // The first opening starts from the row's colour 255; the second starts from the colour just
    // chosen. The saved 65280 is 0x00FF00 in decimal.
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{255, 0x00FF00}));
    EXPECT_EQ(RowOf("2")[8], "65280|0");
    EXPECT_EQ(tree.At("2key").node.colour, 0x00FF00);
}

TEST_F(EditRecordDialog, CancelAndEscChangeNothingEvenAfterAGeneratedPassword) {
    // "" means the Cancel button; every other entry gets Escape with focus on that control. This
    // includes the Save button itself, so Escape there still discards. The generator's password
    // does reach txtPasw, yet it is not written either.
    for (const char* control : {"", "txtTitle", "txtDesc", "imcIcons", "cmdSaveChanges"}) {
        SCOPED_TRACE(control);
        Edit("2key", [&](frmEditRecord& d) {
            d.txtTitle->setText("Changed");
            d.chkBold->click();
            // OnNextModal answers the password generator that cmdGenerate opens: it generates and
            // confirms.
            OnNextModal([](QWidget* w) {
                auto& g = dynamic_cast<frmPaswGenerator&>(*w);
                g.cmdGenerate->click();
                g.cmdOk->click();
            });
            d.cmdGenerate->click();
            EXPECT_EQ(d.txtPasw->text().toStdString(), modMain::LastGenPasw.str());
            if (*control == '\0') {
                d.cmdCancel->click();
            } else {
                auto* widget = d.findChild<QWidget*>(control);
                widget->setFocus();
                QTest::keyClick(widget, Qt::Key_Escape);
            }
            EXPECT_FALSE(d.IsLoaded());
        });
    }
    EXPECT_EQ(RowOf("2"), (Row{"2", "1", "2", "Post", "login-2", "pw-2", "", "1key", "0|0"}));
    EXPECT_TRUE(tree.updates.empty());
}

TEST_F(EditRecordDialog, AGeneratedPasswordIsSavedWithTheRecord) {
    // Even though the generator is left with Cancel after Generate, the generated password is in
    // the box and Save writes it. The generator's password is 12 characters long.
    Edit("2key", [&](frmEditRecord& d) {
        OnNextModal([](QWidget* w) {
            auto& g = dynamic_cast<frmPaswGenerator&>(*w);
            g.cmdGenerate->click();
            g.cmdCancel->click();
        });
        d.cmdGenerate->click();
        d.cmdSaveChanges->click();
    });
    EXPECT_EQ(RowOf("2")[5], modMain::LastGenPasw.str());
    EXPECT_EQ(modMain::LastGenPasw.size(), 12u);
}

TEST_F(EditRecordDialog, AnImageThatIsNoTreePictureIsKeptUnlessOneIsChosen) {
    // These images match no combo item: out of range (44, 0, overflowing), a name without a
    // number, and empty. With no item selected (-1), Save writes the stored image back as it was
    // and sends an empty image in the update, which leaves the node's picture "1key". Only an
    // explicit choice, index 42 here, replaces the image, with "43key".
    for (const char* image : {"44key", "0key", "DBIcon", "", "99999999999key"}) {
        SCOPED_TRACE(image);
        SetField("Image", image);
        tree.updates.clear();
        Edit("2key", [&](frmEditRecord& d) {
            EXPECT_EQ(d.imcIcons->currentIndex(), -1);
            d.cmdSaveChanges->click();
        });
        EXPECT_EQ(RowOf("2")[7], image);
        ASSERT_EQ(tree.updates.size(), 1u);
        EXPECT_EQ(tree.updates[0].image, "") << "the node keeps its picture";
        EXPECT_EQ(tree.At("2key").node.image, "1key");
    }
    Edit("2key", [&](frmEditRecord& d) {
        d.imcIcons->setCurrentIndex(42);
        d.cmdSaveChanges->click();
    });
    EXPECT_EQ(RowOf("2")[7], "43key");
}

TEST_F(EditRecordDialog, DamagedFlagsOpenBlackAndPlainAndAreWrittenWhole) {
    // Unreadable flags: empty, no separator, a colour that is not a number, an empty colour, and
    // an overflowing colour. Each opens black and not bold, is saved as "0|0", and logs one line
    // naming the flags and the key.
    for (const char* flags : {"", "7", "red|1", "|1", "99999999999|0"}) {
        SCOPED_TRACE(flags);
        SetField("Flags", flags);
        Edit("2key", [&](frmEditRecord& d) {
            EXPECT_EQ(d.picColor->BackColor(), 0);
            EXPECT_FALSE(d.chkBold->isChecked());
            d.cmdSaveChanges->click();
        });
        EXPECT_EQ(RowOf("2")[8], "0|0");
        const auto log = LogMessages();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            std::string("frmEditRecord: the flags \"") + flags +
                                "\" of \"2key\" cannot be read; shown black and plain"),
                  log.end());
    }
}

TEST_F(EditRecordDialog, AKeyNoRowHasIsRefusedWhenTheDialogOpens) {
    // For a key that no row has, ShowModal still returns true, but the dialog never loads. Exactly
    // one message box appears, and the table keeps its 4 rows.
    for (const char* key : {"0key", "99key", "key", ""}) {
        SCOPED_TRACE(key);
        boxes.clear();
        frmEditRecord dialog(tree);
        dialog.RecordID = key;
        EXPECT_TRUE(dialog.ShowModal());
        EXPECT_FALSE(dialog.IsLoaded());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].prompt.find("cannot be edited"), std::string::npos) << boxes[0].prompt;
    }
    EXPECT_TRUE(tree.updates.empty());
    EXPECT_EQ(RowCount(), 4);
}

TEST_F(EditRecordDialog, ARowGoneOrADatabaseSwitchedBeforeSaveIsNotWrittenTo) {
    // The row deleted while the dialog was open.
    Edit("2key", [&](frmEditRecord& d) {
        // With row 2 deleted while the dialog is open, Save shows "Nothing was changed", closes
        // the dialog and writes no row back, so 3 rows remain.
        modMain::CurUsDB->DeleteRec(1, 2);
        d.cmdSaveChanges->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].prompt.find("Nothing was changed"), std::string::npos) << boxes[0].prompt;
    EXPECT_EQ(RowCount(), 3);

    // Another user logged in meanwhile, whose record 1 has the same key.
    boxes.clear();
    Edit("4key", [&](frmEditRecord& d) {
        // After the login the current database is another user's, yet "4key" exists there too.
        // Save is still refused, and that user's title is untouched.
        LogIn("bob", "bobspass1", {treetest::Record("4", "0", "Bob's")});
        d.txtTitle->setText("Changed");
        d.cmdSaveChanges->click();
        EXPECT_FALSE(d.IsLoaded());
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].prompt.find("Nothing was changed"), std::string::npos) << boxes[0].prompt;
    EXPECT_EQ(RowOf("4")[3], "Bob's");
    EXPECT_TRUE(tree.updates.empty());
}

TEST_F(EditRecordDialog, ATableThatLostAColumnIsToldAndTheRowIsLeftWhole) {
    const Row before = RowOf("2");
    Edit("2key", [&](frmEditRecord& d) {
        d.txtTitle->setText("Changed");
        d.txtDesc->setPlainText("a note");
        // Meanwhile the database became one whose record table names the
        // description column otherwise.
        vedb::DataBase renamed = modMain::CurUsDB->DB();
        // Column 6 (the description) is renamed in the live database. The save is refused with a
        // message but the dialog stays open, hence Cancel; the title change is not written either,
        // so the row equals `before`.
        renamed.Tables[0].Caption.fields[6].Name = "Notes";
        modMain::CurUsDB->DB(renamed);
        d.cmdSaveChanges->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].prompt.find("Nothing was changed"), std::string::npos) << boxes[0].prompt;
        d.cmdCancel->click();
    });
    EXPECT_EQ(RowOf("2"), before);
    EXPECT_TRUE(tree.updates.empty());
}

TEST_F(EditRecordDialog, StoredBytesSurviveAnEditThatDoesNotTouchThem) {
    // These field bytes are set directly, and a Save without edits must return them byte for byte,
    // with no message box.
    SetField("Title", "caf\xE9\xA0\x80");
    SetField("Login", "\x81\x8D");
    SetField("Description", "x\xA0y\r\n\r\n\tz");
    Edit("2key", [&](frmEditRecord& d) { d.cmdSaveChanges->click(); });
    const Row row = RowOf("2");
    EXPECT_EQ(row[3], "caf\xE9\xA0\x80");
    EXPECT_EQ(row[4], "\x81\x8D");
    EXPECT_EQ(row[6], "x\xA0y\r\n\r\n\tz");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditRecordDialog, HasNoAlwaysOnTopStep) {
    // Even with option 6 on, this dialog has no stays-on-top flag; the options dialog does (see
    // OptionSixKeepsItOnTop).
    SetOption(6, "True");
    Edit("2key", [&](frmEditRecord& d) {
        EXPECT_FALSE(d.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        d.cmdCancel->click();
    });
}

}  // namespace
