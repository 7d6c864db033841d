// The copy of the installation to a removable drive.
#include "app/core/modMainRemovable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/core/modMain.h"
#include "app/core/modMainOptions.h"
#include "app/trace/Trace.h"
#include "platform/FileIO.h"
#include "platform/VbError.h"

namespace modMain {
namespace {

// A folder as the file system knows it, whatever the path that names it.
struct FolderId {
    dev_t dev;
    ino_t ino;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

std::optional<FolderId> IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

// The names in a folder, read in full before anything is copied, so files
// that the copy itself creates are never met; nothing when it can't be read.
std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().native());
    return names;
}

// What one copy to a drive added there: the files and folders that were not
// there before it. A copy that fails takes them out again, newest first, so
// the drive holds no part of an installation that could be taken for a
// working one; the files it replaced are complete copies and stay.
class Added {
public:
    Added() = default;
    ~Added() {
        if (kept_) return;
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
            // A folder goes only when it is empty: rmdir takes no other.
            if (::unlink(it->c_str()) != 0 && errno == EISDIR) ::rmdir(it->c_str());
            if (::access(it->c_str(), F_OK) != 0) continue;
            try {
                DbgPrint("InstallToRemovableDevice: " + *it + " could not be removed after the failed copy");
            } catch (...) {
            }
        }
    }
    Added(const Added&) = delete;
    Added& operator=(const Added&) = delete;

    void Note(const std::string& path) { paths_.push_back(path); }
    void Keep() noexcept { kept_ = true; }

private:
    std::vector<std::string> paths_;
    bool kept_ = false;
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder that is already there is used as it is (a second copy to the same
// place); anything else in its way is an error.
void MakeFolder(const std::string& path, Added* added = nullptr) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        if (added) added->Note(path);
        return;
    }
    if (errno == EEXIST && IdOf(path)) return;
    vb::Raise(vb::errPathFileAccess, "modMain.CopyDir");
}

// Copies a file; a file that was not there before is noted as added.
void CopyFile(const std::string& from, const std::string& to, std::optional<mode_t> mode, Added* added) {
    const bool isNew = !Exists(to);
    plat::CopyFileAtomic(from, to, mode);
    if (added && isNew) added->Note(to);
}

// Copies a folder's tree; with `mode` every file copied gets exactly it.
std::int32_t CopyTree(const std::string& from_dir, const std::string& to_dir, const std::vector<FolderId>& skip,
                      std::optional<mode_t> mode, Added* added) {
    std::int32_t files_copied = 0;
    std::vector<std::string> folders;
    for (const std::string& name : ListFolder(from_dir)) {
        const std::string source = from_dir + name;
        struct stat st {};
        if (::lstat(source.c_str(), &st) != 0) continue;  // gone since the listing
        if (S_ISDIR(st.st_mode)) {
            if (std::find(skip.begin(), skip.end(), FolderId{st.st_dev, st.st_ino}) != skip.end()) {
                DbgPrint("CopyDir: " + source + " is the copy's own target: not copied into itself");
                continue;
            }
            ++files_copied;
            MakeFolder(to_dir + name, added);
            folders.push_back(name);
            continue;
        }
        // A link is followed only to a file: a link to a folder could lead
        // back into the source and copy it for ever.
        if (S_ISLNK(st.st_mode) && ::stat(source.c_str(), &st) != 0) st.st_mode = 0;
        if (!S_ISREG(st.st_mode)) {
            DbgPrint("CopyDir: " + source + " is neither a file nor a folder: not copied");
            continue;
        }
        ++files_copied;
        CopyFile(source, to_dir + name, mode, added);
    }
    for (const std::string& name : folders)
        files_copied += CopyTree(from_dir + name + "/", to_dir + name + "/", skip, mode, added);
    return files_copied;
}

// Copies a folder of the installation into the target, never into itself.
std::int32_t CopyInto(const std::string& from_dir, const std::string& to_dir, std::vector<FolderId> skip,
                      std::optional<mode_t> mode = std::nullopt, Added* added = nullptr) {
    const auto to = IdOf(to_dir);
    if (to) {
        if (to == IdOf(from_dir)) {
            DbgPrint("CopyDir: " + from_dir + " is its own target: nothing to copy");
            return 0;
        }
        skip.push_back(*to);
    }
    return CopyTree(from_dir, to_dir, skip, mode, added);
}

// Writes the copy's options file: the running program's options with option
// 5 naming the copy's databases folder. The one writer of options files
// writes ProgConfig, so the copy stands in ProgConfig while it runs, and the
// running program's options are back in place on every path.
void SaveTargetConfig(const std::string& cfgPath, const std::string& dbFolder) {
    trace::VbArray<std::string> options = ProgConfig;
    options(5) = dbFolder;
    struct Restore {
        trace::VbArray<std::string>& held;
        ~Restore() { std::swap(held, ProgConfig); }
    };
    std::swap(options, ProgConfig);
    Restore restore{options};
    SaveConfigOrRaise(cfgPath);
}

}  // namespace

std::int32_t InstallToRemovableDevice(const std::string& TargPath) {
    TRACE_MOD(modMain, "InstallToRemovableDevice", TV_PATH(TargPath));
    const std::string t = Pt(TargPath);
    TRACE_LOCAL(t);
    const std::string a = Pt(AppPath());
    TRACE_LOCAL(a);
    const std::string program = ProgramFileBaseName;
    // A copy that fails midway (a full drive) takes out what it added.
    Added added;
    CopyFile(a + program, t + program, std::nullopt, &added);
    // The program needs no manifest here; one is copied when it is there.
    if (FileExist(a + program + ".manifest"))
        CopyFile(a + program + ".manifest", t + program + ".manifest", std::nullopt, &added);
    CopyFile(a + "start.dat", t + "start.dat", std::nullopt, &added);

    // Neither the target nor its folders are ever copied into themselves,
    // whichever source folder they lie in.
    std::vector<FolderId> skip;
    if (const auto target = IdOf(t)) skip.push_back(*target);
    MakeFolder(t + "DataBases/", &added);
    // The users' files, their backups and side copies are the owner's alone
    // on the drive too.
    CopyInto(Pt(OptionSlot(Option::DBPath)), t + "DataBases/", skip, 0600, &added);
    MakeFolder(t + "Controls/", &added);
    CopyInto(a + "Controls/", t + "Controls/", skip, std::nullopt, &added);
    MakeFolder(t + "Languages/", &added);
    CopyInto(a + "Languages/", t + "Languages/", skip, std::nullopt, &added);

    // The options file comes last: it is what makes the folder a portable
    // installation, so it is there only once everything else is.
    const bool newConfig = !Exists(t + "config.dat");
    SaveTargetConfig(t + "config.dat", t + "DataBases");
    if (newConfig) added.Note(t + "config.dat");
    added.Keep();
    SaveConfig(ProgCfgPath);
    return 1;
}

std::int32_t CopyDir(const std::string& from_dir, const std::string& to_dir) {
    TRACE_MOD(modMain, "CopyDir", TV_PATH(from_dir), TV_PATH(to_dir));
    return CopyInto(from_dir, to_dir, {});
}

}  // namespace modMain
