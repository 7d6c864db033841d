#pragma once
// The record tree control (trvDatabase): a tree of nodes, each with a unique
// key, a text, an image key and a tag, kept in the manner of the tree control
// the windows were written against: nodes are added relative to another node,
// found by key, drop-highlighted apart from the selection, hit-tested in
// twips, and renamed through a label edit that the owner may refuse.
//
// The tree's one column is as wide as the widest row it shows, so a title
// wider than the pane scrolls into view sideways instead of being cut. Rows
// are measured once each, when they first come on screen: a fill of 100,000
// nodes measures none beyond the pane's worth.
//
// The control reports mouse, key, label-edit and drag events through
// callbacks with the arguments the window's handlers take (buttons 1/2, shift
// bits, twips, key codes, drop effects); it starts no command of its own.
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/core/CoreView.h"
#include "app/mainwindow/ImageList.h"
#include "app/mainwindow/RecordTreeIndex.h"
#include "app/mainwindow/RecordTreeLook.h"

class QMimeData;

class RecordTree : public QTreeWidget {
public:
    // Where a new node goes relative to its relative node.
    enum Relationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

    explicit RecordTree(QWidget* parent = nullptr);
    ~RecordTree() override;

    // The pictures the nodes' image keys name; an unknown key shows none.
    void SetImageList(const ImageList* images);

    // Adds a node. With no relative key the node is a top-level node
    // (appended). Raises run-time error 35602 for a key already in use and
    // 35601 for a relative key that is not there.
    QTreeWidgetItem* AddNode(const std::string& relativeKey, Relationship relationship, const std::string& key,
                             const std::string& text, const std::string& image);
    // Adds a node of the core's tree with everything it shows (text,
    // picture, tag, colour, bold) as the last child of parentKey, or as a
    // top-level node when parentKey is empty. Errors as AddNode.
    QTreeWidgetItem* AddTreeNode(const std::string& parentKey, const TreeNode& node);
    // Between BeginFill and EndFill the top-level nodes AddTreeNode adds wait
    // outside the tree, so their subtrees are built without the view hearing
    // of each node; EndFill puts them in, in the order they were added. Find
    // and the node data work on them meanwhile; AddNode, RemoveNode and
    // MoveNode end the fill first.
    void BeginFill();
    void EndFill() noexcept;
    // Removes the node with its subtree; nothing when the key is not there.
    void RemoveNode(const std::string& key);
    // Moves the node with its subtree to the end of newParent's children,
    // keeping which of its nodes are open. Refused (false, nothing changes)
    // when either key is not there, or when newParent is the node itself or
    // lies below it: the subtree would be cut off from the tree.
    bool MoveNode(const std::string& key, const std::string& newParentKey);
    // True when `node` lies strictly below `ancestor`.
    static bool IsBelow(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor);
    // Removes every node.
    void ClearNodes();
    QTreeWidgetItem* Find(const std::string& key) const;
    int NodeCount() const { return static_cast<int>(byKey_.Size()); }

    // The node data. Keys and texts are ANSI code-page bytes.
    static std::string Key(const QTreeWidgetItem* node);
    static std::string Tag(const QTreeWidgetItem* node);
    static void SetTag(QTreeWidgetItem* node, const std::string& tag);
    // The tag read as a number (Val), as the window compares it.
    static double TagValue(const QTreeWidgetItem* node);
    // The node's number: the leading decimal number of its key.
    static std::int32_t Number(const QTreeWidgetItem* node);
    static std::string Text(const QTreeWidgetItem* node);
    void SetText(QTreeWidgetItem* node, const std::string& text);
    std::string Image(const QTreeWidgetItem* node) const;
    void SetImage(QTreeWidgetItem* node, const std::string& image);
    static bool Bold(const QTreeWidgetItem* node);
    static void SetBold(QTreeWidgetItem* node, bool bold);
    // Text colour as a colour value: red in the low byte, then green, blue.
    static void SetForeColor(QTreeWidgetItem* node, std::int32_t colour);

    QTreeWidgetItem* SelectedItem() const;
    void SetSelectedItem(QTreeWidgetItem* node);
    // The drop-highlighted node (the target of the node commands); by key,
    // so a removed node is never left highlighted.
    QTreeWidgetItem* DropHighlight() const;
    void SetDropHighlight(QTreeWidgetItem* node);
    // The node at (x, y) twips of the tree's client area, or nullptr.
    QTreeWidgetItem* HitTest(float x, float y) const;
    // Scrolls a node into view as scrollTo below does: QTreeWidget's own
    // goes to the view's scrollTo directly, past this tree's.
    void scrollToItem(const QTreeWidgetItem* node, ScrollHint hint = EnsureVisible);
    // Starts the label edit of a node.
    void StartLabelEdit(QTreeWidgetItem* node);
    // Where the pointer was at the last mouse event, in twips.
    float PointerX() const { return pointerX_; }
    float PointerY() const { return pointerY_; }

    // The events. Buttons: 1 left, 2 right, 4 middle; shift bits: 1 Shift,
    // 2 Ctrl, 4 Alt; positions in twips.
    std::function<void(int button, int shift, float x, float y)> onMouseDown;
    std::function<void(int button, int shift, float x, float y)> onMouseMove;
    std::function<void(int button, int shift, float x, float y)> onMouseUp;
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void(int keyCode, int shift)> onKeyUp;
    // A finished label edit of `node`: the window stores the new text and
    // answers whether the node takes it (false keeps the old text). Escape
    // ends the edit without it.
    std::function<bool(QTreeWidgetItem* node, const QString& newString)> onAfterLabelEdit;

    // Dragging. OLEDrag runs a drag of this tree's data and returns when the
    // drag has ended: onOLEStartDrag fills the data and the allowed effects
    // (1 copy, 2 move), onOLECompleteDrag is told the effect taken (0 none).
    // While the drag is over the tree, onOLEDragOver (state 0 enter, 2 over)
    // then onOLEGiveFeedback run at each move; the tree takes a drop at that
    // point only while the feedback leaves the default cursors on. A drop
    // runs onOLEDragOver at its point, then onOLEDragDrop. Only drags this
    // tree started reach these handlers: data dragged in from another window
    // or program is refused before them.
    void OLEDrag();
    // Ends the drag OLEDrag runs, as if the user had pressed Escape.
    void CancelOLEDrag();
    std::function<void(QMimeData& data, std::int32_t& allowedEffects)> onOLEStartDrag;
    std::function<void(const QMimeData& data, std::int32_t& effect, int button, int shift, float x, float y, int state)>
        onOLEDragOver;
    std::function<void(std::int32_t& effect, bool& defaultCursors)> onOLEGiveFeedback;
    std::function<void(const QMimeData& data, std::int32_t& effect, int button, int shift, float x, float y)>
        onOLEDragDrop;
    std::function<void(std::int32_t& effect)> onOLECompleteDrag;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // The column's width: the rows on screen are measured before they are
    // drawn, and the column follows the pane's width.
    void paintEvent(QPaintEvent* e) override;
    void updateGeometries() override;
    void changeEvent(QEvent* e) override;
    // Scrolls a row into view without leaving a sideways scroll that still
    // shows part of it.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    friend class RecordTreeDelegate;
    // A new node with its key, text and picture, entered under its key but
    // not yet in the tree; raises the error of a key already in use.
    QTreeWidgetItem* NewNode(const std::string& key, const std::string& text, RecordTreeLookRef look);
    // The node of relativeKey (nullptr for ""); raises the error of a key
    // that is not there.
    QTreeWidgetItem* Relative(const std::string& relativeKey) const;
    void Insert(QTreeWidgetItem* node, QTreeWidgetItem* relative, Relationship relationship);
    void Forget(QTreeWidgetItem* node);
    // The key the index reads from a node it holds.
    static std::string_view IndexKey(const QTreeWidgetItem* node);
    bool CommitLabel(QTreeWidgetItem* node, const QString& text);
    void NotePointer(const QPointF& pos);
    // Runs the drag-over and feedback handlers for a drag of this tree at
    // the event's point and accepts or refuses a drop there.
    void DragOverAt(QDragMoveEvent* e, int state);

    // The width a node's picture and text take, as its delegate sizes them,
    // kept in the node once measured; -1 while not measured (a change of
    // its text, picture or font forgets it).
    static int MeasuredWidth(const QTreeWidgetItem* node);
    static void KeepMeasuredWidth(QTreeWidgetItem* node, int width);
    int MeasureNode(QTreeWidgetItem* node);
    // Where a node's picture starts in the column: its indentation.
    int Indent(const QTreeWidgetItem* node) const;
    // The shown rows changed (added, removed, opened, closed, renamed): the
    // widest is found again before the next drawing.
    void WidthsChanged();
    // The widest measured row among those shown (every parent open).
    int WidestShownRow() const;
    // Measures the rows on screen not yet measured, then sizes the column.
    void FitColumnToRows();
    // The column as wide as the widest row, and at least as the pane.
    void FitColumn();

    RecordTreeLooks looks_;  // what the nodes show beside their keys and texts
    RecordTreeIndex byKey_{&RecordTree::IndexKey};
    QTreeWidgetItem* lastParent_ = nullptr;  // the node of lastParentKey_, or none
    std::string lastParentKey_;
    bool filling_ = false;
    QList<QTreeWidgetItem*> held_;  // top-level nodes added while filling
    std::string dropHighlight_;
    bool dragging_ = false;  // OLEDrag's drag is running
    float pointerX_ = 0;
    float pointerY_ = 0;
    int widestRow_ = 0;           // the widest measured shown row, indentation included
    bool widthsChanged_ = false;  // widestRow_ is to be found again
};
