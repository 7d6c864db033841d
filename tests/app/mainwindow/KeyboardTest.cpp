// The main window from the keyboard alone: the value box, SelectedRec and the
// status bar follow the tree's selection however it moves, once per change;
// F10 reaches the menu bar, and Shift+F10 or the Menu key the popup of the
// focused place.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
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

// The window with the keyboard focus in the tree, as after a login.
// A command that a key, a toolbar button or a double click runs on the
// selected node marks that node as its target while it runs; once it is done
// no second node stays drawn as selected.
TEST_F(KeyboardTest, ACommandOnTheSelectedNodeLeavesNoSecondHighlight) {
    struct Case {
        const char* name;
        const char* node;
        std::function<void()> run;
        const char* form;  // the dialog the command opens, if any
    };
    const Case cases[] = {
        {"Insert on a folder", "3key", [&] { w->trvDatabase_KeyUp(0x2D, 0); }, "frmAddRecord"},
        {"the add record button", "1key", [&] { w->tlbToolbar_ButtonClick(7, "btnAddRec"); }, "frmAddRecord"},
        {"the add folder button", "2key", [&] { w->tlbToolbar_ButtonClick(5, "btnAddFolder"); }, nullptr},
        {"a double click on a record", "4key",
         [&] {
             const QPoint at = w->trvDatabase->visualItemRect(Node("4key")).center();
             QTest::mouseDClick(w->trvDatabase->viewport(), Qt::LeftButton, {}, at);
         },
         "frmEditRecord"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickNode(c.node);
        forms.clear();
        QTreeWidgetItem* during = nullptr;
        frmMain::ShowForm = [&](frmMain&, const std::string& form, const std::string& input) {
            forms.push_back({form, input});
            during = w->trvDatabase->DropHighlight();
        };
        c.run();
        if (c.form) {
            ASSERT_EQ(forms.size(), 1u);
            EXPECT_EQ(forms[0].form, c.form);
            EXPECT_EQ(during, Node(c.node)) << "the command's target is the selected node";
        }
        if (Editor()) EndLabelEdit(Qt::Key_Escape);
        EXPECT_EQ(w->trvDatabase->DropHighlight(), nullptr);
    }
}

class MenuKeysTest : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        Focus(w->trvDatabase);
    }

    // The window active and the keyboard focus on `target`.
    void Focus(QWidget* target) {
        if (!w->isActiveWindow()) {
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        target->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); }, 5000));
    }

    // Presses a key while a popup of the window may open modally: `inside`
    // runs in the popup (nullptr when none opened), which is closed after.
    void PressWithPopup(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers,
                        const std::function<void(QMenu*)>& inside) {
        // The offscreen platform leaves a closed popup the active window,
        // where a window system gives the activation and the focus back.
        Focus(target);
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            inside(menu);
            if (QWidget* open = QApplication::activePopupWidget()) open->close();
        });
        QTest::keyClick(target, key, modifiers);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    }
};

// F10, as Alt: the focus goes to the menu bar with its first menu marked and
// closed; the arrows then open a menu and run its item; F10 again, or
// Escape, gives the focus back. The menus' texts stay as the language has
// them.
TEST_F(MenuKeysTest, F10PutsTheFocusOnTheMenuBar) {
    QMenuBar* bar = w->menuBar();
    for (QMenu* menu : {w->mnufile, w->mnuView, w->mnuTools, w->mnuHelp})
        EXPECT_FALSE(menu->title().contains(QLatin1Char('&'))) << menu->title().toStdString();

    QTest::keyClick(w->trvDatabase, Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->hasFocus(); }, 5000));
    EXPECT_EQ(bar->activeAction(), w->mnufile->menuAction());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(bar, Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->trvDatabase->hasFocus(); }, 5000));
    EXPECT_EQ(bar->activeAction(), nullptr);

    QTest::keyClick(w->trvDatabase, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->hasFocus(); }, 5000));
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->trvDatabase->hasFocus(); }, 5000));

    // View > Status Bar: F10, Right, Down opens View on its first item.
    ASSERT_GT(w->stbStatusBar->height(), 0);
    QTest::keyClick(w->trvDatabase, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->hasFocus(); }, 5000));
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), w->mnuView->menuAction());
    QTest::keyClick(bar, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == w->mnuView; }, 5000));
    EXPECT_EQ(w->mnuView->activeAction(), w->mnuViewToolBar);
    QTest::keyClick(w->mnuView, Qt::Key_Down);
    EXPECT_EQ(w->mnuView->activeAction(), w->mnuViewStatusbar);
    QTest::keyClick(w->mnuView, Qt::Key_Return);
    EXPECT_EQ(modMain::ProgConfig(2), "False");
    EXPECT_EQ(w->stbStatusBar->height(), 0);
}

// Shift+F10 and the Menu key in the tree open its popup for the selected
// node, enabled as a right click on that node enables it, and aimed at it.
TEST_F(MenuKeysTest, TheMenuKeysOpenTheTreesPopupForTheSelectedNode) {
    struct Case {
        const char* name;
        const char* node;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool record;
        bool root;
    };
    const Case cases[] = {
        {"Shift+F10 on a record", "4key", Qt::Key_F10, Qt::ShiftModifier, true, false},
        {"the Menu key on a folder", "3key", Qt::Key_Menu, Qt::NoModifier, false, false},
        {"Shift+F10 on the root", "0key", Qt::Key_F10, Qt::ShiftModifier, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickNode(c.node);
        QMenu* shown = nullptr;
        PressWithPopup(w->trvDatabase, c.key, c.modifiers, [&](QMenu* menu) {
            shown = menu;
            EXPECT_EQ(w->trvDatabase->DropHighlight(), Node(c.node));
            EXPECT_EQ(w->mnuContextTrvAddFolder->isEnabled(), !c.record);
            EXPECT_EQ(w->mnuContextTrvAddRec->isEnabled(), !c.record);
            EXPECT_EQ(w->mnuContextTrvDelRec->isEnabled(), c.record);
            EXPECT_EQ(w->mnuContextTrvDelFolder->isEnabled(), !c.record && !c.root);
            EXPECT_EQ(w->mnuContextTrvEdit->isEnabled(), !c.root);
            // At the node, within the tree.
            const QRect row = w->trvDatabase->visualItemRect(Node(c.node));
            const QPoint at = w->trvDatabase->viewport()->mapFromGlobal(menu ? menu->pos() : QPoint());
            EXPECT_NEAR(at.y(), row.center().y(), 2);
        });
        EXPECT_EQ(shown, w->mnuContextTrv);
        EXPECT_EQ(w->trvDatabase->DropHighlight(), nullptr);
        EXPECT_EQ(w->trvDatabase->SelectedItem(), Node(c.node));
    }
    // A node scrolled out of sight is brought into view for its popup.
    w->trvDatabase->resize(w->trvDatabase->width(), 40);
    ClickNode("9key");
    w->trvDatabase->scrollToTop();
    QMenu* shown = nullptr;
    PressWithPopup(w->trvDatabase, Qt::Key_F10, Qt::ShiftModifier, [&](QMenu* menu) {
        shown = menu;
        EXPECT_EQ(w->trvDatabase->DropHighlight(), Node("9key"));
    });
    EXPECT_EQ(shown, w->mnuContextTrv);
}

// Without a mouse: the keys move to a record, Tab goes to the value box, and
// its popup, opened by Shift+F10, copies the record's password.
TEST_F(MenuKeysTest, APasswordIsCopiedWithTheKeyboardAlone) {
    ClickNode("4key");
    QTest::keyClick(w->trvDatabase, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(5); }, 5000));
    QTest::keyClick(w->trvDatabase, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->txtValue->hasFocus(); }, 5000));
    QMenu* shown = nullptr;
    PressWithPopup(w->txtValue, Qt::Key_F10, Qt::ShiftModifier, [&](QMenu* menu) {
        shown = menu;
        if (!menu) return;
        QTest::keyClick(menu, Qt::Key_Down);
        EXPECT_EQ(menu->activeAction(), w->mnuContextValCopyPasw);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    EXPECT_EQ(shown, w->mnuContextVal);
    EXPECT_EQ(QApplication::clipboard()->text(), qtplat::AnsiToQString(*RowField(5, "Password")));

    // The Menu key opens it too; elsewhere (the menu bar) neither key opens
    // a popup of the tree or the value box.
    shown = nullptr;
    PressWithPopup(w->txtValue, Qt::Key_Menu, Qt::NoModifier, [&](QMenu* menu) { shown = menu; });
    EXPECT_EQ(shown, w->mnuContextVal);
    Focus(w->txtValue);
    QTest::keyClick(w->txtValue, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->menuBar()->hasFocus(); }, 5000));
    shown = nullptr;
    PressWithPopup(w->menuBar(), Qt::Key_F10, Qt::ShiftModifier, [&](QMenu* menu) { shown = menu; });
    EXPECT_NE(shown, w->mnuContextVal);
    EXPECT_NE(shown, w->mnuContextTrv);
}

}  // namespace
}  // namespace guitest
