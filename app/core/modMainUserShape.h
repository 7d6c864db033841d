#pragma once
// The shape of a user's database, written here once: the record table, its
// columns with their head flags, the pictures its rows and the root show.
// A new user's file is made from it and a loaded one is checked against it.
//
// What the core relies on in a user's database is checked after a load the
// library calls complete. The file format has no checksum over its header and
// caption lines, so one damaged letter or digit there reads as a valid file
// that differs from the one the core wrote: a lowered record counter would
// hand out a record number a row already has, a changed name would save the
// records under another user's file name.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "VEDataBase/Types.h"

class clsDatabase;

namespace modMain {

// The table of a user's records and folders.
inline constexpr const char* kDataTable = "DataTable";

// The head flag bits the program gives a column, beside the library's
// kFieldFreeText (a value that may hold line breaks).
inline constexpr std::int16_t kInternalColumn = 4;  // never shown in the value box, never searched
// Two bits no part of the program reads: every user's file has carried them
// from the first, and a loaded file is expected to carry them as they are.
inline constexpr std::int16_t kColumnBit1 = 1;
inline constexpr std::int16_t kColumnBit64 = 64;

struct UserColumn {
    std::string_view name;
    std::int16_t flags;
};

// The record table's columns in their order, as a new user's file has them
// and as the core writes them back.
inline constexpr std::array<UserColumn, 9> kUserColumns = {{
    {"IndNum", kColumnBit64 | kInternalColumn | kColumnBit1},
    {"Parent", kInternalColumn | kColumnBit1},
    {"Type", kInternalColumn | kColumnBit1},
    {"Title", kColumnBit64 | vedb::kFieldFreeText},
    {"Login", vedb::kFieldFreeText},
    {"Password", vedb::kFieldFreeText},
    {"Description", vedb::kFieldFreeText},
    {"Image", kInternalColumn | kColumnBit1},
    {"Flags", kInternalColumn | kColumnBit1},
}};

// A row's Type: a folder, or a record (which holds no rows). The tree's node
// of a row carries its row's type as its tag.
inline constexpr int kFolderRow = 1;
inline constexpr int kRecordRow = 2;

// A row's Flags are "<colour>|<bits>"; of the bits the program reads one, and
// keeps the others as they are.
inline constexpr std::int32_t kRowBold = 1;  // the node's title is bold

// A row's Image is "<n>key" for one of the tree's pictures 1 to
// kRowImageCount; the root, which is no row, shows kRootImage.
inline constexpr int kRowImageCount = 43;
inline constexpr const char* kRootImage = "DBIcon";

// Why the loaded user database is not one the core writes, or "" when it is:
// the "DataTable" table is there with the nine columns and column flags of a
// new user's file, its tag is a whole number not below the highest record
// number in the table, and its stored name is a safe user name. The name need
// match neither the file's name nor the root text: a file renamed outside the
// program, or one whose name differs only in letter case, keeps the name it
// was made with, and the user may rename the root; a save never goes to
// another user's file (UserSaveFile). The version text is not checked: the
// core needs no more of it than that it is there.
std::string UserDatabaseDeviation(clsDatabase& db);

}  // namespace modMain
