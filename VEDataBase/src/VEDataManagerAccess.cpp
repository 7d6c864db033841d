// Record and field access: lookups by name, values, help-table codes, adding
// and deleting records, and emptying a database. Names compare exactly; record
// and column numbers are 1-based (Types.h).
#include "VEDataManager.h"
#include "platform/VbError.h"
#include "platform/VbStrings.h"

namespace vedb {
namespace {

// Element `number` (1-based) of a vector; anything outside raises error 9.
template <typename V>
auto& At(V& v, std::int64_t number) {
    // Checking number < 1 first means a negative number is never cast to unsigned, so it cannot
    // wrap past the size test; for example, 0 or size()+1 raises, while 1 gives v[0].
    if (number < 1 || static_cast<std::uint64_t>(number) > v.size()) vb::Raise(vb::errSubscript);
    return v[static_cast<std::size_t>(number) - 1];
}

// Value `number` (1-based) of a record, the same way.
std::size_t Column(const Fields& f, std::int64_t number) {
    // Uses the same bounds rule as At, but returns the 0-based index instead of a reference, so
    // callers can both read through ValueAt and write through Fields::Set.
    if (number < 1 || static_cast<std::uint64_t>(number) > f.size()) vb::Raise(vb::errSubscript);
    return static_cast<std::size_t>(number) - 1;
}
std::string_view ValueAt(const Fields& f, std::int64_t number) { return f[Column(f, number)]; }

// Turns a 0-based vector index back into the 1-based number that callers use.
std::int32_t ToNumber(std::size_t index) { return static_cast<std::int32_t>(index) + 1; }

}  // namespace

std::int32_t VEDataManager::FindField(const Table& Tbl, const std::string& FName) {
    try {
        // Only the first Caption.Num columns are searched, and never past the vector, so a Num
        // larger than the vector or a negative Num cannot read out of range. The result is the
        // 1-based column, 0 when no name matches, or -1 if the search throws.
        const std::size_t n = std::min<std::size_t>(Tbl.Caption.fields.size(), std::max<int>(Tbl.Caption.Num, 0));
        for (std::size_t i = 0; i < n; ++i) {
            if (Tbl.Caption.fields[i].Name == FName) return ToNumber(i);
        }
        return 0;
    } catch (...) {
        SetError(errUnknown, "FindField", "FieldName: " + FName, CurrentError());
        return -1;
    }
}

std::int32_t VEDataManager::FindTable(const DataBase& DB, const std::string& TabName) {
    try {
        // The search is bounded by tabnum and by the vector, the same way FindField is bounded by
        // Num.
        const std::size_t n = std::min<std::size_t>(DB.Tables.size(), std::max<std::int32_t>(DB.tabnum, 0));
        for (std::size_t i = 0; i < n; ++i) {
            if (DB.Tables[i].Name == TabName) return ToNumber(i);
        }
        return 0;
    } catch (...) {
        SetError(errUnknown, "FindTable", "Table Name: " + TabName, CurrentError());
        return -1;
    }
}

std::int32_t VEDataManager::FindHTable(const DataBase& DB, const std::string& HTabName) {
    try {
        // The search is bounded by HTabNum and by the vector, the same way FindField is bounded by
        // Num.
        const std::size_t n = std::min<std::size_t>(DB.HTables.size(), std::max<std::int32_t>(DB.HTabNum, 0));
        for (std::size_t i = 0; i < n; ++i) {
            if (DB.HTables[i].Name == HTabName) return ToNumber(i);
        }
        return 0;
    } catch (...) {
        SetError(errUnknown, "FindHTable", "Table Name: " + HTabName + ". DB name: " + DB.Name, CurrentError());
        return -1;
    }
}

std::int32_t VEDataManager::GetHelpNum(const HelpTable& HTable, const std::string& HVal) {
    // The result is the 1-based position of the first entry whose text matches, not its Num code;
    // 0 means the text is absent.
    const std::size_t n = std::min<std::size_t>(HTable.hfields.size(), std::max<std::int32_t>(HTable.RecNum, 0));
    for (std::size_t i = 0; i < n; ++i) {
        if (HTable.hfields[i].str == HVal) return ToNumber(i);
    }
    return 0;
}

std::int32_t VEDataManager::GetHelpNumFromDB(const DataBase& IDB, const std::string& HTblName,
                                             const std::string& HVal) {
    // An unknown help table gives 0 (or -1), which At rejects, so the call raises rather than
    // returning 0.
    return GetHelpNum(At(IDB.HTables, FindHTable(IDB, HTblName)), HVal);
}

std::int32_t VEDataManager::GetRecnumFromFldVal(const Table& Tbl, const std::string& FieldName,
                                                const std::string& FieldVal, std::int32_t& Start) {
    // A Start of 0 is written back to the caller as 1.
    if (Start == 0) Start = 1;
    const std::int32_t column = FindField(Tbl, FieldName);
    // This check comes before any value is read, so a Start past the end returns 0 even when
    // FieldName is unknown; otherwise an unknown name (column 0) raises on the first record read.
    if (Start > Tbl.RecNum) return 0;
    // The result is the first match at or after Start, and Start itself is not advanced. For
    // values "a", "b", "b" and FieldVal "b", Start 0 gives 2, and the caller passes Start 3 to get
    // the next match, 3.
    for (std::int64_t r = Start; r <= Tbl.RecNum; ++r) {
        if (ValueAt(At(Tbl.Records, r).fields, column) == FieldVal) return static_cast<std::int32_t>(r);
    }
    return 0;
}

std::string VEDataManager::GetFieldVal(const Table& Tbl, std::int32_t rind, std::int32_t find) {
    // There is no catch here, so a bad record or column number raises error 9 to the caller.
    return std::string(ValueAt(At(Tbl.Records, rind).fields, find));
}

std::string VEDataManager::GetFldValFromTbl(const Table& Tbl, const std::string& FieldName, std::int32_t RecNum) {
    return std::string(ValueAt(At(Tbl.Records, RecNum).fields, FindField(Tbl, FieldName)));
}

std::string VEDataManager::GetFldValFromDB(const DataBase& DB, const std::string& TblName, const std::string& FieldName,
                                           std::int32_t RecNum) {
    return GetFldValFromTbl(At(DB.Tables, FindTable(DB, TblName)), FieldName, RecNum);
}

std::int32_t VEDataManager::SetFieldValInTbl(Table& Tbl, std::int32_t RecNum, const std::string& FName,
                                             const std::string& FVal) {
    try {
        // The record is checked before the column, and any failure, including an unknown field
        // name (column 0), ends as -1.
        Fields& f = At(Tbl.Records, RecNum).fields;
        f.Set(Column(f, FindField(Tbl, FName)), FVal);
        return 0;
    } catch (...) {
        // Never the value itself: it may be a password.
        SetError(errUnknown, "SetFieldValInTbl",
                 "TblName: " + Tbl.Name + ", FName: " + FName + ", RecNum: " + vb::CStr(std::int64_t{RecNum}),
                 CurrentError());
        return -1;
    }
}

std::int32_t VEDataManager::SetFieldVal(DataBase& IDB, const std::string& TblName, std::int32_t RecNum,
                                        const std::string& FName, const std::string& FVal) {
    try {
        Table& tbl = At(IDB.Tables, FindTable(IDB, TblName));
        Fields& f = At(tbl.Records, RecNum).fields;
        f.Set(Column(f, FindField(tbl, FName)), FVal);
        return 0;
    } catch (...) {
        SetError(errUnknown, "SetFieldVal",
                 "DB name: " + IDB.Name + ", TblName: " + TblName + ", FName: " + FName +
                     ", RecNum: " + vb::CStr(std::int64_t{RecNum}),
                 CurrentError());
        return -1;
    }
}

std::string VEDataManager::FindHelpVal(const DataBase& DB, const std::string& TabName, std::int32_t Val) {
    std::size_t h = 0;
    try {
        const std::size_t n = std::min<std::size_t>(DB.HTables.size(), std::max<std::int32_t>(DB.HTabNum, 0));
        for (h = 0; h < n; ++h) {
            const HelpTable& ht = DB.HTables[h];
            if (ht.Name != TabName) continue;
            // The entry count is bounded by RecNum and by the vector, as in the lookups above.
            const std::size_t entries = std::min<std::size_t>(ht.hfields.size(), std::max<std::int32_t>(ht.RecNum, 0));
            // Codes normally equal their position; try that first.
            if (Val >= 1 && static_cast<std::size_t>(Val) <= entries && ht.hfields[Val - 1].Num == Val)
                return ht.hfields[Val - 1].str;
            // Entries whose code differs from their position are found by this scan; for example,
            // code 3 stored in entry 2 is found here. Only the first help table with the given
            // name is searched.
            for (std::size_t e = 0; e < entries; ++e) {
                if (ht.hfields[e].Num == Val) return ht.hfields[e].str;
            }
            return "Unknown";
        }
        return "Unknown";
    } catch (...) {
        SetError(errUnknown, "FindHelpVal",
                 "request: " + TabName + " helpvalue: " + vb::CStr(std::int64_t{Val}) +
                     " current: " + vb::CStr(static_cast<std::int64_t>(h) + 1),
                 CurrentError());
        // "-1" marks a failure, "Unknown" marks a missing table or code.
        return "-1";
    }
}

std::string VEDataManager::GetComplexFieldVal(const DataBase& IDB, const Table& Tbl, std::int32_t rind,
                                              std::int32_t find) {
    try {
        const std::string_view value = ValueAt(At(Tbl.Records, rind).fields, find);
        // The find number must be valid both for the record's values and for the caption.
        const HeadField& column = At(Tbl.Caption.fields, find);
        // A help-coded value is read as a number, so a stored "3" is shown as the text of code 3
        // in the column's help table.
        if (column.flags & kFieldHelpCodes) return FindHelpVal(IDB, column.HelpTable, vb::CLng(vb::Val(value)));
        return std::string(value);
    } catch (...) {
        SetError(errUnknown, "GetComplexFieldVal",
                 "Request record:" + vb::Str(std::int64_t{rind}) + ", Requested field:" + vb::Str(std::int64_t{find}),
                 CurrentError());
        return "-1";
    }
}

std::string VEDataManager::GetHelpVal(const DataBase& DB, const Table& Tbl, const std::string& FName,
                                      std::int32_t RecNum) {
    const std::int32_t column = FindField(Tbl, FName);
    const std::string_view value = ValueAt(At(Tbl.Records, RecNum).fields, column);
    // Unlike GetComplexFieldVal, this does not check kFieldHelpCodes and has no catch.
    return FindHelpVal(DB, At(Tbl.Caption.fields, column).HelpTable, vb::CLng(vb::Val(value)));
}

std::int32_t VEDataManager::SetValToHField(DataBase& IDB, const std::string& TblName, const std::string& FName,
                                           std::int32_t RecNum, const std::string& StrVal) {
    try {
        Table& tbl = At(IDB.Tables, FindTable(IDB, TblName));
        const std::int32_t column = FindField(tbl, FName);
        Fields& values = At(tbl.Records, RecNum).fields;
        const std::size_t value = Column(values, column);
        const HeadField& head = At(tbl.Caption.fields, column);
        // Every number is validated before this flag test, so bad input gives -1 even for a plain
        // column, which is otherwise left unchanged with 0 returned.
        if (!(head.flags & kFieldHelpCodes)) return 0;
        // A text missing from the help table stores and returns code 0. An unknown help table
        // raises and gives -1.
        const std::int32_t p = GetHelpNum(At(IDB.HTables, FindHTable(IDB, head.HelpTable)), StrVal);
        values.Set(value, vb::CStr(std::int64_t{p}));
        return p;
    } catch (...) {
        SetError(errUnknown, "SetValToHField",
                 "DB name: " + IDB.Name + ", TblName: " + TblName + ", FName: " + FName +
                     ", RecNum: " + vb::CStr(std::int64_t{RecNum}),
                 CurrentError());
        return -1;
    }
}

std::int32_t VEDataManager::AddRecord(Table& Tbl) {
    Record rec;
    // The new record gets one empty value per caption column, and none if Num is negative.
    rec.fields.resize(static_cast<std::size_t>(std::max<std::int16_t>(Tbl.Caption.Num, 0)));
    Tbl.Records.push_back(std::move(rec));
    Tbl.RecNum = static_cast<std::int32_t>(Tbl.Records.size());
    return 0;
}

std::optional<std::int32_t> VEDataManager::AddFullRecord(Table& Tbl, const Record& Rec) {
    try {
        // A size mismatch returns the value 0, while success returns nullopt, so callers must test
        // has_value() rather than compare with 0.
        if (Rec.fields.size() != static_cast<std::size_t>(std::max<std::int16_t>(Tbl.Caption.Num, 0))) return 0;
        Tbl.Records.push_back(Rec);
        Tbl.RecNum = static_cast<std::int32_t>(Tbl.Records.size());
        return std::nullopt;
    } catch (...) {
        SetError(errUnknown, "AddFullRecord", "Addition to table: " + Tbl.Name, CurrentError());
        return -1;
    }
}

std::optional<std::int32_t> VEDataManager::DelRecord(Table& Tbl, std::int32_t RecNum) {
    // Outside the table nothing is deleted (never some other record).
    At(Tbl.Records, RecNum);
    // Every later record moves down one number, so record numbers that the caller kept are now off
    // by one.
    Tbl.Records.erase(Tbl.Records.begin() + (RecNum - 1));
    Tbl.RecNum = static_cast<std::int32_t>(Tbl.Records.size());
    return std::nullopt;
}

// Ready, Path and tag are left as they were, and the counts are zeroed to match the emptied
// vectors.
std::int32_t VEDataManager::CleanData(DataBase& DB) {
    DB.Name.clear();
    DB.Version.clear();
    DB.flags = 0;
    DB.Tables.clear();
    DB.HTables.clear();
    DB.tabnum = 0;
    DB.HTabNum = 0;
    return 0;
}

}  // namespace vedb
