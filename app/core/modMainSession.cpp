#include "app/core/modMainSession.h"

#include <memory>

#include "app/core/CoreView.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainOptions.h"
#include "app/core/modMainTree.h"
#include "app/core/modMainUsers.h"
#include "app/trace/Trace.h"

namespace modMain {

namespace {

// The key of the logged-in user and the hash it was derived from
// (state.HeldKey, state.HeldHash) are no globals of the report: the report
// shows the session through CurUsPasw. Every operation of the session below
// opens its trace frame, as every procedure of the program does, so a report
// shows where a login, a save or a password change was.

void HoldKey(const trace::Secret& hash, trace::Secret key) {
    state.HeldHash = hash;
    state.HeldKey = std::move(key);
}

void ForgetKey() {
    state.HeldHash.clear();
    state.HeldKey.clear();
}

// What a locked or logged-out program no longer needs and must not keep: the
// hash and its key, a hash the password dialog left, the generator's last
// password and the last search text (either may be a record's value), and
// what the frames of the session's work left on the stack below this one.
void DropSessionSecrets() {
    TRACE_MOD(modMain, "DropSessionSecrets");
    CurUsPasw.clear();
    ForgetKey();
    FrmPaswEnetered.clear();
    LastGenPasw.clear();
    LastFindText.clear();
    trace::WipeStackBelow();
}

// The password dialog's hash, which is used once and not left in its result.
trace::Secret TakeEnteredHash() {
    trace::Secret hash = std::move(FrmPaswEnetered);
    FrmPaswEnetered.clear();
    return hash;
}

// The user's previous database is saved before another user's replaces it,
// unless its file was deleted meanwhile. The held key must still open that
// file: a key that does not would lock the previous user out of it.
void SaveBeforeSwitch(const std::string& nextUser) {
    if (CurUser.empty() || CurUser == nextUser || !CurUsDB || CurUsDB->TabNum() == 0) return;
    if (!FileExist(CurUsDBPath)) return;
    if (TestUsKey(CurUsDBPath, CurUsKey()) != 1 || SaveUsDB(CurUsDB, CurUsKey()) != kSaved)
        DbgPrint("FullUserLoad: the previous user's database was not saved");
}

}  // namespace

const trace::Secret& CurUsKey() {
    TRACE_MOD(modMain, "CurUsKey");
    if (state.HeldKey.empty() || !(state.HeldHash == CurUsPasw)) HoldKey(CurUsPasw, GetTruePasw(CurUsPasw));
    return state.HeldKey;
}

std::optional<std::int32_t> FullUserLoad(const std::string& UsName, const trace::Secret& UsPasw) {
    TRACE_MOD(modMain, "FullUserLoad", TV(UsName), TV(UsPasw));
    SaveBeforeSwitch(UsName);
    CurUsDB = std::make_shared<clsDatabase>();
    ForgetPartialLoad();
    if (!IsSafeUserName(UsName)) {
        DbgPrint("FullUserLoad: refused the user name " + UsName);
        return 100;
    }
    const std::string UsPath = UserFilePath(UsName);
    TRACE_LOCAL_PATH(UsPath);
    trace::Secret key = GetTruePasw(UsPasw);
    const std::int32_t r = LoadUser(UsPath, key);
    TRACE_LOCAL(r);
    if (r < 0) return r == -4 ? -1 : 100;

    CurUsPasw = UsPasw;
    HoldKey(UsPasw, std::move(key));
    CurUsDBPath = UsPath;
    CurUsDB->Path(CurUsDBPath);
    CurUser = UsName;
    CoreView& view = MainView();
    view.ClearTree();
    view.ClearValueBox();
    OptionSlot(Option::LastUser) = UsName;
    SaveConfig(ProgCfgPath);
    ShowUsDBInTreeView(*CurUsDB, view);
    view.SelectTreeNode(kRootKey);
    view.EnableToolbarButton("btnDelFolder", false);
    view.EnableToolbarButton("btnDelRec", false);
    if (!PartialLoadFile.empty()) view.TellPartialLoad(PartialLoadCopy, PartialLoadReason);
    return std::nullopt;
}

std::optional<std::int32_t> LogInWithEnteredHash(const std::string& UsName) {
    TRACE_MOD(modMain, "LogInWithEnteredHash", TV(UsName));
    const trace::Secret UsPasw = TakeEnteredHash();
    return FullUserLoad(UsName, UsPasw);
}

std::int32_t SaveCurUser() {
    TRACE_MOD(modMain, "SaveCurUser");
    return SaveUsDB(CurUsDB, CurUsKey());
}

std::int32_t ChangeCurUsPasw(const trace::Secret& NewPasw) {
    TRACE_MOD(modMain, "ChangeCurUsPasw", TV(NewPasw));
    // The new hash is the session's only once the file opens with it: the
    // save writes a new file beside the old one and renames it over the old
    // one only when everything was written.
    trace::Secret key = GetTruePasw(NewPasw);
    const std::int32_t r = SaveUsDB(CurUsDB, key);
    if (r == kSaved) {
        CurUsPasw = NewPasw;
        HoldKey(NewPasw, std::move(key));
    }
    return r;
}

void CloseCurUsDB() {
    TRACE_MOD(modMain, "CloseCurUsDB");
    MDFM->DeleteDBFromCol(CurUsDB->Path());
    CurUsDB = std::make_shared<clsDatabase>();
    // The password brings the user back through a new login, which derives
    // its own key: a locked program holds no secret.
    DropSessionSecrets();
}

void ResumeWithEnteredHash() {
    TRACE_MOD(modMain, "ResumeWithEnteredHash");
    // The dialog checked this hash against the user's file; where it is the
    // one already held, so is its key.
    CurUsPasw = TakeEnteredHash();
}

void ReleaseDatabases() {
    TRACE_MOD(modMain, "ReleaseDatabases");
    CurUsDB.reset();
    MDFM.reset();
    ForgetKey();
}

void UnloadUser() {
    TRACE_MOD(modMain, "UnloadUser");
    CurUsDB = std::make_shared<clsDatabase>();
    ForgetPartialLoad();
    DropSessionSecrets();
    CurUsDBPath.clear();
    CurUser.clear();
    CoreView& view = MainView();
    view.ClearTree();
    view.ClearValueBox();
    OptionSlot(Option::LastUser) = "";
    SaveConfig(ProgCfgPath);
    view.ClearTree();
}

}  // namespace modMain
