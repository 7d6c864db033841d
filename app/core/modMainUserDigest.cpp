#include "app/core/modMainUserDigest.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

#include "app/core/modMain.h"
#include "app/core/modMainUserFiles.h"
#include "app/trace/Trace.h"
#include "platform/VbError.h"

namespace modMain {
namespace {

// The note, four CR LF lines:
//   QuellonPM user file digest 1
//   size <bytes>
//   time <seconds>.<nanoseconds, 9 digits>
//   blake2b <64 lower-case hexadecimal characters: BLAKE2b-256>
constexpr std::string_view kMark = "QuellonPM user file digest 1";
constexpr std::string_view kNoteSuffix = ".digest";
// A note is a few dozen bytes; anything much longer is not one.
constexpr std::size_t kMaxNoteBytes = 512;

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NoteText(const UserFileSeen& seen) {
    std::string nsec = std::to_string(seen.stamp.mtimeNsec);
    nsec.insert(0, 9 - std::min<std::size_t>(9, nsec.size()), '0');
    return std::string(kMark) + "\r\nsize " + std::to_string(seen.stamp.size) + "\r\ntime " +
           std::to_string(seen.stamp.mtimeSec) + "." + nsec + "\r\nblake2b " + seen.digest + "\r\n";
}

std::optional<std::int64_t> Number(std::string_view text, bool allowSign) {
    if (text.empty() || (!allowSign && text.front() == '-')) return std::nullopt;
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// The value of the line `name` & " " & value, or nothing.
std::optional<std::string_view> Field(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() + 1 || line.substr(0, name.size()) != name || line[name.size()] != ' ')
        return std::nullopt;
    return line.substr(name.size() + 1);
}

// The note as written by NoteText, or nothing when it is anything else.
std::optional<UserFileSeen> ParseNote(std::string_view text) {
    std::string_view lines[4];
    for (std::string_view& line : lines) {
        const auto end = text.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        line = text.substr(0, end);
        text.remove_prefix(end + 2);
    }
    if (!text.empty() || lines[0] != kMark) return std::nullopt;
    const auto size = Field(lines[1], "size");
    const auto time = Field(lines[2], "time");
    const auto digest = Field(lines[3], "blake2b");
    if (!size || !time || !digest) return std::nullopt;
    UserFileSeen seen;
    const auto point = time->find('.');
    if (point == std::string_view::npos || time->size() - point - 1 != 9) return std::nullopt;
    const auto bytes = Number(*size, false);
    const auto sec = Number(time->substr(0, point), true);
    const auto nsec = Number(time->substr(point + 1), false);
    if (!bytes || !sec || !nsec) return std::nullopt;
    if (digest->size() != 64 || digest->find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    seen.stamp = {*bytes, *sec, *nsec};
    seen.digest = std::string(*digest);
    return seen;
}

std::optional<UserFileSeen> ReadNote(const std::string& userFile) {
    const std::string note = UserDigestPath(userFile);
    const std::optional<plat::FileStamp> st = plat::StampOf(note);
    if (!st || st->size > static_cast<std::int64_t>(kMaxNoteBytes)) return std::nullopt;
    const std::optional<std::string> text = plat::ReadWholeFile(note);
    if (!text) return std::nullopt;
    return ParseNote(*text);
}

// The temporary name of a note being written: the note's, this tag and the
// process id, so that one a killed process left is swept by the next write.
std::string TempTag() { return ".~note" + std::to_string(::getpid()) + "-"; }

}  // namespace

// BLAKE2b rather than SHA-256: as strong against chance damage, and four
// times as fast here (a 100,000-record file is read and written whole at
// every login and save).
std::string FileDigest(std::string_view bytes) {
    const QByteArray sum = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                    QCryptographicHash::Blake2b_256);
    const QByteArray hex = sum.toHex();
    return std::string(hex.constData(), static_cast<std::size_t>(hex.size()));
}

std::string UserDigestPath(const std::string& userFile) { return userFile + std::string(kNoteSuffix); }

UserFileCheck CheckUserFile(const std::string& userFile, const UserFileSeen& seen) {
    TRACE_MOD(modMain, "CheckUserFile", TV_PATH(userFile));
    const std::optional<UserFileSeen> noted = ReadNote(userFile);
    if (!noted) return UserFileCheck::NotNoted;
    if (!(noted->stamp == seen.stamp)) return UserFileCheck::Rewritten;
    return noted->digest == seen.digest ? UserFileCheck::AsLeft : UserFileCheck::ChangedInPlace;
}

void KeepUserDigest(const std::string& userFile, const UserFileSeen& seen) {
    TRACE_MOD(modMain, "KeepUserDigest", TV_PATH(userFile));
    if (seen.digest.empty()) {
        ForgetUserDigest(userFile);
        return;
    }
    const std::string note = UserDigestPath(userFile);
    const std::string fileName = note.substr(note.find_last_of('/') + 1);
    RemoveOrphans(FolderOf(note), fileName + ".~note");
    try {
        plat::AtomicFile out(note, 0600, TempTag(), plat::ModeRule::Exactly);
        out.Write(NoteText(seen));
        out.Commit(true);
    } catch (const vb::VbError& e) {
        trace_frame_.Recover();
        DbgPrint("KeepUserDigest: " + note + " could not be written (" + e.Description() +
                 "); the file's digest is taken anew at its next load");
        // An older note must not stand for the file it no longer describes.
        ForgetUserDigest(userFile);
    }
}

void DropUserDigestBefore(const std::string& userFile, const plat::FileStamp& next) {
    TRACE_MOD(modMain, "DropUserDigestBefore", TV_PATH(userFile));
    const std::optional<UserFileSeen> noted = ReadNote(userFile);
    if (noted && noted->stamp == next) ForgetUserDigest(userFile);
}

void ForgetUserDigest(const std::string& userFile) {
    TRACE_MOD(modMain, "ForgetUserDigest", TV_PATH(userFile));
    const std::string note = UserDigestPath(userFile);
    if (::unlink(note.c_str()) != 0 && errno != ENOENT) DbgPrint("ForgetUserDigest: " + note + " could not be removed");
}

}  // namespace modMain
