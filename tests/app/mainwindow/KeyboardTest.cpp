// The main window from the keyboard alone: the value box, SelectedRec and the
// status bar follow the tree's selection however it moves, once per change.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/core/modMain.h"
#include "app/mainwindow/RecordTree.h"
#include "platform/qt/AnsiText.h"

namespace guitest {
namespace {

std::string Key(std::int32_t n) { return std::to_string(n) + "key"; }

// Lets the events posted so far (and those they post) run.
void RunQueued() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The test user with every folder open. Rows, top to bottom:
//   root, 3 Shopping (7 Shop, 8 Card PIN), 2 Mail (6 Mailbox),
//   1 Internet (4 Example forum, 5 Router), 9 Read me
class KeyboardTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        StartLoggedIn();
        w->trvDatabase->expandAll();
        std::vector<std::string> rows;
        for (QTreeWidgetItem* n = w->trvDatabase->topLevelItem(0); n; n = w->trvDatabase->itemBelow(n))
            rows.push_back(RecordTree::Key(n));
        ASSERT_EQ(rows, (std::vector<std::string>{"0key", "3key", "7key", "8key", "2key", "6key", "1key", "4key",
                                                  "5key", "9key"}));
        RunQueued();  // what the login's selection of the root brought
    }

    std::string Status() { return w->stbStatusBarPanel1->text().toStdString(); }

    // The status text of a node: its direct child folders and records.
    std::string StatusOf(const std::string& key) {
        QTreeWidgetItem* node = Node(key);
        int folders = 0;
        int records = 0;
        for (int i = 0; i < node->childCount(); ++i) ++(RecordTree::Tag(node->child(i)) == "2" ? records : folders);
        return "T111 " + std::to_string(folders) + ", T112 " + std::to_string(records);
    }

    // The value box shows record n (its title and password).
    bool Shows(std::int32_t n) {
        const QString box = w->txtValue->toPlainText();
        return w->SelectedRec == n && box.contains(qtplat::AnsiToQString(*RowField(n, "Title"))) &&
               box.contains(qtplat::AnsiToQString(*RowField(n, "Password")));
    }

    // How many times the value box is written while one click handling
    // shows record n.
    int WritesOfOneClick(std::int32_t n) {
        ClickNode(Key(n));
        QSignalSpy writes(w->txtValue, &QTextEdit::textChanged);
        w->trvDatabase_Click();
        return static_cast<int>(writes.count());
    }
};

struct KeyCase {
    const char* name;
    std::int32_t from;  // the record clicked first
    std::function<void(QWidget*)> keys;
    const char* to;  // the node selected afterwards
};

void Press(QWidget* tree, Qt::Key key) { QTest::keyClick(tree, key); }

// Every way the keyboard moves the selection: the value box, SelectedRec,
// the status bar and the copy commands go with it. A folder or the root
// empties the box and leaves SelectedRec, as a click on it does.
TEST_F(KeyboardTest, TheValueBoxAndTheStatusBarFollowTheKeys) {
    const KeyCase cases[] = {
        {"Down", 4, [](QWidget* t) { Press(t, Qt::Key_Down); }, "5key"},
        {"Down twice, past a folder", 8,
         [](QWidget* t) {
             Press(t, Qt::Key_Down);
             Press(t, Qt::Key_Down);
         },
         "6key"},
        {"Down onto a folder", 8, [](QWidget* t) { Press(t, Qt::Key_Down); }, "2key"},
        {"Up", 5, [](QWidget* t) { Press(t, Qt::Key_Up); }, "4key"},
        {"End", 4, [](QWidget* t) { Press(t, Qt::Key_End); }, "9key"},
        {"Home to the root", 4, [](QWidget* t) { Press(t, Qt::Key_Home); }, "0key"},
        {"Page Down", 7, [](QWidget* t) { Press(t, Qt::Key_PageDown); }, "9key"},
        {"Page Up", 9, [](QWidget* t) { Press(t, Qt::Key_PageUp); }, "0key"},
        {"typing the start of a title", 4, [](QWidget* t) { QTest::keyClicks(t, QStringLiteral("Ca")); }, "8key"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClickNode(Key(c.from));
        ASSERT_TRUE(Shows(c.from));
        c.keys(w->trvDatabase);
        QTreeWidgetItem* to = Node(c.to);
        ASSERT_EQ(RecordTree::Key(w->trvDatabase->SelectedItem()), c.to);
        if (RecordTree::Tag(to) == "2") {
            const std::int32_t n = RecordTree::Number(to);
            EXPECT_TRUE(QTest::qWaitFor([&] { return Shows(n); }, 5000)) << w->txtValue->toPlainText().toStdString();
            QApplication::clipboard()->setText(QStringLiteral("sentinel"));
            w->mnuContextValCopyPasw->trigger();
            EXPECT_EQ(QApplication::clipboard()->text(), qtplat::AnsiToQString(*RowField(n, "Password")));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->txtValue->toPlainText().isEmpty(); }, 5000));
            EXPECT_EQ(w->SelectedRec, c.from);
        }
        EXPECT_EQ(Status(), StatusOf(c.to));
        // Every toolbar button agrees with the node, as after a click.
        const bool record = RecordTree::Tag(to) == "2";
        const bool root = std::string(c.to) == "0key";
        EXPECT_EQ(w->ToolbarButton("btnDelRec")->isEnabled(), record);
        EXPECT_EQ(w->ToolbarButton("btnAddRec")->isEnabled(), !record);
        EXPECT_EQ(w->ToolbarButton("btnDelFolder")->isEnabled(), !record && !root);
    }
}

// However many times the selection moves within one turn of the event loop
// (a held key's repeats, over a tree of any size), and whichever way it
// moved, the click handling runs once for it.
TEST_F(KeyboardTest, EachChangeRunsTheClickHandlingOnce) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::int32_t shown;
    };
    const Case cases[] = {
        {"a held Down key's repeats",
         [&] {
             for (int i = 0; i < 40; ++i) {
                 QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
                 QApplication::sendEvent(w->trvDatabase, &repeat);
             }
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
             QApplication::sendEvent(w->trvDatabase, &release);
         },
         9},
        {"a mouse click, its press and its release in turns of their own",
         [&] {
             QWidget* viewport = w->trvDatabase->viewport();
             const QPoint at = w->trvDatabase->visualItemRect(Node(Key(9))).center();
             QTest::mousePress(viewport, Qt::LeftButton, {}, at);
             RunQueued();
             QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
         },
         9},
        {"the find dialog's selection and click",
         [&] {
             w->SelectTreeNode(Key(9));
             w->trvDatabaseClick();
         },
         9},
    };
    const int once = WritesOfOneClick(9);
    ASSERT_GT(once, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickNode(Key(4));
        RunQueued();
        QSignalSpy writes(w->txtValue, &QTextEdit::textChanged);
        c.change();
        RunQueued();
        EXPECT_TRUE(Shows(c.shown));
        EXPECT_EQ(writes.count(), once);
    }
}

// A delete moves the tree's selection off the removed node, but the value
// box, SelectedRec and the status bar keep what they showed.
TEST_F(KeyboardTest, ADeleteLeavesTheValueBoxAsItWas) {
    ClickNode(Key(5));
    const QString shown = w->txtValue->toPlainText();
    const std::string status = Status();
    Answer(6);
    QTest::keyClick(w->trvDatabase, Qt::Key_Delete);
    ASSERT_EQ(w->trvDatabase->Find(Key(5)), nullptr);
    ASSERT_NE(w->trvDatabase->SelectedItem(), nullptr);
    RunQueued();
    EXPECT_EQ(w->txtValue->toPlainText(), shown);
    EXPECT_EQ(w->SelectedRec, 5);
    EXPECT_EQ(Status(), status);
    // The next move is followed again.
    QTest::keyClick(w->trvDatabase, Qt::Key_End);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shows(9); }, 5000));
}

}  // namespace
}  // namespace guitest
