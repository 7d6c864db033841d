/*
 * Edits one row of the current user's data table, the row named by RecordID, for the record and
 * folder dialogs built on it. The constructor adds an icon list, a colour swatch with its Change
 * Color button and a Bold box below the rows RowDialog builds, then the Save/Cancel row. Form_Load
 * notes the open database, then DoConfig finds the row by the key's number in the IndNum column
 * and fills every box from it. Save checks that the database is unchanged, finds the row again,
 * checks every column, writes the values, and only then updates the tree node and closes.
 */
#include "app/dialogs/RowEditDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>
#include <vector>

#include "app/core/TreeKeys.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainTree.h"
#include "app/core/modMainUserShape.h"
#include "app/trace/Trace.h"
#include "platform/VbError.h"
#include "platform/VbStrings.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/Choosers.h"
#include "platform/qt/Desktop.h"
#include "resources/icons/QpmImages.h"

namespace {

// Told when the table cannot hold the edited values.
constexpr const char* kNotChanged =
    "This item cannot be changed: its table lacks a column the item needs. Nothing was changed.";

// The tree's pictures are compiled-in resources, registered on first use.
void UseTreePictures() {
    // A function-local static is initialised once, so InitImages runs for the first dialog only.
    // The comma expression calls it and then yields true.
    static const bool registered = (qpmimages::InitImages(), true);
    (void)registered;
}

}  // namespace

// ---- The colour swatch ----

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    setMinimumSize(48, 20);
    // Black until ReadFlags shows the row's colour.
    SetBackColor(0);
}

void ColorSwatch::SetBackColor(std::int32_t colour) {
    colour_ = colour;
    QPalette p = palette();
    // The signed value is passed on as unsigned bits. BackColor returns it unchanged, and Save
    // writes it into Flags.
    p.setColor(QPalette::Window, qtplat::FromColorRef(static_cast<std::uint32_t>(colour)));
    setPalette(p);
}

void ColorSwatch::mouseDoubleClickEvent(QMouseEvent* /*event*/) try {
    // With no handler set, a double click does nothing.
    if (onDblClick) onDblClick();
}
TRACE_BOUNDARY

// ---- The dialog ----

RowEditDialog::RowEditDialog(const char* formName, RowKind kind, std::int32_t titleText, TreeNodeTarget& tree)
    : RowDialog(formName, kind), titleText_(titleText), tree_(tree) {
    // The pictures are registered before DoConfig builds the icon list from them.
    UseTreePictures();
    lblIconCap = Control<QLabel>("lblIconCap");
    lblIconCap->setText(QStringLiteral("Icon:"));
    imcIcons = Control<QComboBox>("imcIcons");
    imcIcons->setIconSize(QSize(16, 16));
    lblIconCap->setBuddy(imcIcons);
    // These rows follow the ones RowDialog added, since AddGridRow keeps counting rows.
    AddGridRow(lblIconCap, imcIcons);
    lblColor = Control<QLabel>("lblColor");
    lblColor->setText(QStringLiteral("Color:"));
    picColor = Control<ColorSwatch>("picColor");
    cmdChangeCol = Control<QPushButton>("cmdChangeCol");
    cmdChangeCol->setText(QStringLiteral("Change Color"));
    AddGridRow(lblColor, picColor, cmdChangeCol);
    chkBold = Control<QCheckBox>("chkBold");
    chkBold->setText(QStringLiteral("Bold"));
    // There is no label, so column 0 of this row stays empty.
    AddGridRow(nullptr, chkBold);
    cmdSaveChanges = Control<QPushButton>("cmdSaveChanges");
    cmdSaveChanges->setText(QStringLiteral("Save changes"));
    // The button row comes last, after every field row.
    AddButtonRow(cmdSaveChanges);

    connect(cmdChangeCol, &QPushButton::clicked, this, [this] { cmdChangeCol_Click(); });
    connect(cmdSaveChanges, &QPushButton::clicked, this, [this] { cmdSaveChanges_Click(); });
    // A double click on the swatch does what Change Color does.
    picColor->onDblClick = [this] { picColor_DblClick(); };
    txtTitle->setFocus();
}

std::string RowEditDialog::DumpModuleVars() const {
    return trace::DumpVariable("RecColor", RecColor) + trace::DumpVariable("RecFlags", RecFlags) +
           trace::DumpVariable("RecordID", RecordID);
}

void RowEditDialog::Form_Load() {
    TRACE("Form_Load");
    TraceLoaded();
    // The database noted here is the one Confirm checks before Save writes.
    NoteDatabase();
    DoConfig();
}

void RowEditDialog::DoConfig() {
    TRACE("DoConfig");
    std::int32_t table = 0;
    TRACE_LOCAL(table);
    // With no database open the row is 0, which is refused below.
    const std::int32_t row = modMain::CurUsDB ? FindRow(*modMain::CurUsDB, table) : 0;
    TRACE_LOCAL(row);
    if (row < 1) {
        modMain::DbgPrint(std::string(TraceName()) + ": no row has the key \"" + RecordID + "\"; nothing to edit");
        qtplat::MsgBox("This item is not in the database, so it cannot be edited.", qtplat::vbExclamation);
        Unload();
        return;
    }
    clsDatabase& db = *modMain::CurUsDB;
    imcIcons->clear();
    // Item i-1 holds picture i and carries i as its data. SelectIcon and Save rely on that
    // mapping.
    for (int i = 1; i <= modMain::kRowImageCount; ++i)
        imcIcons->addItem(QIcon(QStringLiteral(":/tree/%1.png").arg(QString::fromStdString(modMain::ImageKey(i)))),
                          QString(), i);
    SelectIcon(db.GetTblFldValNm(table, row, "Image"));
    ReadFlags(db.GetTblFldValNm(table, row, "Flags"));
    RowTexts texts;
    texts.title = db.GetTblFldValNm(table, row, "Title");
    // A folder reads the title only. Its other texts stay empty, and ShowRowTexts shows just the
    // title.
    if (isRecord_) {
        texts.login = db.GetTblFldValNm(table, row, "Login");
        texts.password = db.GetTblFldValNm(table, row, "Password");
        texts.description = db.GetTblFldValNm(table, row, "Description");
    }
    ShowRowTexts(texts);
    ShowFormLang();
}

std::int32_t RowEditDialog::FindRow(clsDatabase& db, std::int32_t& table) {
    TRACE("FindRow", TV(table));
    // The root ("0key") and keys without a number are no row's.
    const std::int32_t number = modMain::KeyNumber(RecordID);
    // The table is left as the caller set it, which is 0 in both callers.
    if (number < 1) return 0;
    table = db.FindTable(modMain::kDataTable);
    const std::int32_t column = table > 0 ? db.FindField(table, "IndNum") : 0;
    std::int32_t start = 0;
    // A missing table or a missing IndNum column also gives 0. The key's number is matched as the
    // text CStr gives for it.
    return column > 0 ? db.GetRecNumFromVal(table, column, vb::CStr(number), start) : 0;
}

void RowEditDialog::SelectIcon(const std::string& image) {
    TRACE("SelectIcon", TV(image));
    const std::int32_t n = modMain::KeyNumber(image);
    // A picture number outside 1..kRowImageCount selects nothing (index -1), and Save then leaves
    // the row's image as it is. Picture 3, for example, selects index 2.
    imcIcons->setCurrentIndex(n >= 1 && n <= modMain::kRowImageCount ? n - 1 : -1);
}

void RowEditDialog::ReadFlags(const std::string& flags) {
    TRACE("ReadFlags", TV(flags));
    std::int32_t colour = 0;
    std::int32_t bits = 0;
    try {
        modMain::GetSepatRecOptns(flags, colour, bits);
    } catch (const vb::VbError&) {
        trace_frame_.Recover();
        modMain::DbgPrint(std::string(TraceName()) + ": the flags \"" + flags + "\" of \"" + RecordID +
                          "\" cannot be read; shown black and plain");
        // The parse may have set colour before it threw, so both values are reset after the trace
        // frame recovers.
        colour = bits = 0;
    }
    picColor->SetBackColor(colour);
    // RecColor is what the colour chooser starts with. RecFlags keeps every bit for Save.
    RecColor = colour;
    RecFlags = bits;
    chkBold->setChecked((RecFlags & modMain::kRowBold) != 0);
}

void RowEditDialog::ShowFormLang() {
    TRACE("ShowFormLang");
    SetTitle(titleText_);
    ShowRowCaptions();
    SetCaption(lblIconCap, 67, true);
    SetCaption(lblColor, 68, true);
    SetCaption(cmdChangeCol, 71);
    SetCaption(chkBold, 70);
    SetCaption(cmdSaveChanges, 69);
    SetCaption(cmdCancel, 24);
}

void RowEditDialog::cmdChangeCol_Click() try {
    TRACE("cmdChangeCol_Click");
    // The chooser starts with the current colour and returns -1 when nothing is chosen.
    const std::int32_t c = modMain::ShowChooseColor(this, RecColor);
    TRACE_LOCAL(c);
    // The dialog may have been unloaded while the chooser was open. In that case nothing is
    // touched.
    if (c == -1 || !IsLoaded()) return;
    RecColor = c;
    picColor->SetBackColor(c);
}
TRACE_BOUNDARY

void RowEditDialog::picColor_DblClick() try {
    TRACE("picColor_DblClick");
    cmdChangeCol_Click();
}
TRACE_BOUNDARY

void RowEditDialog::cmdSaveChanges_Click() try {
    TRACE("cmdSaveChanges_Click");
    // Confirm returns nothing when the database has changed since Form_Load, after telling the
    // user and unloading. It also returns nothing when a typed text is not accepted.
    const std::optional<Confirmed> confirmed = Confirm();
    if (!confirmed) return;
    clsDatabase* db = confirmed->db;
    const RowTexts& texts = confirmed->texts;
    std::int32_t table = 0;
    TRACE_LOCAL(table);
    // The row is looked up again rather than kept from DoConfig, so a row that has gone in the
    // meantime is caught here.
    const std::int32_t row = FindRow(*db, table);
    TRACE_LOCAL(row);
    if (row < 1) {
        modMain::DbgPrint(std::string(TraceName()) + ": the row of \"" + RecordID + "\" is gone; nothing saved");
        qtplat::MsgBox("This item is no longer in the database. Nothing was changed.", qtplat::vbExclamation);
        Unload();
        return;
    }
    TreeNode node;
    node.key = RecordID;
    node.text = texts.title;
    // No picture chosen: the row and the node keep theirs.
    if (imcIcons->currentIndex() >= 0) node.image = modMain::ImageKey(imcIcons->currentData().toInt());
    // Only the bold bit follows the box. Every other bit of RecFlags is kept as it was read.
    RecFlags = chkBold->isChecked() ? (RecFlags | modMain::kRowBold) : (RecFlags & ~modMain::kRowBold);
    node.colour = picColor->BackColor();
    node.bold = chkBold->isChecked();
    // Title goes first. A record adds its three texts, then the image if one is chosen, and the
    // flags always come last.
    std::vector<std::pair<const char*, trace::Secret>> values{{"Title", texts.title}};
    if (isRecord_) {
        values.emplace_back("Login", texts.login);
        values.emplace_back("Password", texts.password);
        values.emplace_back("Description", texts.description);
    }
    if (!node.image.empty()) values.emplace_back("Image", node.image);
    // For example, colour 255 with flag bits 1 is stored as "255|1".
    values.emplace_back("Flags", vb::CStr(node.colour) + "|" + vb::CStr(RecFlags));
    // Every column is looked up before any value is written, so a row of a
    // table that lacks one is left whole rather than changed in part.
    for (const auto& [column, value] : values) {
        // A column number of 1 or more means the column exists.
        if (db->FindField(table, column) >= 1) continue;
        modMain::DbgPrint(std::string(TraceName()) + ": the table has no column " + column + "; nothing saved");
        qtplat::MsgBox(kNotChanged, qtplat::vbExclamation);
        return;
    }
    for (const auto& [column, value] : values) {
        // A nonzero result is a refusal. The message is shown, the tree is not updated and the
        // dialog stays open.
        if (db->SetTblFldValNm(table, row, column, value) == 0) continue;
        modMain::DbgPrint(std::string(TraceName()) + ": the table refused " + column + " of \"" + RecordID + "\"");
        qtplat::MsgBox(kNotChanged, qtplat::vbExclamation);
        return;
    }
    // The tree changes only after every value has been written.
    tree_.UpdateTreeNode(node);
    Unload();
}
TRACE_BOUNDARY
