/*
 * Maps the Run key of the local-machine hive onto XDG autostart desktop entries. RunSet writes
 * <name>.desktop into AutostartFolder with an Exec line that ExecValue builds. RunQuery reads the
 * Exec line of the [Desktop Entry] group back through CommandFromExec, and RunDelete unlinks the
 * file. Each of the three checks the name with IsSafeFileName first, so it can only name a file
 * directly inside the autostart folder. When this process's registry root or data home differs
 * from what a bare desktop session derives, or a code page is set, RunSet runs the command through
 * /usr/bin/env with those assignments. CommandFromExec strips them again, so a query returns the
 * stored command alone.
 */
#include "platform/RegistryAutostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/FileIO.h"
#include "platform/RegistryHive.h"
#include "platform/RegistryStore.h"
#include "platform/SystemFolder.h"
#include "platform/VbError.h"

namespace plat {
namespace reg_internal {
namespace {

// IsRunKeyOrParent compares a folded key with this by plain equality and prefix, so it has to stay
// in the form Folded gives.
constexpr std::string_view kRunKey = "software\\microsoft\\windows\\currentversion\\run";

// Printable ASCII without the characters file systems or desktops trip over.
bool IsSafeFileName(std::string_view name) {
    // The limit keeps <name>.desktop at no more than 208 bytes. An empty name would leave a file
    // called only ".desktop".
    if (name.empty() || name.size() > 200) return false;
    // A leading dot also refuses "." and "..".
    if (name.front() == '.' || name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // Refusing control characters also keeps a newline out of the Name= line, which RunSet
        // writes without escaping.
        if (u < 0x20 || u > 0x7E) return false;
        // The separators keep the path inside the autostart folder. '%' is refused as well, so the
        // name never holds a field code.
        if (std::string_view("/\\:*?\"<>|%").find(c) != std::string_view::npos) return false;
    }
    return true;
}

// Accepts only well-formed UTF-8 with no C0 control (tab and newline included) and no DEL. Lead
// bytes C0, C1 and F5 to FF are refused, and so are overlong forms, surrogates and code points
// above U+10FFFF. Two-byte C1 controls still pass.
bool IsUtf8Text(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte alone gives the length: 0xE2 gives 3 and 0xC3 gives 2. A stray
        // continuation byte (0x80 to 0xBF) gives 0 and fails.
        std::size_t len = (c >= 0xC2 && c <= 0xDF)   ? 2
                          : (c >= 0xE0 && c <= 0xEF) ? 3
                          : (c >= 0xF0 && c <= 0xF4) ? 4
                                                     : 0;
        if (len == 0 || i + len > s.size()) return false;
        // For example, E2 82 AC gives cp 0x02, then 0x82, then 0x20AC. That is at least 0x800 and
        // not a surrogate, so the sequence passes.
        std::uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Two-byte forms need no check here, because lead bytes C2 to DF already give a code point
        // of at least 0x80.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// CommandFromExec recognises this only as the first argument, written exactly like this.
constexpr const char* kEnvProgram = "/usr/bin/env";
constexpr const char* kRegistryRootVar = "QUELLON_REGISTRY_ROOT";
constexpr const char* kDataHomeVar = "XDG_DATA_HOME";
constexpr const char* kCodePageVar = "QUELLON_CODEPAGE";

// "NAME=..." for a variable the entry carries (CarriedEnvironment).
bool IsCarriedAssignment(std::string_view arg) {
    // "NAME=" with an empty value still counts, but "XDG_DATA_HOMEX=1" and a bare "XDG_DATA_HOME"
    // do not.
    for (std::string_view name : {kRegistryRootVar, kDataHomeVar, kCodePageVar})
        if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') return true;
    return false;
}

// The name must have passed IsSafeFileName, or the path could leave the folder.
std::string DesktopFile(std::string_view name) { return AutostartFolder() + "/" + std::string(name) + ".desktop"; }

// One argument of an Exec value, before the string escapes: quoted when it
// holds a reserved character; a literal percent sign doubled, so it is no
// field code.
std::string QuotedArg(std::string_view arg) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    // An argument with none of these goes unquoted, while "/opt/a b" is quoted because of its
    // blank.
    const bool quote = arg.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quote) out += '"';
    for (char c : arg) {
        // Inside quotes only these four take a backslash, so a$b becomes "a\$b".
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        // The doubling happens inside quotes too, so 100% becomes 100%%.
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

// The arguments quoted one by one and joined by a blank, then written with
// the string escapes of a desktop entry.
std::string ExecValue(const std::vector<std::string>& args) {
    std::string joined;
    for (const std::string& arg : args) {
        if (!joined.empty()) joined += ' ';
        joined += QuotedArg(arg);
    }
    std::string line;
    for (char c : joined) {
        // This is the second level. "a\$b" from QuotedArg is written as "a\\$b". Only the
        // backslash needs it, because RunSet has already refused control characters in every
        // argument.
        if (c == '\\') line += '\\';
        line += c;
    }
    return line;
}

// The variables ("NAME=value") a program started from an entry needs to find
// what this process finds: the registry that holds the library's
// registration, the users' folder and the code page of stored text. A
// desktop session sets none of the variables that moved them, so an entry
// carries those whose value here differs from what the session would take.
// The session that reads this autostart folder has this config home.
std::vector<std::string> CarriedEnvironment() {
    std::vector<std::string> carried;
    const std::string registry = RegistryRoot();
    // The registry root is carried only when it is not ConfigHome's QuellonPM/registry, which a
    // session would take by default.
    if (registry != ConfigHome() + "/QuellonPM/registry")
        carried.push_back(std::string(kRegistryRootVar) + "=" + registry);
    const std::string home = HomeFolder();
    const std::string data = DataHome();
    // The session default is HOME/.local/share. With HOME "/" it is "/.local/share", not
    // "//.local/share".
    if (data != (home == "/" ? std::string() : home) + "/.local/share")
        carried.push_back(std::string(kDataHomeVar) + "=" + data);
    const std::string codePage = Env(kCodePageVar);
    // No default is compared for the code page, so any non-empty value is carried.
    if (!codePage.empty()) carried.push_back(std::string(kCodePageVar) + "=" + codePage);
    return carried;
}

}  // namespace

bool IsRunKey(Hive hive, const std::string& normalizedKey) {
    // Only LocalMachine holds the Run key, and the key is compared case-insensitively.
    return hive == Hive::LocalMachine && EqualFolded(normalizedKey, kRunKey);
}

// The Run key and the keys above it always exist: the autostart folder backs them.
bool IsRunKeyOrParent(Hive hive, const std::string& normalizedKey) {
    if (hive != Hive::LocalMachine) return false;
    std::string k = Folded(normalizedKey);
    // An empty key is the hive root, which is a parent of the Run key.
    if (k.empty()) return true;
    // A parent must be a prefix that ends at a backslash in kRunKey. "software\microsoft"
    // qualifies, while "soft" does not, because 'w' follows it.
    return k == kRunKey || (kRunKey.size() > k.size() && kRunKey.substr(0, k.size()) == k && kRunKey[k.size()] == '\\');
}

// The whole command is one argument with no env prefix, so blanks in it stay part of the program
// path.
std::string ExecLine(std::string_view command) { return ExecValue({std::string(command)}); }

// Undoes ExecLine: the arguments of an Exec value, joined by one blank.
std::optional<std::string> CommandFromExec(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value falls through and is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            switch (n) {
                case 's':
                    unescaped += ' ';
                    break;
                case 'n':
                    unescaped += '\n';
                    break;
                case 't':
                    unescaped += '\t';
                    break;
                case 'r':
                    unescaped += '\r';
                    break;
                case '\\':
                    unescaped += '\\';
                    break;
                // An unknown escape keeps its backslash for the quoting pass below. "\$" stays
                // "\$" there, and inside quotes it then yields "$".
                default:
                    unescaped += '\\';
                    unescaped += n;
            }
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < unescaped.size()) {
        while (i < unescaped.size() && (unescaped[i] == ' ' || unescaped[i] == '\t')) ++i;
        if (i >= unescaped.size()) break;
        std::string arg;
        if (unescaped[i] == '"') {
            ++i;
            bool closed = false;
            while (i < unescaped.size()) {
                char c = unescaped[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Inside quotes a backslash takes the next character literally, whatever it is.
                if (c == '\\' && i < unescaped.size()) c = unescaped[i++];
                arg += c;
            }
            // An unclosed quote makes the whole value unreadable, and RunQuery reports that as
            // Damaged.
            if (!closed) return std::nullopt;
        } else {
            while (i < unescaped.size() && unescaped[i] != ' ' && unescaped[i] != '\t') arg += unescaped[i++];
        }
        std::string plain;
        for (std::size_t k = 0; k < arg.size(); ++k) {
            plain += arg[k];
            // Undoes QuotedArg's doubling: 100%% gives 100%, and a single % stays.
            if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
        }
        args.push_back(std::move(plain));
    }
    // The environment the entry carries (CarriedEnvironment) is not part of
    // the command.
    std::size_t first = 0;
    // Strips env and the carried assignments that follow it, but always leaves at least one
    // argument. Without a carried assignment after env, first falls back to 0, and env stays part
    // of the command.
    if (args.size() > 1 && args[0] == kEnvProgram) {
        first = 1;
        while (first + 1 < args.size() && IsCarriedAssignment(args[first])) ++first;
        if (first == 1) first = 0;
    }
    // Only an empty or all-blank value gets here, because a stripped prefix always leaves one
    // argument.
    if (args.size() <= first) return std::nullopt;
    std::string joined = args[first];
    // Arguments join with one blank. The stored command was a single quoted argument, so it reads
    // back with its own blanks.
    for (std::size_t k = first + 1; k < args.size(); ++k) joined += ' ' + args[k];
    return joined;
}

RegStatus RunSet(std::string_view name, const RegValue& value) {
    if (!IsSafeFileName(name)) return RegStatus::BadName;
    const auto* command = std::get_if<std::string>(&value);
    // A non-string value, an empty command or text with control characters gives BadValue.
    if (!command || command->empty() || !IsUtf8Text(*command)) return RegStatus::BadValue;
    std::vector<std::string> args = CarriedEnvironment();
    for (const std::string& assignment : args)
        if (!IsUtf8Text(assignment)) return RegStatus::BadValue;
    // env is prefixed only when something is carried. Otherwise the Exec line holds the command
    // alone.
    if (!args.empty()) args.insert(args.begin(), kEnvProgram);
    args.push_back(*command);
    std::string folder = AutostartFolder();
    // Folders that MakeFolders creates get mode 0700.
    if (!MakeFolders(folder, 0700)) return RegStatus::IoError;
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + ExecValue(args) +
                        "\nX-GNOME-Autostart-enabled=true\n";
    try {
        // ReplaceFile reports failure by throwing VbError, which becomes IoError here.
        ReplaceFile(DesktopFile(name), entry, 0644);
    } catch (const vb::VbError&) {
        return RegStatus::IoError;
    }
    return RegStatus::Ok;
}

std::optional<RegValue> RunQuery(std::string_view name, RegStatus& status) {
    if (!IsSafeFileName(name)) {
        status = RegStatus::BadName;
        return std::nullopt;
    }
    std::string path = DesktopFile(name);
    auto content = ReadWholeFile(path);
    // NotFound covers both an unreadable file and a file with no Exec line in the [Desktop Entry]
    // group.
    status = RegStatus::NotFound;
    if (!content) return std::nullopt;
    std::string_view rest(*content);
    bool inEntry = false;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // The last line may end without a newline. nl is then npos, and the rest is consumed.
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            // Any other group header ends the entry, so an Exec= under another group is ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // The first matching line wins. "Exec =" with a blank before '=' is not recognised.
        if (inEntry && line.substr(0, 5) == "Exec=") {
            auto command = CommandFromExec(line.substr(5));
            if (!command) {
                status = RegStatus::Damaged;
                return std::nullopt;
            }
            status = RegStatus::Ok;
            return RegValue{std::move(*command)};
        }
    }
    return std::nullopt;
}

RegStatus RunDelete(std::string_view name) {
    if (!IsSafeFileName(name)) return RegStatus::BadName;
    if (::unlink(DesktopFile(name).c_str()) == 0) return RegStatus::Ok;
    // A missing file gives NotFound, and any other unlink error gives IoError.
    return errno == ENOENT ? RegStatus::NotFound : RegStatus::IoError;
}

}  // namespace reg_internal

// Lies outside reg_internal. DesktopFile and RunSet both build their paths on it.
std::string AutostartFolder() { return ConfigHome() + "/autostart"; }

}  // namespace plat
