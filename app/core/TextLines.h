#pragma once
// Lines of the program's own small text files (options, language texts).
// They are written with CR LF; a file edited by hand may end its lines in LF
// alone, which is read the same way. A last line without a line end counts;
// a file that ends in a line end has no empty line after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace coretext {

// Raises run-time error 53 when the file is missing, 75 when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);

// The first lines of a file whose lines past them mean nothing to the
// reader. The file is read from its start in blocks, once, and no further
// than the block that ends the last line wanted: what lies past it costs
// nothing, however long the file is.
struct LeadingLines {
    struct Line {
        std::string text;          // empty when the line is longer than allowed
        std::uint64_t length = 0;  // the line's length in bytes, without its line end
    };
    std::vector<Line> lines;
    bool more = false;            // the file goes on past the last line taken
    std::uint64_t bytesRead = 0;  // how much of the file was read
};
// The first `maxLines` lines, each kept only up to `maxLineBytes` bytes (a
// longer one is measured, not kept). Raises as ReadTextLines does.
LeadingLines ReadLeadingLines(const std::string& path, std::size_t maxLines, std::size_t maxLineBytes);

// The size of the blocks ReadLeadingLines reads.
inline constexpr std::size_t kLeadingLinesBlock = 4096;

}  // namespace coretext
