/*
 * A modal dialog for picking which user's database to work with: it lists the users found in the
 * database folder and lets the user log in as one, add one, delete one or change the folder. The
 * constructor builds the controls and wires each button to a handler. Form_Load fills the list and
 * the captions. Every handler reads the chosen name through SelectedUser, which returns the stored
 * raw name rather than the shown text. After any nested dialog or message box, handlers check
 * IsLoaded before touching the list, since the dialog may have been unloaded meanwhile.
 */
#include "app/dialogs/frmSelectUser.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/modLang.h"
#include "app/core/modMain.h"
#include "app/core/modMainOptions.h"
#include "app/core/modMainUserFiles.h"
#include "app/core/modMainUsers.h"
#include "app/dialogs/VbKeys.h"
#include "app/dialogs/frmAddUser.h"
#include "app/dialogs/frmPassword.h"
#include "app/dialogs/modMasterPasw.h"
#include "app/trace/Trace.h"
#include "platform/VbError.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/Desktop.h"

namespace {

// Shown when IsSafeUserName rejects the name. That check runs before any path is built or any file
// is touched.
constexpr const char* kUnsafeName = "This name cannot be a user's file name; nothing has been deleted.";
constexpr const char* kNotDeleted = "The database file of this user could not be deleted.";

}  // namespace

frmSelectUser::frmSelectUser() : VbDialog("frmSelectUser", Owner::MainWindow) {
    setWindowTitle(QStringLiteral("Select User"));
    lstUsers = Control<QListWidget>("lstUsers");
    lstUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdChooseUser = Control<QPushButton>("cmdChooseUser");
    cmdChooseUser->setText(QStringLiteral("Select this user"));
    cmdAddUser = Control<QPushButton>("cmdAddUser");
    cmdAddUser->setText(QStringLiteral("Add new user"));
    cmdDelUser = Control<QPushButton>("cmdDelUser");
    cmdDelUser->setText(QStringLiteral("Delete this user"));
    cmdChangePath = Control<QPushButton>("cmdChangePath");
    cmdChangePath->setText(QStringLiteral("Change databases path"));
    cmdExit = Control<QPushButton>("cmdExit");
    cmdExit->setText(QStringLiteral("Back"));

    // The list gets stretch factor 1, so resizing the dialog widens the list. The stretch in the
    // button column pushes Back to the bottom.
    auto* row = new QHBoxLayout(this);
    row->addWidget(lstUsers, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {cmdChooseUser, cmdAddUser, cmdDelUser, cmdChangePath}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    row->addLayout(buttons);
    lstUsers->setMinimumSize(200, 220);

    connect(cmdChooseUser, &QPushButton::clicked, this, [this] { cmdChooseUser_Click(); });
    connect(lstUsers, &QListWidget::itemDoubleClicked, this, [this] { lstUsers_DblClick(); });
    connect(cmdAddUser, &QPushButton::clicked, this, [this] { cmdAddUser_Click(); });
    connect(cmdDelUser, &QPushButton::clicked, this, [this] { cmdDelUser_Click(); });
    connect(cmdChangePath, &QPushButton::clicked, this, [this] { cmdChangePath_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmSelectUser::Show() {
    // Each call builds a fresh dialog that lives only for the ShowModal call, so no selection or
    // list survives between showings.
    frmSelectUser dialog;
    dialog.ShowModal();
}

void frmSelectUser::Form_Load() {
    TRACE("Form_Load");
    TraceLoaded();
    ListUsers();
    ShowFormLang();
}

void frmSelectUser::ListUsers() {
    TRACE("ListUsers");
    trace::VbArray<std::string> names;
    TRACE_LOCAL(names);
    // FindUsers fills names from the folder held in the DBPath option. The array is 1-based with
    // an inclusive UBound, and stays unallocated when nothing is found, so the list is left empty
    // after the clear.
    modMain::FindUsers(modMain::OptionSlot(modMain::Option::DBPath), names);
    lstUsers->clear();
    if (!names.Allocated()) return;
    QListWidgetItem* chosen = nullptr;
    for (long i = 1; i <= names.UBound(); ++i) {
        auto* item = new QListWidgetItem(qtplat::AnsiToQString(names(i)), lstUsers);
        // The name as the folder gave it, whatever the display makes of it.
        item->setData(Qt::UserRole, QByteArray::fromStdString(names(i)));
        // Only the first row equal to CurUser is kept. An empty CurUser matches nothing, so the
        // first row is selected instead. For example, names Ann and Bob with CurUser Bob select
        // Bob's row.
        if (!chosen && !modMain::CurUser.empty() && names(i) == modMain::CurUser) chosen = item;
    }
    // A name is selected from the start, where the focus frame is, so the
    // buttons act on it without a click first: the logged-in user's, else
    // the first.
    if (!chosen) chosen = lstUsers->item(0);
    if (chosen) lstUsers->setCurrentItem(chosen, QItemSelectionModel::ClearAndSelect);
}

void frmSelectUser::ShowFormLang() {
    TRACE("ShowFormLang");
    SetTitle(110);
    SetCaption(cmdChooseUser, 94);
    SetCaption(cmdAddUser, 95);
    SetCaption(cmdDelUser, 96);
    SetCaption(cmdChangePath, 97);
    SetCaption(cmdExit, 98);
}

void frmSelectUser::Form_Activate() {
    TRACE("Form_Activate");
    ApplyAlwaysOnTop();
}

void frmSelectUser::Form_KeyDown(int& KeyCode, int Shift) {
    TRACE("Form_KeyDown", TV(KeyCode), TV(Shift));
    // Escape behaves like the Back button.
    if (KeyCode == vbkeys::vbKeyEscape) cmdExit_Click();
}

std::string frmSelectUser::SelectedUser() const {
    TRACE("SelectedUser");
    const QList<QListWidgetItem*> selected = lstUsers->selectedItems();
    if (selected.isEmpty()) return {};
    // Reads the UserRole bytes, not the display text, so a name that does not convert cleanly for
    // display still matches its file. Single selection means the front item is the only one.
    return selected.front()->data(Qt::UserRole).toByteArray().toStdString();
}

void frmSelectUser::cmdChooseUser_Click() try {
    TRACE("cmdChooseUser_Click");
    const std::string UsName = SelectedUser();
    TRACE_LOCAL(UsName);
    if (UsName.empty()) {
        qtplat::MsgBox(modLang::Texts(140), qtplat::vbInformation);
        return;
    }
    // Picking the user who is already logged in only shows a message; no password is asked.
    if (UsName == modMain::CurUser) {
        qtplat::MsgBox(modLang::Texts(12), qtplat::vbInformation);
        return;
    }
    frmPassword::Ask(UsName);
    // Login goes ahead only if this dialog is still loaded and the password dialog left
    // FrmPaswResult at 1. LogInUser reports its own failure, so its result is not needed here.
    if (!IsLoaded() || modMain::FrmPaswResult != 1) return;
    modMasterPasw::LogInUser(UsName);
}
TRACE_BOUNDARY

void frmSelectUser::lstUsers_DblClick() try {
    TRACE("lstUsers_DblClick");
    cmdChooseUser_Click();
}
TRACE_BOUNDARY

void frmSelectUser::cmdAddUser_Click() try {
    TRACE("cmdAddUser_Click");
    frmAddUser::Show(Owner::None);
    // Refreshes the list so the new user appears, but only while this dialog is still open.
    if (IsLoaded()) ListUsers();
}
TRACE_BOUNDARY

void frmSelectUser::cmdDelUser_Click() try {
    TRACE("cmdDelUser_Click");
    const std::string UsName = SelectedUser();
    TRACE_LOCAL(UsName);
    if (UsName.empty()) {
        qtplat::MsgBox(modLang::Texts(140), qtplat::vbInformation);
        return;
    }
    // The question is text 4 followed by the name in quotes, with text 5 as the title.
    const int answer = qtplat::MsgBox(modLang::Texts(4) + " \"" + UsName + "\"", qtplat::vbYesNo | qtplat::vbQuestion,
                                      modLang::Texts(5));
    if (!IsLoaded() || answer == qtplat::vbNo) return;
    DeleteUserFile(UsName);
    if (IsLoaded()) ListUsers();
}
TRACE_BOUNDARY

void frmSelectUser::DeleteUserFile(const std::string& UsName) {
    TRACE("DeleteUserFile", TV(UsName));
    if (!modMain::IsSafeUserName(UsName)) {
        qtplat::MsgBox(kUnsafeName, qtplat::vbCritical);
        return;
    }
    const std::string UsPath = modMain::UserFilePath(UsName);
    TRACE_LOCAL_PATH(UsPath);
    // Once the logged-in user's file is gone the next save would write it
    // again: that user is logged out as well.
    const bool loggedIn = !modMain::CurUser.empty() && modMain::SameFile(UsPath, modMain::CurUsDBPath);
    try {
        modMain::DeleteUser(UsName, UsPath);
    } catch (const vb::VbError& e) {
        // A folder of that name, or a file the system keeps: nothing else is
        // touched and the user is told.
        if (e.Number() != vb::errPathFileAccess) throw;
        trace_frame_.Recover();
        qtplat::MsgBox(kNotDeleted, qtplat::vbCritical);
        return;
    }
    // Reached only after a successful delete; a failed delete returns earlier and leaves the login
    // as it was.
    if (loggedIn) modMain::UnloadUser();
}

void frmSelectUser::cmdChangePath_Click() try {
    TRACE("cmdChangePath_Click");
    const int answer = qtplat::MsgBox(modLang::Texts(19), qtplat::vbYesNo | qtplat::vbInformation);
    if (!IsLoaded() || answer == qtplat::vbNo) return;
    // The picker belongs to this dialog, so it never opens behind it.
    modMain::ChaneDBPath(this);
    // The list shows the users of the folder the other buttons work on.
    if (IsLoaded()) ListUsers();
}
TRACE_BOUNDARY

void frmSelectUser::cmdExit_Click() try {
    TRACE("cmdExit_Click");
    // Closing the dialog lets the ShowModal call in Show return.
    Unload();
}
TRACE_BOUNDARY
