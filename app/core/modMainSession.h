#pragma once
// The session of the logged-in user: who it is (CurUser), its file
// (CurUsDBPath), the MD5 text of its password (CurUsPasw), its database
// (CurUsDB) and the file key of that password. The operations here are the
// only ones that change them (modMain.h gives the rest of the program only
// read access); the windows, the tools and the benchmarks call them.
//
// The file key costs 20 MD5 rounds. A login derives it once: the password
// dialog's check (CheckEnteredPasw) keeps the key it derived beside its hash,
// and the login after the dialog takes it from there. The key is then held
// beside the session's hash until a password change replaces it or the lock
// or the log-out wipes it. The password check before a switch, the load and
// every save of the logged-in user use the held key.
#include <cstdint>
#include <optional>
#include <string>

#include "app/trace/Secret.h"

namespace modMain {

// A save's success, as the library's SaveDB, SaveUsDB and the saves below
// give it; -1 is a failed save.
inline constexpr std::int32_t kSaved = 2;

// The file key of CurUsPasw, held since the login or the password change
// that derived it; empty while nobody is logged in.
const trace::Secret& CurUsKey();

// The start: the registry of open database files and an empty database,
// nobody logged in.
void OpenSession();

// The password dialog's check of a password's MD5 text against a user file:
// TestUsPasw's result. A right password's key is kept for the login that
// follows (LogInWithEnteredHash), so the login does not derive it again; a
// wrong one drops whatever an earlier check kept.
std::int32_t CheckEnteredPasw(const std::string& UPath, const trace::Secret& Pasw);
// The dialog's answer is no longer one: FrmPaswEnetered and the key its
// check kept are wiped.
void ForgetEnteredPasw();

// How the login after the password dialog ends.
enum class LogInAs {
    Load,        // the user's file is loaded (FullUserLoad's steps)
    ResumeKept,  // the database kept open through a lock is the user's again
};

// The login after the password dialog, for every window that asked for a
// password: the dialog's hash (FrmPaswEnetered) is taken out of its result
// and becomes the session's, with the key the dialog's check derived for it
// (or, where no check derived one, the key derived here). Load: FullUserLoad's
// result. ResumeKept: nothing (Empty); the user's tree is shown again, the
// partial load is not told again.
[[nodiscard]] std::optional<std::int32_t> LogInWithEnteredHash(const std::string& UsName, LogInAs how = LogInAs::Load);
// Logs a user in with the MD5 text of the password, deriving its key:
// nothing (Empty) when logged in, -1 when the user's file could not be found
// by the load, 100 for any other failure. The previous user's database is
// saved first (with its own key, and only while that key still opens its
// file). A login remembers the user as the last one (option 4) and shows the
// logged-in user (ShowLoggedInUser); a failed one shows nothing and keeps the
// hash and key that were the session's.
[[nodiscard]] std::optional<std::int32_t> FullUserLoad(const std::string& UsName, const trace::Secret& UsPasw);
// A program without the main window and options (a tool reading a user's
// file) opens the file `UPath` under the MD5 text of its password as the
// session's: LoadUser's result (2 loaded, also in part), nothing else told.
[[nodiscard]] std::int32_t OpenUserFile(const std::string& UPath, const trace::Secret& UsPasw);
// Shows the logged-in user in the main window (MainView): its tree with the
// root selected and an empty value box, the delete buttons disabled, and,
// with tellPartialLoad, that the database could be read only in part.
void ShowLoggedInUser(bool tellPartialLoad);
// Saves the logged-in user's database under the held key: SaveUsDB's result.
[[nodiscard]] std::int32_t SaveCurUser();
// Saves the logged-in user's database under the key of a new password hash.
// Only when the save succeeds (kSaved) are the new hash and key the session's;
// on any other result the file, the hash and the key stay as they were.
[[nodiscard]] std::int32_t ChangeCurUsPasw(const trace::Secret& NewPasw);
// The inactivity lock: the database is dropped from memory and from the
// registry of open files, and the hash, the key and every other secret the
// session left (the generator's last password, the last search text, the
// stack below) are wiped. The user and its file stay, so the password brings
// the user back.
void CloseCurUsDB();
// The program's end: the database objects hold components of the library,
// so they are released (unsaved) before the program's static objects go; the
// held key is wiped with them.
void ReleaseDatabases();
// Logs out: the database is dropped without saving, the secrets are wiped as
// at the lock, and the main window's tree and value box are emptied.
void UnloadUser();

}  // namespace modMain
