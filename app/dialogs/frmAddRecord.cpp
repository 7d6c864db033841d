/*
 * Adds a record under the node rParent, with the title starting as the default new-record text. OK
 * confirms that the database noted at load is still open and stops if TellRowRefusal reports a
 * refusal. It then adds the record to the database and the tree and closes.
 */
#include "app/dialogs/frmAddRecord.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/core/modMain.h"
#include "app/core/modMainTree.h"
#include "app/trace/Trace.h"
#include "platform/qt/AnsiText.h"

frmAddRecord::frmAddRecord(CoreView& tree) : RowDialog("frmAddRecord", RowKind::Record), tree_(tree) {
    setWindowTitle(QStringLiteral("Add Record"));
    txtTitle->setText(qtplat::AnsiToQString(modMain::NewRecordText()));
    cmdOk = Control<QPushButton>("cmdOk");
    cmdOk->setText(QStringLiteral("Ok"));
    AddButtonRow(cmdOk);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    txtTitle->setFocus();
}

// The dialog lives on the stack for the modal run. rParent is set before ShowModal, so Form_Load
// and OK see it.
void frmAddRecord::Show(const std::string& rParent, CoreView& tree) {
    frmAddRecord dialog(tree);
    dialog.rParent = rParent;
    dialog.ShowModal();
}

std::string frmAddRecord::DumpModuleVars() const { return trace::DumpVariable("rParent", rParent); }

void frmAddRecord::Form_Load() {
    TRACE("Form_Load");
    TraceLoaded();
    modMain::DbgPrint("FUNC: frmAddRecord.Form_Load");
    // Noted here so Confirm can refuse if another database is opened meanwhile.
    NoteDatabase();
    ShowFormLang();
}

void frmAddRecord::ShowFormLang() {
    TRACE("ShowFormLang");
    SetTitle(101);
    ShowRowCaptions();
    SetCaption(cmdOk, 25);
    SetCaption(cmdCancel, 24);
}

void frmAddRecord::Form_Activate() {
    TRACE("Form_Activate");
    ApplyAlwaysOnTop();
}

void frmAddRecord::cmdOk_Click() try {
    TRACE("cmdOk_Click");
    const std::optional<Confirmed> confirmed = Confirm();
    if (!confirmed) return;
    // The dialog stays open, so nothing the user typed is lost.
    if (modMain::TellRowRefusal(*confirmed->db, false, "frmAddRecord")) return;
    const RowTexts& texts = confirmed->texts;
    std::string id = modMain::AddRecordToDBAndTree(rParent, texts.title, texts.login, texts.password, texts.description,
                                                   *confirmed->db, tree_);
    // The new row's key is only traced.
    TRACE_LOCAL(id);
    Unload();
}
TRACE_BOUNDARY
