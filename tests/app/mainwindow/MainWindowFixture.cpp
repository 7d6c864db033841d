/*
 * Builds a test user through the program's own core code, then drives a main window whose message
 * boxes, shell opens, form shows and tray check are replaced by recorders. SetUp writes a 150-text
 * language, creates the DataBases folder, adds, fills and saves the user, unloads it and deletes
 * the config, so every test starts logged out with default options. Message boxes are logged in
 * boxes and answered from the answers queue, or with defaultAnswer once it is empty. RowField and
 * SetRowField act on the loaded database; OnDisk reads the saved file and leaves the loaded one in
 * place.
 */
#include "MainWindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>
#include <filesystem>

#include "CoreTestSupport.h"
#include "VEDataBase/ClassIds.h"
#include "VEDataBase/_clsMD5HASH.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/core/modLang.h"
#include "app/core/modMain.h"
#include "app/core/modMainUsers.h"
#include "app/mainwindow/RecordTree.h"
#include "app/mainwindow/modIcon.h"
#include "app/trace/Secret.h"
#include "app/trace/Trace.h"
#include "platform/com/Creation.h"
#include "platform/qt/Desktop.h"

namespace guitest {

namespace {

// Text n of the test language reads "T<n>"; 150 texts.
std::string TestLanguage() {
    // The first line gives the text count; each following line maps a number to its text, so n = 7
    // yields "7=T7".
    std::string text = "150\r\n# every text names its number\r\n";
    for (int n = 1; n <= 150; ++n) text += std::to_string(n) + "=T" + std::to_string(n) + "\r\n";
    return text;
}

// The test user's rows: IndNum, Parent, Type, Title, Login, Password,
// Description, Image, Flags.
const std::vector<coretest::Row>& TestRows() {
    // Built once per process; rows 4 and 5 sit under row 1, row 6 under 2, rows 7 and 8 under 3,
    // and row 9 directly under the root.
    static const std::vector<coretest::Row> rows = {
        {"1", "0", "1", "Internet", "", "", "", "2key", "0|0"},
        {"2", "0", "1", "Mail", "", "", "", "3key", "0|0"},
        {"3", "0", "1", "Shopping", "", "", "", "4key", "0|0"},
        {"4", "1", "2", "Example forum", "forum.login", "Forum-Pass-1", "A forum account.", "10key", "0|0"},
        {"5", "1", "2", "Router", "admin", "Router-Pass-2", "First line\r\nSecond line", "14key", "0|0"},
        {"6", "2", "2", "Mailbox", "me@example.com", "Mail-Pass-3", "", "8key", "255|1"},
        {"7", "3", "2", "Shop", "shopper", "Shop-Pass-4", "", "17key", "0|0"},
        {"8", "3", "2", "Card PIN", "", "0000", "Not a real card.", "9key", "0|0"},
        {"9", "0", "2", "Read me", "", "", "Notes.", "41key", "0|0"},
    };
    return rows;
}

}  // namespace

std::string Md5Text(const std::string& text) {
    // Gives the hex MD5 digest, the form in which FullUserLoad, LoadUser and FrmPaswEnetered take
    // a password here.
    return com::CreateObject<vedb::_clsMD5HASH>(vedb::kProgIdClsMD5HASH)->DigestStrToHexStr(text);
}

void MainWindowTest::SetUp() {
    coretest::LibraryTest::SetUp();
    qpmtest::WriteBytes(appDir() + "/Languages/English.lng", TestLanguage());
    modLang::LoadLang(appDir() + "/Languages/English.lng");
    databases = appDir() + "/DataBases";
    std::filesystem::create_directories(databases);
    DefaultOptions();
    modMain::ProgCfgPath = appDir() + "/config.dat";
    modMain::MDFM = std::make_shared<clsDataFilesManager>();
    modMain::state.CurUsDB = std::make_shared<clsDatabase>();

    // The test user, made and filled by the program's own code.
    ASSERT_EQ(modMain::AddUser(databases + "/" + kUser + ".vdb", kUser, kPassword), 1);
    ASSERT_FALSE(modMain::FullUserLoad(kUser, Md5Text(kPassword)).has_value());
    for (const coretest::Row& row : TestRows()) coretest::AddRow(*modMain::CurUsDB, row);
    // The table tag is set to 9, the highest IndNum among the sample rows.
    modMain::CurUsDB->SetTblTag(1, "9");
    ASSERT_EQ(modMain::SaveUsDB(modMain::CurUsDB, modMain::GetTruePasw(modMain::CurUsPasw)), 2);
    modMain::UnloadUser();
    // Removing the config and resetting the options again keeps whatever the user setup stored
    // from reaching the tests.
    std::filesystem::remove(modMain::ProgCfgPath);
    DefaultOptions();

    // Each box is recorded before it is answered, so a test can check its prompt, style and title
    // even when no answer was queued.
    qtplat::SetMsgBoxForTests([this](const std::string& prompt, int style, const std::string& title) {
        boxes.push_back({prompt, style, title});
        if (answers.empty()) return defaultAnswer;
        const int a = answers.front();
        answers.pop_front();
        return a;
    });
    qtplat::SetShellOpenForTests([this](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    frmMain::ShowForm = [this](frmMain&, const std::string& form, const std::string& input) {
        forms.push_back({form, input});
        // Any other form, or an empty passwordToGive, leaves the result untouched, which the tests
        // treat as a cancelled dialog.
        if (form == "frmPassword" && !passwordToGive.empty()) {
            modMain::FrmPaswResult = 1;
            modMain::FrmPaswEnetered = Md5Text(passwordToGive);
        }
    };
    frmMain::EndProgram = [this] { ++ended; };
    frmMain::TrayAvailable = [this] { return trayAvailable; };
    // A known clipboard text lets a test see whether a copy command replaced it.
    QApplication::clipboard()->setText(QStringLiteral("sentinel"));
    // As the program's start does: the last input is now, so the inactivity
    // lock never comes while a test runs the event loop.
    modMain::LastActive = static_cast<std::int32_t>(clock);
}

void MainWindowTest::TearDown() {
    w.reset();
    // Every handler left the call stack as it found it.
    EXPECT_EQ(trace::FStack.UBound(), 0);
    frmMain::ShowForm = {};
    frmMain::EndProgram = {};
    frmMain::TrayAvailable = {};
    qtplat::SetShellOpenForTests({});
    // Cleared so icons loaded by one test do not carry into the next.
    modIcon::ClearCacheForTests();
    coretest::LibraryTest::TearDown();
}

void MainWindowTest::DefaultOptions() {
    SetOptions(coretest::DefaultOptions());
    // Set after the defaults so the databases folder option always points at this test's folder.
    modMain::ProgConfig(5) = databases;
}

void MainWindowTest::Start(const std::string& password) {
    passwordToGive = password;
    w = std::make_unique<frmMain>();
    // Showing the window runs its start, including any auto-login through ShowForm.
    w->Show();
}

void MainWindowTest::StartLoggedIn(const std::string& user, const std::string& password) {
    modMain::ProgConfig(4) = user;
    // With option 4 naming the user, "1" here makes the start ask for the password.
    modMain::ProgConfig(7) = "1";
    Start(password);
    ASSERT_EQ(modMain::CurUser, user);
}

QTreeWidgetItem* MainWindowTest::Node(const std::string& key) {
    QTreeWidgetItem* node = w->trvDatabase->Find(key);
    EXPECT_NE(node, nullptr) << "no node " << key;
    return node;
}

void MainWindowTest::ClickNode(const std::string& key) {
    QTreeWidgetItem* node = Node(key);
    // Node has already reported the missing key, so the click is skipped.
    if (!node) return;
    w->trvDatabase->SetSelectedItem(node);
    w->trvDatabase_Click();
}

QLineEdit* MainWindowTest::Editor() {
    // The in-place label editor is the only visible line edit inside the tree's viewport.
    for (QLineEdit* e : w->trvDatabase->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

void MainWindowTest::EndLabelEdit(Qt::Key key, const QString* text) {
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    if (text) editor->setText(*text);
    QTest::keyClick(editor, key);
    QCoreApplication::processEvents();
    // Deferred deletes are flushed so the closed editor is gone before the next Editor() search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<std::string> MainWindowTest::RowField(std::int32_t indNum, const std::string& field) {
    clsDatabase& db = *modMain::CurUsDB;
    const std::int32_t tbl = db.FindTable("DataTable");
    std::int32_t start = 0;
    // A row of zero or less means no record with that IndNum.
    const std::int32_t row = db.GetRecNumFromVal(tbl, db.FindField(tbl, "IndNum"), std::to_string(indNum), start);
    if (row <= 0) return std::nullopt;
    return db.GetTblFldValNm(tbl, row, field);
}

void MainWindowTest::SetRowField(std::int32_t indNum, const std::string& field, const std::string& value) {
    clsDatabase& db = *modMain::CurUsDB;
    const std::int32_t tbl = db.FindTable("DataTable");
    std::int32_t start = 0;
    const std::int32_t row = db.GetRecNumFromVal(tbl, db.FindField(tbl, "IndNum"), std::to_string(indNum), start);
    ASSERT_GT(row, 0);
    // The value goes in wrapped as a trace::Secret; any result other than 0 fails with the field's
    // name.
    ASSERT_EQ(db.SetTblFldValNm(tbl, row, field, trace::Secret(value)), 0) << field;
}

std::optional<std::string> MainWindowTest::OnDisk(std::int32_t indNum, const std::string& field) {
    // The open database is held so it can be put back after the one read from disk has been
    // queried.
    const auto open = modMain::CurUsDB;
    modMain::LoadedUser loaded =
        modMain::LoadUser(databases + "/" + kUser + ".vdb", modMain::GetTruePasw(Md5Text(kPassword)));
    EXPECT_EQ(loaded.result, 2);
    modMain::state.CurUsDB = loaded.db;
    const auto value = RowField(indNum, field);
    modMain::state.CurUsDB = open;
    return value;
}

}  // namespace guitest
