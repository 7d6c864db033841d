// The File, View, Tools, Help and tray menu commands and the toolbar.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <cmath>

#include "app/core/modLang.h"
#include "app/core/modMain.h"
#include "app/core/modMainOptions.h"
#include "app/core/modMainRemovable.h"
#include "app/core/modMainUsers.h"
#include "app/mainwindow/RecordTree.h"
#include "app/mainwindow/Twips.h"
#include "app/mainwindow/frmMain.h"
#include "platform/VbError.h"
#include "platform/qt/Desktop.h"

using modMain::Option;

namespace {

// Where "Ask support" writes to.
constexpr const char* kSupportAddress = "support@quellon-pm.invalid";

// Told when the copy to a removable device failed (a full drive, say).
constexpr const char* kNotInstalled = "The program and its data could not be copied to the removable device (";
// Appended after the error's description, so that the message kNotInstalled + description + this
// tail closes the parenthesis around the description.
constexpr const char* kNotInstalledTail =
    "). What this copy had added there has been removed again. The program, its data and your changes here are "
    "as they were.";

// Told when the save command could not write the database.
constexpr const char* kNotSaved =
    "The database could not be saved. The file on disk is as it was before; your changes stay in the program.";

// Only a Yes answer gives true; every other return of MsgBox counts as no.
bool AskYesNo(const std::string& prompt) {
    return qtplat::MsgBox(prompt, qtplat::vbYesNo | qtplat::vbQuestion) == qtplat::vbYes;
}

// The text form in which the checkable View items are written to the options.
const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

// Each handler here is a function-try-block: the try before the body and TRACE_BOUNDARY after it
// enclose the whole handler, so TRACE_BOUNDARY must supply its catch clauses.
void frmMain::mnuFileAddUser_Click() try {
    TRACE("mnuFileAddUser_Click");
    ShowDialog("frmAddUser");
}
TRACE_BOUNDARY

void frmMain::mnuFileDelCurUser_Click() try {
    TRACE("mnuFileDelCurUser_Click");
    // An empty CurUser means no user is loaded: text 11 is shown and DeleteUser is never called
    // with an empty name.
    if (modMain::CurUser.empty()) {
        qtplat::MsgBox(modLang::Texts(11), qtplat::vbInformation);
        return;
    }
    // The prompt is text 4 followed by the quoted name, so for user Ann it reads <text 4> "Ann".
    if (!AskYesNo(modLang::Texts(4) + " \"" + modMain::CurUser + "\"")) return;
    // The name and database path are handed over while they are still the current ones; UnloadUser
    // runs only after the delete.
    modMain::DeleteUser(modMain::CurUser, modMain::CurUsDBPath);
    modMain::UnloadUser();
}
TRACE_BOUNDARY

void frmMain::mnuFileSelectUser_Click() try {
    TRACE("mnuFileSelectUser_Click");
    ShowDialog("frmSelectUser");
}
TRACE_BOUNDARY

void frmMain::mnuFileUnloadUser_Click() try {
    TRACE("mnuFileUnloadUser_Click");
    // Only OK unloads the user; Cancel or closing the box leaves everything as it was.
    if (qtplat::MsgBox(modLang::Texts(139), qtplat::vbOKCancel) == qtplat::vbOK) modMain::UnloadUser();
}
TRACE_BOUNDARY

void frmMain::mnuFileChangeUsPasw_Click() try {
    TRACE("mnuFileChangeUsPasw_Click");
    // The dialog opens only after a Yes and is given the current user's name.
    if (!AskYesNo(modLang::Texts(22))) return;
    ShowDialog("frmChangeUsPasw", modMain::CurUser);
}
TRACE_BOUNDARY

void frmMain::mnuFileSaveDB_Click() try {
    TRACE("mnuFileSaveDB_Click");
    const std::int32_t r = modMain::SaveCurUser();
    TRACE_LOCAL(r);
    // The success text 21 is shown only for kSaved; every other result goes to TellIfNotSaved,
    // which stays silent for kSaveNotLoaded as well.
    if (r == modMain::kSaved)
        qtplat::MsgBox(modLang::Texts(21), qtplat::vbInformation);
    else
        TellIfNotSaved(r);
}
TRACE_BOUNDARY

void frmMain::TellIfNotSaved(std::int32_t saved) {
    TRACE("TellIfNotSaved", TV(saved));
    // kSaved and kSaveNotLoaded pass silently; any other result, including codes not named here,
    // shows kNotSaved.
    if (saved != modMain::kSaved && saved != modMain::kSaveNotLoaded) qtplat::MsgBox(kNotSaved, qtplat::vbExclamation);
}

void frmMain::mnuFileBackup_Click() try {
    TRACE("mnuFileBackup_Click");
    ShowDialog("frmRestore");
}
TRACE_BOUNDARY

void frmMain::mnuFileExit_Click() try {
    TRACE("mnuFileExit_Click");
    if (!AskYesNo(modLang::Texts(1))) return;
    // Set before close() so Form_QueryUnload does not ask a second time and Form_Unload goes on to
    // ExitWork; if ExitWork refuses, Form_Unload sets it back to false.
    ForceExit = true;
    close();
}
TRACE_BOUNDARY

void frmMain::mnuViewToolBar_Click() try {
    TRACE("mnuViewToolBar_Click");
    // The action has already turned its check mark over.
    modMain::SetOption(Option::Toolbar, BoolText(mnuViewToolBar->isChecked()));
    // The option is written first and DoConfig runs after it.
    DoConfig();
}
TRACE_BOUNDARY

void frmMain::mnuViewStatusbar_Click() try {
    TRACE("mnuViewStatusbar_Click");
    modMain::SetOption(Option::StatusBar, BoolText(mnuViewStatusbar->isChecked()));
    DoConfig();
}
TRACE_BOUNDARY

void frmMain::mnuViewOnTop_Click() try {
    TRACE("mnuViewOnTop_Click");
    modMain::SetOption(Option::OnTop, BoolText(mnuViewOnTop->isChecked()));
    // Unlike the toolbar and status bar items, this one is applied directly through ApplyOnTop
    // rather than through DoConfig.
    ApplyOnTop(mnuViewOnTop->isChecked());
}
TRACE_BOUNDARY

void frmMain::mnuToolsGenerator_Click() try {
    TRACE("mnuToolsGenerator_Click");
    ShowDialog("frmPaswGenerator");
}
TRACE_BOUNDARY

void frmMain::mnuToolsFlash_Click() try {
    TRACE("mnuToolsFlash_Click");
    // A plain folder choice: no edit box and no start folder.
    std::string path;
    // path is filled in by the folder dialog; a false return ends the command with nothing copied
    // and nothing shown.
    if (!modMain::dlgBrowseFolder(this, path, "Choose removable device", false, false)) return;
    // r stays 0 unless the install returns; only a result of 1 is reported as success with text
    // 132, and any other value shows nothing.
    std::int32_t r = 0;
    try {
        r = modMain::InstallToRemovableDevice(path);
    } catch (const vb::VbError& e) {
        // A full or write-protected drive ends nothing: the copy has taken
        // out what it added there, and the program goes on as it was.
        trace_frame_.Recover();
        // The description and the error number go to the debug log; the user sees only the
        // description.
        modMain::DbgPrint("Install to removable device failed: " + e.Description() + " (error " +
                          std::to_string(e.Number()) + ")");
        // The description is placed between kNotInstalled and kNotInstalledTail, so it appears
        // inside the parentheses.
        qtplat::MsgBox(kNotInstalled + e.Description() + kNotInstalledTail, qtplat::vbExclamation);
        return;
    }
    if (r == 1) qtplat::MsgBox(modLang::Texts(132), qtplat::vbInformation);
}
TRACE_BOUNDARY

void frmMain::mnuToolsClearClip_Click() try {
    TRACE("mnuToolsClearClip_Click");
    // This clears the system clipboard, whatever program put its contents there.
    QGuiApplication::clipboard()->clear();
}
TRACE_BOUNDARY

void frmMain::mnuToolsFind_Click() try {
    TRACE("mnuToolsFind_Click");
    ShowDialog("frmFind");
}
TRACE_BOUNDARY

void frmMain::mnuToolsOptions_Click() try {
    TRACE("mnuToolsOptions_Click");
    ShowDialog("frmOptions");
}
TRACE_BOUNDARY

void frmMain::mnuHelpContents_Click() try {
    TRACE("mnuHelpContents_Click");
    // The readme is opened by name from the folder given by Pt(AppPath()).
    qtplat::ShellOpen(modMain::Pt(modMain::AppPath()) + "readme.txt");
}
TRACE_BOUNDARY

void frmMain::mnuHelpAskSupport_Click() try {
    TRACE("mnuHelpAskSupport_Click");
    // A mailto: target built from kSupportAddress.
    qtplat::ShellOpen(std::string("mailto:") + kSupportAddress);
}
TRACE_BOUNDARY

void frmMain::mnuHelpAbout_Click() try {
    TRACE("mnuHelpAbout_Click");
    ShowDialog("frmAbout");
}
TRACE_BOUNDARY

void frmMain::mnuTrayShow_Click() try {
    TRACE("mnuTrayShow_Click");
    // show comes first because tray mode may have hidden the window; raise and activateWindow then
    // bring it to the front, and the record tree takes the keyboard focus.
    show();
    raise();
    activateWindow();
    trvDatabase->setFocus();
}
TRACE_BOUNDARY

void frmMain::mnuTrayGenPasw_click() try {
    TRACE("mnuTrayGenPasw_click");
    // The tray items call the File and Tools handlers, so they ask the same questions and show the
    // same messages.
    mnuToolsGenerator_Click();
}
TRACE_BOUNDARY

void frmMain::mnuTraySaveDB_Click() try {
    TRACE("mnuTraySaveDB_Click");
    mnuFileSaveDB_Click();
}
TRACE_BOUNDARY

void frmMain::mnuTraySelectUser_Click() try {
    TRACE("mnuTraySelectUser_Click");
    mnuFileSelectUser_Click();
}
TRACE_BOUNDARY

void frmMain::mnuTrayExit_Click() try {
    TRACE("mnuTrayExit_Click");
    mnuFileExit_Click();
}
TRACE_BOUNDARY

void frmMain::tlbToolbar_ButtonClick(int ButtonIndex, const std::string& ButtonKey) try {
    TRACE("tlbToolbar_ButtonClick", TV(ButtonIndex), TV(ButtonKey));
    // Buttons are dispatched by key, not by index; keys with no branch here, such as the
    // separators, do nothing.
    if (ButtonKey == "btnAddUser") {
        mnuFileAddUser_Click();
    } else if (ButtonKey == "btnDelUser") {
        mnuFileDelCurUser_Click();
    } else if (ButtonKey == "btnSelectUser") {
        mnuFileSelectUser_Click();
    } else if (ButtonKey == "btnAddFolder") {
        // The folder and record buttons go through RunOnSelectedNode with the same handlers as the
        // tree's context menu.
        RunOnSelectedNode(&frmMain::mnuContextTrvAddFolder_Click);
    } else if (ButtonKey == "btnDelFolder") {
        RunOnSelectedNode(&frmMain::mnuContextTrvDelFolder_Click);
    } else if (ButtonKey == "btnAddRec") {
        RunOnSelectedNode(&frmMain::mnuContextTrvAddRec_Click);
    } else if (ButtonKey == "btnDelRec") {
        RunOnSelectedNode(&frmMain::mnuContextTrvDelRec_Click);
    } else if (ButtonKey == "btnRename") {
        mnuContextTrvRename_Click();
    } else if (ButtonKey == "btnFind") {
        mnuToolsFind_Click();
    }
}
TRACE_BOUNDARY

void frmMain::picTrayHook_MouseDown(int Button, int Shift, float X, float Y) try {
    TRACE("picTrayHook_MouseDown", TV(Button), TV(Shift), TV(X), TV(Y));
    // A notification icon's message number arrives here in X.
    const long message = std::lround(X / twips::kPerPixel);
    // 515 shows the window and 517 opens the tray menu at the pointer; any other number is
    // ignored.
    if (message == 515)
        mnuTrayShow_Click();
    else if (message == 517)
        mnuTray->popup(QCursor::pos());
}
TRACE_BOUNDARY
