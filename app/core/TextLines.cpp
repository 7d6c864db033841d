/*
 * Reads the program's small text files as lines, either the whole file at once or only its first
 * lines. ReadTextLines splits content that has been read in full at each LF. ReadLeadingLines
 * reads straight from a descriptor in fixed blocks and passes each byte through take and endLine.
 * Every line is measured, but only its first maxLineBytes bytes are kept, and reading stops once
 * maxLines lines are complete.
 */
#include "app/core/TextLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileIO.h"
#include "platform/VbError.h"

namespace coretext {

std::vector<std::string> ReadTextLines(const std::string& path) {
    const std::string content = plat::ReadFileOrRaise(path);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // The loop ends once pos reaches the end, so a file ending in a line end gives no empty last
    // line.
    while (pos < content.size()) {
        std::size_t lf = content.find('\n', pos);
        if (lf == std::string::npos) {
            lines.push_back(content.substr(pos));
            break;
        }
        std::size_t end = lf;
        // Only a CR directly before the LF is dropped: "a\r\r\n" gives "a\r".
        if (end > pos && content[end - 1] == '\r') --end;
        lines.push_back(content.substr(pos, end - pos));
        pos = lf + 1;
    }
    return lines;
}

LeadingLines ReadLeadingLines(const std::string& path, std::size_t maxLines, std::size_t maxLineBytes) {
    if (!plat::FileExists(path)) vb::Raise(vb::errFileNotFound);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) vb::Raise(vb::errPathFileAccess);
    // Closes the descriptor on every way out, raised errors included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    LeadingLines result;
    LeadingLines::Line line;
    // A CR is held back until the next byte shows whether it ends the line.
    bool pendingCr = false;
    // Bytes past maxLineBytes are counted but not kept.
    const auto take = [&](char c) {
        if (line.length < maxLineBytes) line.text.push_back(c);
        ++line.length;
    };
    const auto endLine = [&] {
        // With maxLineBytes 3, "abcd" keeps "abc" with length 4, and the text is then emptied, so
        // a partly kept line is never returned.
        if (line.length > maxLineBytes) line.text.clear();
        result.lines.push_back(std::move(line));
        line = {};
    };
    char block[kLeadingLinesBlock];
    while (result.lines.size() < maxLines) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            vb::Raise(vb::errPathFileAccess);
        }
        if (n == 0) {
            // The last line may have no line end.
            if (pendingCr) take('\r');
            // A file holding only a CR gives one line "\r".
            if (line.length > 0 || pendingCr) endLine();
            return result;
        }
        result.bytesRead += static_cast<std::uint64_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            // Checked before each byte, so a byte left after the last wanted line shows that the
            // file goes on.
            if (result.lines.size() == maxLines) {
                result.more = true;
                return result;
            }
            const char c = block[i];
            if (c == '\n') {
                pendingCr = false;
                endLine();
                continue;
            }
            // A CR not followed by LF stays in the line.
            if (pendingCr) take('\r');
            pendingCr = c == '\r';
            if (!pendingCr) take(c);
        }
    }
    // The wanted lines ended exactly at the end of a block: one byte more
    // tells whether the file goes on.
    if (!result.more) {
        char probe;
        ssize_t n;
        do n = ::read(fd, &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n > 0) {
            result.more = true;
            result.bytesRead += 1;
        }
    }
    return result;
}

}  // namespace coretext
