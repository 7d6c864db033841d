/*
 * Builds and reads the string keys of record-tree nodes and images, each formed as a number text
 * followed by "key".
 */
#include "app/core/TreeKeys.h"

#include "app/core/modMainTree.h"
#include "platform/VbError.h"
#include "platform/VbStrings.h"

namespace modMain {

namespace {
constexpr std::string_view kKeySuffix = "key";
}  // namespace

std::string NodeKey(std::string_view indNum) {
    std::string key;
    key.reserve(indNum.size() + kKeySuffix.size());
    key.append(indNum).append(kKeySuffix);
    return key;
}

std::string ImageKey(std::int32_t n) { return NodeKey(vb::CStr(n)); }

std::int32_t KeyNumber(std::string_view key) {
    try {
        // Val takes the leading number, so "12key" gives 12; a value CLng cannot convert gives 0.
        return vb::CLng(vb::Val(key));
    } catch (const vb::VbError&) {
        return 0;
    }
}

void MakeRowNode(TreeNode& node, std::string_view indNum, std::string_view title, bool folder) {
    node.key.assign(indNum).append(kKeySuffix);
    node.text.assign(title);
    // The tag is the one digit of the row kind.
    node.tag.assign(1, static_cast<char>('0' + (folder ? kFolderRow : kRecordRow)));
    node.image.assign(folder ? kFolderImage : kRecordImage);
    node.colour = 0;
    node.bold = false;
}

}  // namespace modMain
