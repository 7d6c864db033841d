#pragma once
// What the program last knew of each user file, kept outside the file.
//
// The user file's format has no check over its records: its lines are RC4
// stream-enciphered, so a bit that flips on the disk flips the same bit of a
// stored password, and the file still loads as whole. No writer changes a
// file's bytes and leaves both its length and its last-write time as they
// were; damage on the disk does exactly that. So each save and each load
// notes the file's length, time and BLAKE2b digest in a small file beside it,
// "<name>.vdb.digest", and the next load compares:
// - same length and time, same digest: the file is as the program left it;
// - same length and time, another digest: it changed without being written,
//   and is treated as damaged;
// - another length or time: it was written since (by another release, a
//   restore, a copy), and its digest is taken anew;
// - no note (a file from elsewhere, an older release, a note that cannot be
//   read): its digest is taken.
//
// The note travels with the databases folder, so a portable copy and a copy
// to a removable drive keep it; where a copy gets new times, or times as
// coarse as its file system keeps them, the copied files count as written
// and are noted anew. The note's name ends in neither ".vdb" nor
// ".vdb.BACKUP", so no listing takes it for a user or a backup. Its digest
// is one of the enciphered bytes, which anyone holding the file can compute:
// it tells nothing of the records.
//
// Notes are written atomically; one that cannot be written never fails the
// save or load it belongs to: it is logged, and a note that would then be
// stale is removed, so the next load takes the digest anew.
#include <string>
#include <string_view>

#include "platform/FileIO.h"

namespace modMain {

// A user file's bytes as the program saw them. An empty digest: the bytes
// are not known (the file changed while it was read).
struct UserFileSeen {
    plat::FileStamp stamp;
    std::string digest;  // BLAKE2b-256, 64 lower-case hexadecimal characters
};

// The BLAKE2b-256 digest of `bytes` as UserFileSeen keeps it.
std::string FileDigest(std::string_view bytes);

// The note of the user file `userFile`: the file's path & ".digest".
std::string UserDigestPath(const std::string& userFile);

enum class UserFileCheck {
    NotNoted,        // no usable note: the digest is to be taken
    AsLeft,          // as the program saved or loaded it
    Rewritten,       // written since, by another length or time: to be noted anew
    ChangedInPlace,  // other bytes under the same length and time: damaged
};

// Compares what a load saw of `userFile` with its note.
UserFileCheck CheckUserFile(const std::string& userFile, const UserFileSeen& seen);

// Notes what the program saved or loaded; never raises.
void KeepUserDigest(const std::string& userFile, const UserFileSeen& seen);

// Before `userFile` is replaced by a file of the stamp `next`: a note of the
// same stamp would describe the new file by the old one's digest should the
// program end before the new note is written (a file system that keeps
// coarse times can give two writes one time), so it is removed first.
void DropUserDigestBefore(const std::string& userFile, const plat::FileStamp& next);

// Removes the note of `userFile`; never raises.
void ForgetUserDigest(const std::string& userFile);

}  // namespace modMain
