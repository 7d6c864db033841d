#include "app/core/modMainUserFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include "VEDataBase/ClassIds.h"
#include "VEDataBase/_clsRC4.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainUserDigest.h"
#include "app/core/modMainUsers.h"
#include "app/trace/Trace.h"
#include "platform/FileIO.h"
#include "platform/VbError.h"
#include "platform/com/Creation.h"

namespace modMain {
namespace {

std::string Pid() { return std::to_string(::getpid()); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

com::ComPtr<vedb::_clsRC4> NewCipher() { return com::CreateObject<vedb::_clsRC4>(vedb::kProgIdClsRC4); }

// A shared read-write mapping of a whole file, unmapped when it goes; data is
// nullptr when the file could not be mapped. `grow` first sets the file's
// length to `size`.
struct Mapping {
    Mapping(int fd, std::size_t size, bool grow) : size(size) {
        if (size == 0 || (grow && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) return;
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) data = static_cast<char*>(p);
    }
    ~Mapping() {
        if (data) ::munmap(data, size);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    char* data = nullptr;
    std::size_t size;
};

std::string StampText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buf[32];
    return std::string(buf, std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local));
}

struct SideCopy {
    std::string path;
    plat::FileStamp stamp;
};

// The side copies of `file`, oldest first (by their time, then by name).
std::vector<SideCopy> SideCopiesOf(const std::string& file) {
    const std::string prefix = file.substr(file.find_last_of('/') + 1) + ".intact-";
    std::vector<SideCopy> copies;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FolderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
        const std::string path = it->path().string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        copies.push_back({path, plat::StampOf(st)});
    }
    std::sort(copies.begin(), copies.end(), [](const SideCopy& a, const SideCopy& b) {
        if (a.stamp.mtimeSec != b.stamp.mtimeSec) return a.stamp.mtimeSec < b.stamp.mtimeSec;
        if (a.stamp.mtimeNsec != b.stamp.mtimeNsec) return a.stamp.mtimeNsec < b.stamp.mtimeNsec;
        return a.path < b.path;
    });
    return copies;
}

// The side copy among `copies` whose bytes are `content`, or "" when none is.
std::string SideCopyHolding(const std::vector<SideCopy>& copies, const std::string& content) {
    for (const SideCopy& copy : copies) {
        if (copy.stamp.size != static_cast<std::int64_t>(content.size())) continue;
        if (plat::ReadWholeFile(copy.path) == content) return copy.path;
    }
    return {};
}

// Keeps the first copy, the file as it was first found, and the newest ones,
// so a file that deviates at every login does not fill the disk.
void DropMiddleSideCopies(const std::string& file) {
    const std::vector<SideCopy> copies = SideCopiesOf(file);
    if (copies.size() <= kMaxSideCopies) return;
    const std::size_t drop = copies.size() - kMaxSideCopies;
    for (std::size_t i = 1; i <= drop; ++i) {
        if (::unlink(copies[i].path.c_str()) == 0)
            DbgPrint("MakeSideCopy: removed the older side copy " + copies[i].path);
    }
}

// True when `name` goes on at `pos` with a process id and "-", and that
// process no longer runs.
bool OfEndedProcess(const std::string& name, std::size_t pos) {
    const std::size_t start = pos;
    long pid = 0;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && pid < 100000000)
        pid = pid * 10 + (name[pos++] - '0');
    if (pos == start || pos >= name.size() || name[pos] != '-' || pid <= 0) return false;
    return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

ScratchFile::ScratchFile() {
    fd_ = ::memfd_create("qpm-scratch", MFD_CLOEXEC);
    if (fd_ >= 0) {
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        // Without /proc the library could not open it by name.
        if (::access(path_.c_str(), R_OK | W_OK) == 0) return;
        ::close(fd_);
    }
    path_ = GetWindowsTemp() + "psc" + Pid() + "-XXXXXX";
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) vb::Raise(vb::errPathFileAccess, "GetTempFileName");
    unlinkPath_ = path_;
}

ScratchFile::~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!unlinkPath_.empty()) ::unlink(unlinkPath_.c_str());
}

int ScratchFile::Open(int flags) const {
    // By name, not by the descriptor kept: a file on disk is replaced by a
    // rename whenever the library writes it.
    return ::open(path_.c_str(), flags | O_RDWR | O_CLOEXEC);
}

bool ScratchFile::FillCiphered(const std::string& source, const trace::Secret& key, UserFileSeen* seen) {
    TRACE_MOD(modMain, "FillCiphered", TV(source), TV(key));
    const int out = Open(O_TRUNC);
    if (out < 0) return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    bool ok = in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    const auto size = ok ? static_cast<std::size_t>(st.st_size) : 0;
    // The bytes are read straight into the scratch file's pages and
    // deciphered there: the one copy of the text this process makes.
    if (ok && size > 0) {
        Mapping map(out, size, true);
        ok = map.data != nullptr;
        for (std::size_t done = 0; ok && done < size;) {
            const ssize_t n = ::pread(in, map.data + done, size - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        if (ok && seen) {
            // The digest is of the bytes read, under the stamp they were
            // read with; a writer at work meanwhile leaves it unknown.
            struct stat after {};
            seen->stamp = plat::StampOf(st);
            seen->digest.clear();
            if (::fstat(in, &after) == 0 && plat::StampOf(after) == seen->stamp)
                seen->digest = FileDigest(std::string_view(map.data, size));
        }
        if (ok) NewCipher()->CipherInPlace(map.data, size, key.str());
    } else if (ok && seen) {
        seen->stamp = plat::StampOf(st);
        seen->digest = FileDigest({});
    }
    if (!ok) ::ftruncate(out, 0);
    if (in >= 0) ::close(in);
    ::close(out);
    return ok;
}

std::string ScratchFile::CipherInto(plat::AtomicFile& out, const trace::Secret& key) {
    TRACE_MOD(modMain, "CipherInto", TV(key));
    const int fd = Open(0);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        vb::Raise(vb::errPathFileAccess);
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    Mapping map(fd, size, false);
    ::close(fd);
    if (size == 0) return FileDigest({});
    if (!map.data) vb::Raise(vb::errPathFileAccess);
    NewCipher()->CipherInPlace(map.data, size, key.str());
    out.Write(std::string_view(map.data, size));
    return FileDigest(std::string_view(map.data, size));
}

clsDataFilesManager& Files() {
    if (!MDFM) vb::Raise(vb::errObjectNotSet);
    return *MDFM;
}

void RemoveOrphans(const std::string& folder, std::string_view prefix) {
    TRACE_MOD(modMain, "RemoveOrphans", TV_PATH(folder), TV(prefix));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !OfEndedProcess(name, prefix.size())) continue;
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

void SweepSaveLeftovers(const std::string& folder) {
    TRACE_MOD(modMain, "SweepSaveLeftovers", TV_PATH(folder));
    constexpr std::string_view tag = ".vdb.~save";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t at = name.find(tag);
        if (at == std::string::npos || at == 0 || !OfEndedProcess(name, at + tag.size())) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError))
            DbgPrint("Login: removed " + name + ", left by a save that did not end");
    }
}

std::int32_t WriteUserFile(const std::shared_ptr<clsDatabase>& db, const std::string& target, const trace::Secret& key,
                           bool mayReplace) {
    TRACE_MOD(modMain, "WriteUserFile", TV(db), TV_PATH(target), TV(key), TV(mayReplace));
    const std::string fileName = target.substr(target.find_last_of('/') + 1);
    RemoveOrphans(FolderOf(target), fileName + ".~save");
    UserFileSeen written;
    try {
        ScratchFile inner;
        // The outer layer goes on only over a complete save.
        if (Files().SaveDB(db, inner.Path(), key, false) != kSaved) return -1;
        // The name ends in neither ".vdb" nor ".vdb.BACKUP", so no listing
        // takes it for a user or a backup while it exists.
        // The new file is the owner's alone, whatever the old one (or the
        // file a link in its place named) allowed others.
        plat::AtomicFile staging(target, 0600, ".~save" + Pid() + "-", plat::ModeRule::Exactly);
        written.digest = inner.CipherInto(staging, key);
        const std::optional<plat::FileStamp> stamp = staging.Stamp();
        if (stamp) {
            written.stamp = *stamp;
            DropUserDigestBefore(target, *stamp);
        } else {
            written.digest.clear();
        }
        staging.Commit(mayReplace);
    } catch (const vb::VbError&) {
        trace_frame_.Recover();
        return -1;
    }
    KeepUserDigest(target, written);
    return kSaved;
}

std::string MakeSideCopy(const std::string& file) {
    TRACE_MOD(modMain, "MakeSideCopy", TV_PATH(file));
    const std::optional<std::string> content = plat::ReadWholeFile(file);
    if (!content) return {};
    const std::string kept = SideCopyHolding(SideCopiesOf(file), *content);
    if (!kept.empty()) return kept;
    std::string copy = file + ".intact-" + StampText();
    for (int n = 2; FileExist(copy); ++n) copy = file + ".intact-" + StampText() + "-" + std::to_string(n);
    try {
        plat::ReplaceFile(copy, *content, 0600, plat::ModeRule::Exactly);
    } catch (const vb::VbError&) {
        trace_frame_.Recover();
        return {};
    }
    DropMiddleSideCopies(file);
    return copy;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace modMain
