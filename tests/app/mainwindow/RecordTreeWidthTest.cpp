// The record tree's width: a row wider than the pane is drawn whole and
// reached with the horizontal scroll bar, the column follows the rows shown
// (opened, closed, renamed, moved, removed, cleared) and the pane, a
// selection keeps a sideways scroll that still shows its row, and a large
// fill measures no more rows than the pane shows.
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>
#include <string>

#include "MainWindowFixture.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainTree.h"
#include "app/mainwindow/RecordTree.h"

namespace guitest {
namespace {

// Runs the events until `done` holds, for at most five seconds.
bool Eventually(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
const std::string kLongTitle =
    "Account at a shop whose name is far longer than the pane it is shown in, so that only part of it fits";

TreeNode MakeNode(const std::string& key, const std::string& text, const char* tag) {
    TreeNode node;
    node.key = key;
    node.text = text;
    node.image = "";
    node.tag = tag;
    return node;
}

// Where a node's row starts in the tree's column and how wide the row's
// picture and text are, as the view itself sizes an item.
int Indent(const RecordTree& tree, const QTreeWidgetItem* node) {
    int depth = tree.rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++depth;
    return depth * tree.indentation();
}
int ContentWidth(const RecordTree& tree, QTreeWidgetItem* node) {
    return tree.sizeHintForIndex(tree.indexFromItem(node)).width();
}
int RowWidth(const RecordTree& tree, QTreeWidgetItem* node) { return Indent(tree, node) + ContentWidth(tree, node); }

// The view's cell of a node is at least as wide as its picture and text:
// the delegate draws the text whole.
bool DrawnWhole(const RecordTree& tree, QTreeWidgetItem* node) {
    return tree.visualRect(tree.indexFromItem(node)).width() >= ContentWidth(tree, node);
}

int ColumnWidth(const RecordTree& tree) { return tree.header()->sectionSize(0); }

// A user's tree three folders deep, with a record of a long title at the
// bottom and short rows above it, in a narrow pane.
class TreeWidthTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.resize(220, 260);
        tree.BeginFill();
        tree.AddTreeNode("", MakeNode("0root", "User", "0"));
        tree.AddTreeNode("0root", MakeNode("1key", "Internet", "1"));
        tree.AddTreeNode("1key", MakeNode("2key", "Shops", "1"));
        tree.AddTreeNode("2key", MakeNode("3key", "Books", "1"));
        tree.AddTreeNode("3key", MakeNode("4key", kLongTitle, "2"));
        tree.AddTreeNode("3key", MakeNode("5key", "Short", "2"));
        tree.EndFill();
        for (const char* key : {"0root", "1key", "2key", "3key"}) tree.Find(key)->setExpanded(true);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        longRow = tree.Find("4key");
    }

    QScrollBar* Bar() { return tree.horizontalScrollBar(); }
    // The column is exactly as wide as the widest shown row, or the pane.
    bool ColumnFits(int widestRow) {
        return ColumnWidth(tree) == std::max(widestRow, tree.viewport()->width()) &&
               Bar()->maximum() == ColumnWidth(tree) - tree.viewport()->width();
    }

    RecordTree tree;
    QTreeWidgetItem* longRow = nullptr;
};

TEST_F(TreeWidthTest, ALongTitleDeepInTheTreeIsDrawnWholeAndScrolledIntoView) {
    ASSERT_GT(RowWidth(tree, longRow), tree.viewport()->width());
    ASSERT_TRUE(Eventually([&] { return Bar()->isVisible() && Bar()->maximum() > 0; }));
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, longRow)); }));
    EXPECT_TRUE(DrawnWhole(tree, longRow));

    // At the scroll bar's end the row's end is inside the pane.
    Bar()->setValue(Bar()->maximum());
    const QRect cell = tree.visualRect(tree.indexFromItem(longRow));
    EXPECT_LE(cell.left() + ContentWidth(tree, longRow), tree.viewport()->width());
    EXPECT_GE(cell.left() + ContentWidth(tree, longRow), tree.viewport()->width() - tree.indentation());

    // The arrow key on the record scrolls sideways too.
    Bar()->setValue(0);
    tree.SetSelectedItem(longRow);
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Right);
    EXPECT_GT(Bar()->value(), 0);
}

TEST_F(TreeWidthTest, TheColumnFollowsTheRowsShown) {
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, longRow)); }));
    QTreeWidgetItem* books = tree.Find("3key");
    const int widestShort = RowWidth(tree, tree.Find("5key"));
    ASSERT_LT(widestShort, tree.viewport()->width());

    // Closed, the long row is no longer shown: no scroll bar.
    books->setExpanded(false);
    ASSERT_TRUE(Eventually([&] { return ColumnFits(0) && Bar()->maximum() == 0; }));
    books->setExpanded(true);
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, longRow)); }));

    // Renamed short and back.
    tree.SetText(longRow, "Shop");
    ASSERT_TRUE(Eventually([&] { return ColumnFits(0) && Bar()->maximum() == 0; }));
    tree.SetText(longRow, kLongTitle + " and more");
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, longRow)) && DrawnWhole(tree, longRow); }));

    // Moved two levels up: the column narrows by their indentation.
    const int deep = RowWidth(tree, longRow);
    ASSERT_TRUE(tree.MoveNode("4key", "1key"));
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, longRow)); }));
    EXPECT_EQ(RowWidth(tree, longRow), deep - 2 * tree.indentation());
    EXPECT_TRUE(DrawnWhole(tree, longRow));

    // A bold font makes the row wider.
    const int plain = RowWidth(tree, longRow);
    RecordTree::SetBold(longRow, true);
    ASSERT_TRUE(Eventually([&] { return RowWidth(tree, longRow) > plain && ColumnFits(RowWidth(tree, longRow)); }));
    EXPECT_TRUE(DrawnWhole(tree, longRow));

    // Removed, and a new long one added.
    tree.RemoveNode("4key");
    ASSERT_TRUE(Eventually([&] { return ColumnFits(0) && Bar()->maximum() == 0; }));
    QTreeWidgetItem* added = tree.AddNode("3key", RecordTree::tvwChild, "6key", kLongTitle, "");
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, added)) && DrawnWhole(tree, added); }));

    // Emptied, as a user switch does.
    Bar()->setValue(Bar()->maximum());
    tree.ClearNodes();
    ASSERT_TRUE(Eventually([&] { return ColumnFits(0) && Bar()->maximum() == 0 && Bar()->value() == 0; }));
}

TEST_F(TreeWidthTest, TheColumnFollowsThePane) {
    const int row = RowWidth(tree, longRow);
    ASSERT_TRUE(Eventually([&] { return ColumnFits(row); }));
    // Wider than the row: the column fills the pane, no scroll bar.
    tree.resize(row + 80, 260);
    ASSERT_TRUE(Eventually([&] {
        return tree.viewport()->width() > row && ColumnFits(row) && Bar()->maximum() == 0 && !Bar()->isVisible();
    }));
    // Narrow again.
    tree.resize(180, 260);
    ASSERT_TRUE(Eventually([&] { return ColumnFits(row) && Bar()->maximum() > 0; }));
}

TEST_F(TreeWidthTest, ALargerFontWidensTheColumn) {
    // A node the window adds itself takes the tree's font.
    QTreeWidgetItem* added = tree.AddNode("3key", RecordTree::tvwChild, "6key", kLongTitle + " again", "");
    ASSERT_TRUE(Eventually([&] { return ColumnFits(RowWidth(tree, added)) && DrawnWhole(tree, added); }));
    const int before = RowWidth(tree, added);
    QFont larger = tree.font();
    larger.setPointSize(larger.pointSize() * 2);
    tree.setFont(larger);
    ASSERT_TRUE(Eventually([&] { return RowWidth(tree, added) > before && ColumnFits(RowWidth(tree, added)); }));
    EXPECT_TRUE(DrawnWhole(tree, added));
}

TEST_F(TreeWidthTest, ASelectionKeepsASidewaysScrollThatShowsItsRow) {
    ASSERT_TRUE(Eventually([&] { return Bar()->maximum() > 0; }));
    Bar()->setValue(Bar()->maximum());
    const int end = Bar()->value();
    // The long row shows in part: selecting it (as a click does) keeps the
    // scroll.
    tree.SetSelectedItem(longRow);
    EXPECT_EQ(Bar()->value(), end);
    // The root's row lies wholly left of the pane: its start is brought in.
    QTreeWidgetItem* root = tree.Find("0root");
    tree.SetSelectedItem(root);
    EXPECT_LE(Bar()->value(), Indent(tree, root));
    EXPECT_GT(Bar()->value() + tree.viewport()->width(), Indent(tree, root));
}

// Counts the rows the view sizes.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++sized;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int sized = 0;
};

TEST(TreeWidthFillTest, AFillOfManyRowsSizesOnlyThoseOnScreen) {
    RecordTree tree;
    auto* delegate = new CountingDelegate(&tree);
    tree.setItemDelegate(delegate);
    tree.resize(220, 260);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    constexpr int kRows = 20000;
    tree.BeginFill();
    tree.AddTreeNode("", MakeNode("0root", "User", "0"));
    for (int i = 1; i <= kRows; ++i)
        tree.AddTreeNode(
            "0root", MakeNode(std::to_string(i) + "key", i == kRows ? kLongTitle : "Record " + std::to_string(i), "2"));
    tree.EndFill();
    tree.Find("0root")->setExpanded(true);
    tree.viewport()->repaint();
    // The view sizes some rows itself (their heights); none is sized for
    // each of the rows.
    EXPECT_LT(delegate->sized, 1000);
    EXPECT_EQ(ColumnWidth(tree), tree.viewport()->width());

    // The long last row is measured when it comes on screen.
    QTreeWidgetItem* last = tree.Find(std::to_string(kRows) + "key");
    tree.scrollToItem(last);
    tree.viewport()->repaint();
    EXPECT_LT(delegate->sized, 2000);
    EXPECT_TRUE(DrawnWhole(tree, last));
    EXPECT_EQ(ColumnWidth(tree), RowWidth(tree, last));
}

// In the program's window: a record with a long title in a folder, as the
// core shows the user after a login, is drawn whole in the tree's pane and
// reached with its scroll bar.
class WindowTreeWidthTest : public MainWindowTest {};

TEST_F(WindowTreeWidthTest, ALongTitleInTheWindowsTreeIsReachedWhole) {
    StartLoggedIn();
    SetRowField(4, "Title", kLongTitle);
    w->ClearTree();
    modMain::ShowUsDBInTreeView(*modMain::CurUsDB, *w);
    w->ExpandTreeNode("1key");
    RecordTree& tree = *w->trvDatabase;
    QTreeWidgetItem* record = Node("4key");
    ASSERT_EQ(RecordTree::Text(record), kLongTitle);
    ASSERT_GT(RowWidth(tree, record), tree.viewport()->width());
    ASSERT_TRUE(Eventually([&] { return DrawnWhole(tree, record) && tree.horizontalScrollBar()->maximum() > 0; }));
    tree.horizontalScrollBar()->setValue(tree.horizontalScrollBar()->maximum());
    const QRect cell = tree.visualRect(tree.indexFromItem(record));
    EXPECT_LE(cell.left() + ContentWidth(tree, record), tree.viewport()->width());
}

}  // namespace
}  // namespace guitest
