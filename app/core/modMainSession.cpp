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

// The key of the logged-in user (state.HeldKey) is no global of the report:
// the report shows the session through CurUsPasw. Every operation of the
// session below opens its trace frame, as every procedure of the program
// does, so a report shows where a login, a save or a password change was.

void ForgetCheckedKey() {
    state.CheckedHash.clear();
    state.CheckedKey.clear();
}

// What a locked or logged-out program no longer needs and must not keep: the
// hash and its key, a hash the password dialog left with the key its check
// derived, the generator's last password and the last search text (either
// may be a record's value), and what the frames of the session's work left on
// the stack below this one.
void DropSessionSecrets() {
    TRACE_MOD(modMain, "DropSessionSecrets");
    state.CurUsPasw.clear();
    state.HeldKey.clear();
    ForgetEnteredPasw();
    LastGenPasw.clear();
    LastFindText.clear();
    trace::WipeStackBelow();
}

// The key of the password dialog's hash when one is at hand: the one its
// check derived, or the session's own when the hash is the session's; empty
// otherwise. The key the check kept is given up either way.
trace::Secret KeyAtHand(const trace::Secret& hash) {
    TRACE_MOD(modMain, "KeyAtHand", TV(hash));
    trace::Secret key;
    if (!state.CheckedKey.empty() && state.CheckedHash == hash)
        key = std::move(state.CheckedKey);
    else if (!state.HeldKey.empty() && state.CurUsPasw == hash)
        key = state.HeldKey;
    ForgetCheckedKey();
    return key;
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

// Loads the user file `UsPath` of `UsName` under the hash and its key (an
// empty key is derived here) and makes it the session's: LoadUser's result.
// A failed load keeps the hash and key that were the session's.
std::int32_t LoadSession(const std::string& UsName, const std::string& UsPath, const trace::Secret& UsPasw,
                         trace::Secret key) {
    TRACE_MOD(modMain, "LoadSession", TV(UsName), TV_PATH(UsPath), TV(UsPasw));
    if (key.empty()) key = GetTruePasw(UsPasw);
    LoadedUser loaded = LoadUser(UsPath, key);
    TRACE_LOCAL(loaded.result);
    if (loaded.result < 0) return loaded.result;
    state.CurUsDB = std::move(loaded.db);
    state.CurUsPasw = UsPasw;
    state.HeldKey = std::move(key);
    state.CurUsDBPath = UsPath;
    CurUsDB->Path(CurUsDBPath);
    state.CurUser = UsName;
    return loaded.result;
}

// The program's login under a hash and its key (empty: derived once the
// name is known to be safe): FullUserLoad's result.
std::optional<std::int32_t> LogInWithKey(const std::string& UsName, const trace::Secret& UsPasw, trace::Secret key) {
    TRACE_MOD(modMain, "LogInWithKey", TV(UsName), TV(UsPasw));
    SaveBeforeSwitch(UsName);
    state.CurUsDB = std::make_shared<clsDatabase>();
    ForgetPartialLoad();
    if (!IsSafeUserName(UsName)) {
        DbgPrint("FullUserLoad: refused the user name " + UsName);
        return 100;
    }
    const std::int32_t r = LoadSession(UsName, UserFilePath(UsName), UsPasw, std::move(key));
    TRACE_LOCAL(r);
    if (r < 0) return r == -4 ? -1 : 100;
    OptionSlot(Option::LastUser) = UsName;
    // The previous tree goes before the options are saved: a message that
    // they could not be must not show it over the new session.
    CoreView& view = MainView();
    view.ClearTree();
    view.ClearValueBox();
    SaveConfig(ProgCfgPath);
    ShowLoggedInUser(true);
    return std::nullopt;
}

}  // namespace

const trace::Secret& CurUsKey() { return state.HeldKey; }

void OpenSession() {
    TRACE_MOD(modMain, "OpenSession");
    state.MDFM = std::make_shared<clsDataFilesManager>();
    state.CurUsDB = std::make_shared<clsDatabase>();
}

std::int32_t CheckEnteredPasw(const std::string& UPath, const trace::Secret& Pasw) {
    TRACE_MOD(modMain, "CheckEnteredPasw", TV_PATH(UPath), TV(Pasw));
    ForgetCheckedKey();
    if (!FileExist(UPath)) return 2;
    trace::Secret key = GetTruePasw(Pasw);
    const std::int32_t r = TestUsKey(UPath, key);
    if (r == 1) {
        state.CheckedHash = Pasw;
        state.CheckedKey = std::move(key);
    }
    return r;
}

void ForgetEnteredPasw() {
    FrmPaswEnetered.clear();
    ForgetCheckedKey();
}

std::optional<std::int32_t> LogInWithEnteredHash(const std::string& UsName, LogInAs how) {
    TRACE_MOD(modMain, "LogInWithEnteredHash", TV(UsName));
    // The hash is used once and not left in the dialog's result.
    const trace::Secret UsPasw = std::move(FrmPaswEnetered);
    FrmPaswEnetered.clear();
    trace::Secret key = KeyAtHand(UsPasw);
    if (how == LogInAs::Load) return LogInWithKey(UsName, UsPasw, std::move(key));
    // The dialog checked this hash against the user's file, whose database
    // stayed open through the lock.
    state.CurUsPasw = UsPasw;
    state.HeldKey = key.empty() ? GetTruePasw(UsPasw) : std::move(key);
    ShowLoggedInUser(false);
    return std::nullopt;
}

std::optional<std::int32_t> FullUserLoad(const std::string& UsName, const trace::Secret& UsPasw) {
    TRACE_MOD(modMain, "FullUserLoad", TV(UsName), TV(UsPasw));
    return LogInWithKey(UsName, UsPasw, trace::Secret());
}

std::int32_t OpenUserFile(const std::string& UPath, const trace::Secret& UsPasw) {
    TRACE_MOD(modMain, "OpenUserFile", TV_PATH(UPath), TV(UsPasw));
    return LoadSession(UserNameOfPath(UPath), UPath, UsPasw, trace::Secret());
}

void ShowLoggedInUser(bool tellPartialLoad) {
    TRACE_MOD(modMain, "ShowLoggedInUser", TV(tellPartialLoad));
    CoreView& view = MainView();
    view.ClearTree();
    view.ClearValueBox();
    ShowUsDBInTreeView(*CurUsDB, view);
    view.SelectTreeNode(kRootKey);
    view.EnableToolbarButton("btnDelFolder", false);
    view.EnableToolbarButton("btnDelRec", false);
    if (tellPartialLoad && !PartialLoadFile.empty()) view.TellPartialLoad(PartialLoadCopy, PartialLoadReason);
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
        state.CurUsPasw = NewPasw;
        state.HeldKey = std::move(key);
    }
    return r;
}

void CloseCurUsDB() {
    TRACE_MOD(modMain, "CloseCurUsDB");
    MDFM->DeleteDBFromCol(CurUsDB->Path());
    state.CurUsDB = std::make_shared<clsDatabase>();
    // The password brings the user back through a new login, which takes
    // the key of the password dialog's check: a locked program holds no
    // secret.
    DropSessionSecrets();
}

void ReleaseDatabases() {
    TRACE_MOD(modMain, "ReleaseDatabases");
    state.CurUsDB.reset();
    MDFM.reset();
    state.HeldKey.clear();
}

void UnloadUser() {
    TRACE_MOD(modMain, "UnloadUser");
    state.CurUsDB = std::make_shared<clsDatabase>();
    ForgetPartialLoad();
    DropSessionSecrets();
    state.CurUsDBPath.clear();
    state.CurUser.clear();
    CoreView& view = MainView();
    view.ClearTree();
    view.ClearValueBox();
    OptionSlot(Option::LastUser) = "";
    SaveConfig(ProgCfgPath);
    view.ClearTree();
}

}  // namespace modMain
