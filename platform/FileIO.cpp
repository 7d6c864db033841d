/*
 * Implements the file layer: whole-file reads, rewrites staged in a temporary file beside the
 * target and then renamed into place, and checked renames. A writer constructs an AtomicFile,
 * calls Write any number of times, may call Sync, and then calls Commit. If it does not commit,
 * the destructor's Abandon closes the descriptor and unlinks the temporary file. A
 * "/proc/self/fd/<n>" target skips staging and is written in place. Every write and every rename
 * passes through the fault seam, whose settings and counters are shared process-wide under one
 * mutex.
 */
#include "platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/VbError.h"

namespace plat {
namespace {

// Guards g_faults and the two counters below; SetWriteFaults resets both counters, so byte and
// rename counts run from that call.
std::mutex g_faultMutex;
WriteFaults g_faults;
std::int64_t g_bytesWritten = 0;
std::int32_t g_renames = 0;

// Returns how many of `wanted` bytes the fault seam lets through.
std::size_t AllowedBytes(std::size_t wanted) {
    std::lock_guard lock(g_faultMutex);
    if (g_faults.failAfterBytes < 0) return wanted;
    // With failAfterBytes 100 and 80 bytes already passed, a request for 50 gets 20 and the count
    // reaches 100; every later request gets 0.
    std::int64_t left = g_faults.failAfterBytes - g_bytesWritten;
    if (left < 0) left = 0;
    std::size_t allowed = static_cast<std::size_t>(left) < wanted ? static_cast<std::size_t>(left) : wanted;
    g_bytesWritten += static_cast<std::int64_t>(allowed);
    return allowed;
}

// Counts a rename and tells whether the fault seam refuses it.
bool RenameRefused() {
    std::lock_guard lock(g_faultMutex);
    ++g_renames;
    // The counter is 1 or more once incremented, so refuseRenameNo 0 never matches; with 2, only
    // the second rename since the faults were set is refused.
    return g_faults.refuseRename || g_renames == g_faults.refuseRenameNo;
}

// "a.vdb" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Syncing the folder makes a rename's new name durable; if the folder cannot be opened, the sync
// is skipped without an error.
void SyncFolder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Renames without ever replacing an existing target.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Any other errno, such as EEXIST, is left for the caller to map.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// Every rename of the file layer: false, with errno set, when it failed or
// the fault seam refused it.
bool Rename(const std::string& from, const std::string& to, bool replace) {
    // A refused rename still counts toward refuseRenameNo.
    if (RenameRefused()) {
        errno = EIO;
        return false;
    }
    return replace ? ::rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to);
}

// RenameFile raises this when the target exists and may not be replaced.
constexpr long kFileAlreadyExists = 58;

}  // namespace

void SetWriteFaults(const WriteFaults& faults) {
    std::lock_guard lock(g_faultMutex);
    g_faults = faults;
    g_bytesWritten = 0;
    g_renames = 0;
}

void ClearWriteFaults() { SetWriteFaults(WriteFaults{}); }

FileStamp StampOf(const struct stat& st) {
    return FileStamp{static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file gets that file's stamp; a directory gets
    // nothing.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return StampOf(st);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    if (!FileExists(path)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    struct stat st {};
    // The size is only a capacity hint: reading goes on until read returns 0.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

std::string ReadFileOrRaise(const std::string& path) {
    if (!FileExists(path)) vb::Raise(vb::errFileNotFound);
    auto content = ReadWholeFile(path);
    if (!content) vb::Raise(vb::errPathFileAccess);
    return std::move(*content);
}

bool IsOwnDescriptorPath(const std::string& path) {
    constexpr std::string_view prefix = "/proc/self/fd/";
    // "/proc/self/fd/7" passes; "/proc/self/fd/" fails on length and "/proc/self/fd/7x" fails on
    // the non-digit.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

AtomicFile::AtomicFile(std::string target, mode_t mode, std::string_view tempTag, ModeRule rule)
    : target_(std::move(target)), mode_(mode) {
    if (IsOwnDescriptorPath(target_)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) vb::Raise(vb::errPathFileAccess);
        inPlace_ = true;
        return;
    }
    std::string folder = FolderOf(target_);
    struct stat fst {};
    if (::stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) vb::Raise(vb::errPathNotFound);
    // The suffix never ends in ".vdb" or ".vdb.BACKUP", so no listing takes a
    // leftover for a user file or a backup.
    temp_ = target_;
    // mkstemp replaces the six X characters in place, so temp_ becomes the real temporary path.
    temp_.append(tempTag).append("XXXXXX");
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        // Cleared so that Abandon does not unlink the unreplaced template name.
        temp_.clear();
        vb::Raise(vb::errPathFileAccess);
    }
    struct stat tst {};
    // The & 07777 keeps only permission bits; a missing target, or ModeRule::Exactly, gives the
    // requested mode.
    const bool keep = rule == ModeRule::KeepTarget && ::stat(target_.c_str(), &tst) == 0;
    ::fchmod(fd_, keep ? (tst.st_mode & 07777) : mode);
}

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0) vb::Raise(vb::errPathFileAccess);
    std::size_t allowed = AllowedBytes(bytes.size());
    const char* p = bytes.data();
    std::size_t left = allowed;
    // Loops because write may accept fewer bytes than asked.
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            vb::Raise(vb::errPathFileAccess);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The bytes the seam allowed are written first, so the temporary file holds a truncated
    // prefix, as after a real full disk.
    if (allowed < bytes.size()) vb::Raise(vb::errPathFileAccess);  // the seam's "disk full"
}

void AtomicFile::Sync() {
    if (fd_ < 0) vb::Raise(vb::errPathFileAccess);
    // An in-place target gets no fsync here or in Commit.
    if (!inPlace_ && ::fsync(fd_) != 0) vb::Raise(vb::errPathFileAccess);
}

void AtomicFile::Commit(bool replace) {
    if (fd_ < 0) vb::Raise(vb::errPathFileAccess);
    if (inPlace_) {
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (!closed) vb::Raise(vb::errPathFileAccess);
        return;
    }
    if (!replace) ::fchmod(fd_, mode_);
    bool ok = ::fsync(fd_) == 0;
    // The file is closed even when fsync failed; fd_ becomes -1 before the rename so Abandon
    // cannot close it twice.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && Rename(temp_, target_, replace);
    // On failure the temporary file is removed and temp_ cleared, leaving the target as it was.
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        vb::Raise(vb::errPathFileAccess);
    }
    temp_.clear();
    SyncFolder(FolderOf(target_));
}

std::optional<FileStamp> AtomicFile::Stamp() const {
    struct stat st {};
    // After Commit or Abandon fd_ is -1, so the stamp must be taken before committing.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return StampOf(st);
}

void AtomicFile::Abandon() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void ReplaceFile(const std::string& target, std::string_view content, mode_t mode, ModeRule rule) {
    // If Write or Commit raises, the destructor abandons the temporary file.
    AtomicFile file(target, mode, ".~tmp-", rule);
    file.Write(content);
    file.Commit();
}

FileContent ReadForCopy(const std::string& path) {
    FileContent content{ReadFileOrRaise(path)};
    struct stat st {};
    // If stat fails, the mode stays at the 0600 default.
    if (::stat(path.c_str(), &st) == 0) content.mode = st.st_mode & 07777;
    return content;
}

void CopyFileAtomic(const std::string& from, const std::string& to, std::optional<mode_t> mode) {
    const FileContent source = ReadForCopy(from);
    // Without a mode, ModeRule::KeepTarget applies, so an existing target keeps its own bits.
    if (mode)
        ReplaceFile(to, source.bytes, *mode, ModeRule::Exactly);
    else
        ReplaceFile(to, source.bytes, source.mode);
}

void RenameFile(const std::string& from, const std::string& to, bool replace) {
    struct stat st {};
    // lstat counts a dangling link as an existing source.
    if (::lstat(from.c_str(), &st) != 0) vb::Raise(vb::errFileNotFound);
    if (!Rename(from, to, replace)) {
        if (errno == ENOENT) vb::Raise(vb::errFileNotFound);
        if (errno == EEXIST && !replace) vb::Raise(kFileAlreadyExists);
        vb::Raise(vb::errPathFileAccess);
    }
    SyncFolder(FolderOf(to));
    // The source folder is synced as well when the file moved between folders.
    if (FolderOf(from) != FolderOf(to)) SyncFolder(FolderOf(from));
}

}  // namespace plat
