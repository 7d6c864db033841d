// The record tree's width: its one column is as wide as the widest row it
// shows and at least as wide as the pane, so that a title wider than the pane
// is reached with the horizontal scroll bar (or the arrow keys) rather than
// cut short.
//
// Measuring a row lays out its text, which costs far more than the row's
// node: the tree never measures every row. A row is measured when it first
// comes on screen, just before it is drawn, and keeps its width until its
// text, picture or font changes. The column covers the widest measured row
// among those shown, found again (from the kept widths, without measuring)
// when rows are added, removed, opened, closed or changed.
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "app/mainwindow/RecordTree.h"
#include "app/trace/Trace.h"

int RecordTree::MeasureNode(QTreeWidgetItem* node) {
    const QModelIndex index = indexFromItem(node);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int width = std::max(0, itemDelegateForIndex(index)->sizeHint(option, index).width());
    KeepMeasuredWidth(node, width);
    return width;
}

int RecordTree::Indent(const QTreeWidgetItem* node) const {
    int depth = rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++depth;
    return depth * indentation();
}

void RecordTree::WidthsChanged() {
    if (widthsChanged_) return;
    widthsChanged_ = true;
    // Found again before the next drawing, once however many changes come.
    viewport()->update();
}

int RecordTree::WidestShownRow() const {
    // Without recursion: a chain of open folders may be deep.
    struct Level {
        const QTreeWidgetItem* parent;
        int next;
        int indent;  // of the parent's children
    };
    const int step = indentation();
    std::vector<Level> open{{invisibleRootItem(), 0, rootIsDecorated() ? step : 0}};
    int widest = 0;
    while (!open.empty()) {
        Level& level = open.back();
        if (level.next >= level.parent->childCount()) {
            open.pop_back();
            continue;
        }
        const QTreeWidgetItem* node = level.parent->child(level.next++);
        const int indent = level.indent;
        if (const int width = MeasuredWidth(node); width >= 0) widest = std::max(widest, indent + width);
        if (node->childCount() > 0 && node->isExpanded()) open.push_back({node, 0, indent + step});
    }
    return widest;
}

void RecordTree::FitColumnToRows() {
    if (widthsChanged_) {
        widthsChanged_ = false;
        widestRow_ = WidestShownRow();
    }
    const int bottom = viewport()->height();
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() >= bottom) break;
        QTreeWidgetItem* node = itemFromIndex(index);
        if (!node) continue;
        int width = MeasuredWidth(node);
        if (width < 0) width = MeasureNode(node);
        widestRow_ = std::max(widestRow_, Indent(node) + width);
    }
    FitColumn();
}

void RecordTree::FitColumn() {
    const int width = std::max(viewport()->width(), widestRow_);
    if (header()->count() > 0 && header()->sectionSize(0) != width) header()->resizeSection(0, width);
}

void RecordTree::paintEvent(QPaintEvent* e) try {
    // Before the rows are drawn, so that none is drawn cut at the old width.
    FitColumnToRows();
    QTreeWidget::paintEvent(e);
}
TRACE_BOUNDARY

void RecordTree::updateGeometries() try {
    // A pane made wider or narrower: the column follows it before the view
    // sets its scroll bars from the column.
    FitColumn();
    QTreeWidget::updateGeometries();
}
TRACE_BOUNDARY

void RecordTree::changeEvent(QEvent* e) try {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        byKey_.ForEach([](QTreeWidgetItem* node) { KeepMeasuredWidth(node, -1); });
        widestRow_ = 0;
        WidthsChanged();
    }
    QTreeWidget::changeEvent(e);
}
TRACE_BOUNDARY

void RecordTree::scrollToItem(const QTreeWidgetItem* node, ScrollHint hint) {
    if (node) scrollTo(indexFromItem(node), hint);
}

void RecordTree::scrollTo(const QModelIndex& index, ScrollHint hint) try {
    // The view's own scroll goes back to the column's start whenever the
    // column is wider than the pane, which would throw away the sideways
    // scroll of someone reading a long title at each click or arrow key.
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    QTreeWidget::scrollTo(index, hint);
    QTreeWidgetItem* node = itemFromIndex(index);
    if (!node) return;
    int width = MeasuredWidth(node);
    if (width < 0) width = MeasureNode(node);
    const int start = Indent(node);
    const int shown = viewport()->width();
    if (start < before + shown && start + width > before)
        bar->setValue(before);  // part of the row shows: it stays where it is
    else
        bar->setValue(std::max(0, start - indentation()));  // its start, with its branch sign
}
TRACE_BOUNDARY
