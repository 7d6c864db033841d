#pragma once
// A desktop's reading of an entry's Exec value, written from the desktop
// entry format on its own so that the tests check the writer against the
// format rather than against itself: the string escapes of a value, then the
// arguments (blank-separated, double quotes with \" \` \$ \\ inside them, a
// reserved character outside quotes makes the value invalid), then the field
// codes (%% is a percent sign; the file and URL codes and the deprecated ones
// expand to nothing at an autostart; the others, which the program's entries
// never hold, and any code inside quotes make it invalid). And the start of
// the resulting command with nothing of this process's environment.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qpmtest {

inline std::optional<std::vector<std::string>> ParseDesktopExec(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    constexpr std::string_view kReserved = "\t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> args;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) break;
        std::string arg;
        bool empty = true;  // an argument that was only field codes
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == text.size() || std::string_view("\"`$\\").find(text[i]) == std::string_view::npos)
                        return std::nullopt;
                    c = text[i++];
                } else if (c == '%') {
                    // Only a literal percent sign may stand inside quotes.
                    if (i == text.size() || text[i] != '%') return std::nullopt;
                    ++i;
                } else if (c == '`' || c == '$') {
                    return std::nullopt;
                }
                arg += c;
            }
            if (!closed) return std::nullopt;
            empty = false;
        } else {
            while (i < text.size() && text[i] != ' ') {
                char c = text[i++];
                if (kReserved.find(c) != std::string_view::npos) return std::nullopt;
                if (c != '%') {
                    arg += c;
                    empty = false;
                    continue;
                }
                if (i == text.size()) return std::nullopt;
                char code = text[i++];
                if (code == '%') {
                    arg += '%';
                    empty = false;
                } else if (std::string_view("fFuUdDnNvm").find(code) == std::string_view::npos) {
                    return std::nullopt;
                }
            }
        }
        if (!empty) args.push_back(std::move(arg));
    }
    if (args.empty()) return std::nullopt;
    return args;
}

// The Exec value of a desktop entry's [Desktop Entry] group, as written.
inline std::optional<std::string> DesktopEntryExec(const std::string& entry) {
    bool inGroup = false;
    std::size_t pos = 0;
    while (pos < entry.size()) {
        std::size_t end = entry.find('\n', pos);
        if (end == std::string::npos) end = entry.size();
        std::string_view line(entry.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.front() == '[') inGroup = line == "[Desktop Entry]";
        if (inGroup && line.substr(0, 5) == "Exec=") return std::string(line.substr(5));
    }
    return std::nullopt;
}

// Starts the command of an Exec value as a desktop session would, with only
// `env` as its environment; its output goes to `output`. The program is
// looked up as a session's launcher looks it up when it names no folder.
inline pid_t StartDesktopCommand(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                 const std::string& output) {
    std::vector<std::string> argStore = args, envStore = env;
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace qpmtest
