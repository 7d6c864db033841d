#pragma once
// What a node of the record tree stands for: the root (the database itself),
// a folder or a record (which holds no children), by the tag of its row's type.
#include "app/core/modMainTree.h"
#include "app/mainwindow/RecordTree.h"

inline bool IsRootNode(const QTreeWidgetItem* node) { return RecordTree::Key(node) == modMain::kRootKey; }
inline bool IsRecordNode(const QTreeWidgetItem* node) { return RecordTree::TagValue(node) == modMain::kRecordRow; }
