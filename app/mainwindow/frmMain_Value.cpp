// The value box with its copy commands, the edit and rename commands, and
// what the core shows through the window (the tree, the value box, the
// toolbar).
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainTree.h"
#include "app/mainwindow/RecordTree.h"
#include "app/mainwindow/TreeNodeKinds.h"
#include "app/mainwindow/Twips.h"
#include "app/mainwindow/frmMain.h"
#include "platform/VbStrings.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/Choosers.h"
#include "platform/qt/Clipboard.h"

// Only the right button (2) acts; it opens the value menu at the press point, converted from twips
// to viewport pixels. exec() blocks until the menu closes, so any copy command chosen runs before
// this returns.
void frmMain::txtValue_MouseDown(int Button, int Shift, float X, float Y) try {
    TRACE("txtValue_MouseDown", TV(Button), TV(Shift), TV(X), TV(Y));
    if (Button != 2) return;
    mnuContextVal->exec(txtValue->viewport()->mapToGlobal(QPoint(twips::ToPixels(X), twips::ToPixels(Y))));
}
TRACE_BOUNDARY

void frmMain::CopyField(const char* fieldName) {
    // An empty box means no record is shown (folders and a cleared tree empty it), so nothing is
    // copied and the clipboard keeps its text.
    if (txtValue->toPlainText().isEmpty()) return;
    clsDatabase& db = *modMain::CurUsDB;
    const std::int32_t tbl = db.FindTable(modMain::kDataTable);
    const std::int32_t fld = db.FindField(tbl, "IndNum");
    std::int32_t start = 0;
    // The shown record is found again by its IndNum equal to SelectedRec, searching from the
    // table's start; a positive row means it was found.
    const std::int32_t row = db.GetRecNumFromVal(tbl, fld, vb::CStr(SelectedRec), start);
    // The record shown may have been deleted since: then there is nothing to
    // copy and the clipboard keeps what it holds.
    if (row <= 0) return;
    // The field is held as a trace::Secret, so a trace dump of it shows only "{Hidden}", never the
    // text.
    const trace::Secret value = db.GetTblFldValNm(tbl, row, fieldName);
    qtplat::SetSecretClipboardText(qtplat::AnsiToQString(value.str()));
}

void frmMain::mnuContextValCopyPasw_Click() try {
    TRACE("mnuContextValCopyPasw_Click");
    CopyField("Password");
}
TRACE_BOUNDARY

void frmMain::mnuContextValCopyLog_Click() try {
    TRACE("mnuContextValCopyLog_Click");
    CopyField("Login");
}
TRACE_BOUNDARY

void frmMain::mnuContextValCopyTit_Click() try {
    TRACE("mnuContextValCopyTit_Click");
    CopyField("Title");
}
TRACE_BOUNDARY

void frmMain::mnuContextValCopyDesc_Click() try {
    TRACE("mnuContextValCopyDesc_Click");
    CopyField("Description");
}
TRACE_BOUNDARY

void frmMain::mnuContextTrvEdit_Click() try {
    TRACE("mnuContextTrvEdit_Click");
    // The node marked by RunOnSelectedNode or the context menu wins; the selection is used when
    // the command comes from elsewhere.
    QTreeWidgetItem* node = trvDatabase->DropHighlight();
    if (!node) node = trvDatabase->SelectedItem();
    if (!node) return;
    // Selecting the node first lets the trvDatabase_Click below read this record's number.
    trvDatabase->SetSelectedItem(node);
    const std::string key = RecordTree::Key(node);
    if (IsRecordNode(node)) {
        ShowDialog("frmEditRecord", key);
        // The click handling runs again to redraw the value box and the status counts from the
        // database after the dialog.
        trvDatabase_Click();
    } else {
        ShowDialog("frmEditFolder", key);
    }
}
TRACE_BOUNDARY

void frmMain::mnuContextTrvRename_Click() try {
    TRACE("mnuContextTrvRename_Click");
    QTreeWidgetItem* node = trvDatabase->DropHighlight();
    if (!node) node = trvDatabase->SelectedItem();
    if (!node) return;
    trvDatabase->StartLabelEdit(node);
}
TRACE_BOUNDARY

// ---- What the core shows through the window ----

void frmMain::ClearTree() {
    trvDatabase->ClearNodes();
    // The counts were of a node of this tree.
    SetStatusText({});
}

void frmMain::AddTreeNode(const std::string& parentKey, const TreeNode& node) {
    trvDatabase->AddTreeNode(parentKey, node);
}

void frmMain::BeginTreeFill() { trvDatabase->BeginFill(); }

void frmMain::EndTreeFill() noexcept { trvDatabase->EndFill(); }

void frmMain::ExpandTreeNode(const std::string& key) {
    // Find gives null for an unknown key, and then nothing happens.
    if (QTreeWidgetItem* item = trvDatabase->Find(key)) item->setExpanded(true);
}

void frmMain::SelectTreeNode(const std::string& key) {
    if (QTreeWidgetItem* item = trvDatabase->Find(key)) trvDatabase->SetSelectedItem(item);
}

void frmMain::ClearValueBox() { txtValue->clear(); }

// Each call adds one styled run at the end of the box, so a record is shown by several calls in
// order.
void frmMain::AppendValueText(const std::string& text, std::int32_t colour, std::int32_t styleBits) {
    QTextCursor cursor(txtValue->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(qtplat::FromColorRef(static_cast<std::uint32_t>(colour)));
    // The style bits are tested one by one; for example kStyleBold|kStyleItalic gives bold italic
    // text that is not underlined.
    format.setFontItalic((styleBits & kStyleItalic) != 0);
    format.setFontUnderline((styleBits & kStyleUnderline) != 0);
    format.setFontWeight((styleBits & kStyleBold) != 0 ? QFont::Bold : QFont::Normal);
    // CRLF line ends become single newlines, so each line break is inserted once.
    cursor.insertText(qtplat::AnsiToQString(vb::Replace(text, "\r\n", "\n")), format);
    // The visible cursor goes back to the start after each run, so the box shows the beginning of
    // the text.
    txtValue->moveCursor(QTextCursor::Start);
}

void frmMain::EnableToolbarButton(const std::string& key, bool enabled) { EnableButton(key, enabled); }
