/*
 * Keeps one database in memory and runs every table and record request against it. Most table and
 * record members first stamp lDBLastAccess with the program clock. They then either read and write
 * lDB's arrays directly or hand a table to the manager lDBMngr. The two anonymous helpers turn
 * 1-based numbers into vector indexes and raise error 9 outside the range, so members that skip a
 * range check still end in the subscript error and never index past a vector. The manager is
 * created in the constructor and reset in the destructor. The trace overloads let error reports
 * show the object and lists of names.
 */
#include "app/core/clsDatabase.h"

#include <exception>

#include "VEDataBase/ClassIds.h"
#include "app/core/modTimer.h"
#include "platform/VbError.h"
#include "platform/VbStrings.h"
#include "platform/com/Creation.h"

namespace {

// Element n (1-based) of an array, raising 9 outside it as the runtime does.
template <class T>
T& At(std::vector<T>& items, std::int64_t n) {
    // n is already known to be at least 1, so the unsigned cast compares it with size() without a
    // signed/unsigned mix; for three items n = 3 reads items[2] and n = 4 raises 9.
    if (n < 1 || static_cast<std::uint64_t>(n) > items.size()) vb::Raise(vb::errSubscript);
    return items[static_cast<std::size_t>(n - 1)];
}

// Value n (1-based) of a record, the same way.
std::size_t Column(const vedb::Fields& f, std::int64_t n) {
    // Answers the 0-based index rather than the value, so one check serves both reading through
    // operator[] and writing through Fields::Set.
    if (n < 1 || static_cast<std::uint64_t>(n) > f.size()) vb::Raise(vb::errSubscript);
    return static_cast<std::size_t>(n - 1);
}

}  // namespace

namespace trace {
std::string DumpVariable(std::string_view name, const std::shared_ptr<clsDatabase>& object, long depth, long indent) {
    // The raw pointer is passed on as a Traced, so an empty shared_ptr arrives there as a null
    // pointer.
    return DumpVariable(name, static_cast<const Traced*>(object.get()), depth, indent);
}

std::string DumpVariable(std::string_view name, const std::vector<std::string>& items, long depth, long indent) {
    // The names are copied into an array bounded 1 to size, so the dump numbers them from 1 as the
    // runtime's arrays do.
    VbArray<std::string> arr(1, static_cast<long>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) arr(static_cast<long>(i) + 1) = items[i];
    return DumpVariable(name, arr, depth, indent);
}
}  // namespace trace

clsDatabase::clsDatabase() {
    TRACE("Class_Initialize");
    trace::TraceObjectLoaded("clsDatabase", false, TraceInstanceID);
    // Created once per object; every member that forwards to lDBMngr uses this one instance until
    // the destructor resets it.
    lDBMngr = com::CreateObject<vedb::_VEDataManager>(vedb::kProgIdVEDataManager);
}

clsDatabase::~clsDatabase() {
    TRACE("Class_Terminate");
    lDBMngr.Reset();
    trace::TraceUnload("clsDatabase", TraceInstanceID);
}

std::string clsDatabase::DumpModuleVars() const {
    // lDB is not dumped field by field; FixedExternal stands in for it, and the manager shows only
    // whether it is set.
    return trace::DumpVariable("lDBLastAccess", lDBLastAccess) +
           trace::detail::Framed("lDBMngr", lDBMngr ? "{VEDataManager}" : "{Nothing}", 0) + trace::FixedExternal("lDB");
}

// ---- Properties ----

vedb::DataBase clsDatabase::DB() const {
    TRACE_PROP("DB");
    return lDB;
}

void clsDatabase::DB(const vedb::DataBase& newDB) {
    TRACE_PROP("DB", TV_UDTPARAM(newDB));
    lDB = newDB;
}

std::int16_t clsDatabase::flags() const {
    TRACE_PROP("flags");
    return lDB.flags;
}

void clsDatabase::flags(std::int32_t newval) {
    TRACE_PROP("flags", TV(newval));
    // CInt rounds and raises overflow 6 beyond the 16-bit range, and an int32 is exact as a
    // double, so 32767 is stored and 32768 raises 6.
    lDB.flags = vb::CInt(static_cast<double>(newval));
}

std::int32_t clsDatabase::HTabNum() const {
    TRACE_PROP("HTabNum");
    return lDB.HTabNum;
}

std::string clsDatabase::Name() const {
    TRACE_PROP("Name");
    return lDB.Name;
}

void clsDatabase::Name(const std::string& newval) {
    TRACE_PROP("Name", TV(newval));
    lDB.Name = newval;
}

std::string clsDatabase::Path() const {
    TRACE_PROP("Path");
    return lDB.Path;
}

void clsDatabase::Path(const std::string& newval) {
    TRACE_PROP("Path", TV(newval));
    lDB.Path = newval;
}

bool clsDatabase::Ready() const {
    TRACE_PROP("Ready");
    return lDB.Ready;
}

void clsDatabase::Ready(bool newval) {
    TRACE_PROP("Ready", TV(newval));
    lDB.Ready = newval;
}

std::int32_t clsDatabase::TabNum() const {
    TRACE_PROP("TabNum");
    return lDB.tabnum;
}

std::string clsDatabase::Tag() const {
    TRACE_PROP("Tag");
    return lDB.tag;
}

void clsDatabase::Tag(const std::string& newval) {
    TRACE_PROP("Tag", TV(newval));
    lDB.tag = newval;
}

std::string clsDatabase::Version() const {
    TRACE_PROP("Version");
    return lDB.Version;
}

void clsDatabase::SetTblName(std::int32_t TblNum, const std::string& NewName) {
    TRACE("SetTblName", TV(TblNum), TV(NewName));
    // A missing table is ignored here rather than raising, and like the other properties this
    // makes no last-access stamp.
    if (TableInRange(TblNum)) Tbl(TblNum).Name = NewName;
}

std::int32_t clsDatabase::DBLastAccess() const {
    TRACE_PROP("DBLastAccess");
    return lDBLastAccess;
}

void clsDatabase::DBLastAccess(std::int32_t newval) {
    TRACE_PROP("DBLastAccess", TV(newval));
    lDBLastAccess = newval;
}

std::string clsDatabase::GetTblName(std::int32_t TblNum) {
    TRACE("GetTblName", TV(TblNum));
    return TableInRange(TblNum) ? Tbl(TblNum).Name : std::string();
}

// ---- Helpers ----

// The clock in whole seconds, halves to even.
void clsDatabase::Stamp() { lDBLastAccess = vb::CLng(modTimer::GetQueryPerf()); }

// The guard uses the count tabnum; Tbl then indexes lDB.Tables and still raises 9 on its own if
// that vector has fewer entries.
bool clsDatabase::TableInRange(std::int32_t TblNum) const { return TblNum >= 1 && TblNum <= lDB.tabnum; }

vedb::Table& clsDatabase::Tbl(std::int32_t TblNum) { return At(lDB.Tables, TblNum); }

// ---- Table and record members ----

std::int32_t clsDatabase::GetTblRecNum(std::int32_t TblNum) {
    TRACE("GetTblRecNum", TV(TblNum));
    // The stamp comes before the range check, so asking about a missing table still counts as use
    // of the database.
    Stamp();
    return TableInRange(TblNum) ? Tbl(TblNum).RecNum : 0;
}

std::int16_t clsDatabase::GetTblFlags(std::int32_t TblNum) {
    TRACE("GetTblFlags", TV(TblNum));
    Stamp();
    return TableInRange(TblNum) ? Tbl(TblNum).flags : std::int16_t{0};
}

void clsDatabase::SetTblFlags(std::int32_t TblNum, std::int32_t newval) {
    TRACE("SetTblFlags", TV(TblNum), TV(newval));
    Stamp();
    // Same conversion as the database's flags setter: 40000 raises 6, but only for a table that
    // exists, since the check comes first.
    if (TableInRange(TblNum)) Tbl(TblNum).flags = vb::CInt(static_cast<double>(newval));
}

std::string clsDatabase::GetTblTag(std::int32_t TblNum) {
    TRACE("GetTblTag", TV(TblNum));
    Stamp();
    return TableInRange(TblNum) ? Tbl(TblNum).tag : std::string();
}

void clsDatabase::SetTblTag(std::int32_t TblNum, const std::string& newval) {
    TRACE("SetTblTag", TV(TblNum), TV(newval));
    Stamp();
    if (TableInRange(TblNum)) Tbl(TblNum).tag = newval;
}

vedb::Head clsDatabase::GetTblCaption(std::int32_t TblNum) {
    TRACE("GetTblCaption", TV(TblNum));
    Stamp();
    return TableInRange(TblNum) ? Tbl(TblNum).Caption : vedb::Head{};
}

vedb::Record clsDatabase::GetTblRecord(std::int32_t TblNum, std::int32_t RecNum) {
    TRACE("GetTblRecord", TV(TblNum), TV(RecNum));
    Stamp();
    if (!TableInRange(TblNum)) return {};
    vedb::Table& t = Tbl(TblNum);
    // RecNum is checked against the table's count; At then checks the Records vector itself and
    // raises 9 if it is shorter.
    if (RecNum < 1 || RecNum > t.RecNum) return {};
    return At(t.Records, RecNum);
}

std::string clsDatabase::GetTblFldVal(std::int32_t TblNum, std::int32_t RecNum, std::int32_t FldNum) {
    TRACE("GetTblFldVal", TV(TblNum), TV(RecNum), TV(FldNum));
    Stamp();
    // No range checks here: a bad table, record or column number raises 9 from Tbl, At or Column,
    // in that order.
    const vedb::Fields& f = At(Tbl(TblNum).Records, RecNum).fields;
    return std::string(f[Column(f, FldNum)]);
}

std::string clsDatabase::GetTblFldValNm(std::int32_t TblNum, std::int32_t RecNum, const std::string& FldName) {
    TRACE("GetTblFldValNm", TV(TblNum), TV(RecNum), TV(FldName));
    Stamp();
    // The manager finds the column by name; RecNum reaches it unchecked, while a missing table
    // raises 9 from Tbl first.
    return lDBMngr->GetFldValFromTbl(Tbl(TblNum), FldName, RecNum);
}

void clsDatabase::SetTblFldVal(std::int32_t TblNum, std::int32_t RecNum, std::int32_t FldNum,
                               const trace::Secret& newval) {
    TRACE("SetTblFldVal", TV(TblNum), TV(RecNum), TV(FldNum), TV(newval));
    Stamp();
    vedb::Fields& f = At(Tbl(TblNum).Records, RecNum).fields;
    // Column checks FldNum against this record's own value count before Set writes it.
    f.Set(Column(f, FldNum), newval.str());
}

std::int32_t clsDatabase::SetTblFldValNm(std::int32_t TblNum, std::int32_t RecNum, const std::string& FldName,
                                         const trace::Secret& newval) {
    TRACE("SetTblFldValNm", TV(TblNum), TV(RecNum), TV(FldName), TV(newval));
    Stamp();
    // The manager answers -1 for a column or record the table lacks; the
    // caller decides what a value that was not stored means.
    return lDBMngr->SetFieldValInTbl(Tbl(TblNum), RecNum, FldName, newval.str());
}

std::int32_t clsDatabase::SetTblFldValsNm(std::int32_t TblNum, std::int32_t RecNum,
                                          std::span<const NamedValue> values) {
    TRACE("SetTblFldValsNm", TV(TblNum), TV(RecNum));
    Stamp();
    // Tbl runs before the try, so a missing table raises 9 instead of turning into -1.
    vedb::Table& t = Tbl(TblNum);
    // Checked before any name is looked up, so a missing record answers -1 with nothing touched.
    if (RecNum < 1 || RecNum > t.RecNum) return -1;
    vedb::Fields& f = At(t.Records, RecNum).fields;
    try {
        // Views of the record's own values stay valid until Assign has made
        // the new block.
        std::vector<std::string_view> row(f.begin(), f.end());
        // Each value goes only into the copy row; an unknown name returns -1 before Assign runs,
        // so no column of the record has changed yet.
        for (const auto& [name, value] : values) {
            const std::int32_t column = lDBMngr->FindField(t, name);
            // For a record with 5 values, a column of 0 (name not found) or 6 both answer -1.
            if (column < 1 || static_cast<std::size_t>(column) > row.size()) return -1;
            row[static_cast<std::size_t>(column - 1)] = value.str();
        }
        // The views in row still point into the old block, which is why the whole row is built
        // first and written in this one step.
        f.Assign(row);
    } catch (const std::exception&) {
        // Only std::exception is caught, such as a failure to allocate row or the new block; a
        // vb::Raise that is not one passes through.
        return -1;
    }
    return 0;
}

void clsDatabase::SetTblRecord(const std::string& TblNum, std::int32_t RecNum, const vedb::Record& NewRec) {
    TRACE("SetTblRecord", TV(TblNum), TV(RecNum), TV_UDTPARAM(NewRec));
    Stamp();
    // Val reads the leading number of the text: "3" gives 3, " 2abc" gives 2, and text with no
    // number gives 0, which the range test rejects.
    const double num = vb::Val(TblNum);
    if (num < 1 || num > lDB.tabnum) return;
    // The range test ran on the unrounded value and CLng rounds half to even: with tabnum 3, "2.5"
    // selects table 2 and "3.5" is rejected, while "0.6" fails the test though it would round to
    // 1.
    vedb::Table& t = Tbl(vb::CLng(num));
    if (RecNum < 1 || RecNum > t.RecNum) return;
    // Caption.Num is the table's column count; a record with more or fewer values is dropped
    // without any answer.
    if (static_cast<std::int64_t>(NewRec.fields.size()) != t.Caption.Num) return;
    At(t.Records, RecNum) = NewRec;
}

std::string clsDatabase::FindHelpVal(std::int32_t TblNum, std::int32_t FldNum, std::int32_t Val) {
    TRACE("FindHelpVal", TV(TblNum), TV(FldNum), TV(Val));
    Stamp();
    // The help table is named in the caption's column entry; a bad table or a column number beyond
    // the caption's fields raises 9.
    const std::string helpTable = At(Tbl(TblNum).Caption.fields, FldNum).HelpTable;
    // The whole lDB goes to the manager because help tables are held in the database, not in the
    // table.
    return lDBMngr->FindHelpVal(lDB, helpTable, Val);
}

std::int32_t clsDatabase::FindTable(const std::string& TblName) {
    TRACE("FindTable", TV(TblName));
    Stamp();
    return lDBMngr->FindTable(lDB, TblName);
}

std::int32_t clsDatabase::FindHTable(const std::string& HTblName) {
    TRACE("FindHTable", TV(HTblName));
    Stamp();
    return lDBMngr->FindHTable(lDB, HTblName);
}

std::int32_t clsDatabase::FindField(std::int32_t TblNum, const std::string& FldName) {
    TRACE("FindField", TV(TblNum), TV(FldName));
    Stamp();
    // A missing table answers 0 without asking the manager.
    return TableInRange(TblNum) ? lDBMngr->FindField(Tbl(TblNum), FldName) : 0;
}

std::int32_t clsDatabase::GetRecNumFromVal(std::int32_t TblNum, std::int32_t FldNum, const std::string& FldVal,
                                           std::int32_t& Start) {
    TRACE("GetRecNumFromVal", TV(TblNum), TV(FldNum), TV(FldVal), TV(Start));
    Stamp();
    vedb::Table& t = Tbl(TblNum);
    // The manager searches by name, so the column number is turned into its caption name here; a
    // bad FldNum raises 9.
    const std::string FldName = At(t.Caption.fields, FldNum).Name;
    TRACE_LOCAL(FldName);
    // Only 0 is replaced; a negative Start reaches the manager as given.
    if (Start == 0) Start = 1;
    // With 10 records, Start = 11 answers 0 without a search.
    if (Start > t.RecNum) return 0;
    return lDBMngr->GetRecnumFromFldVal(t, FldName, FldVal, Start);
}

std::int32_t clsDatabase::LoadDB(const std::string& Path, const trace::Secret& Pasw) {
    TRACE("LoadDB", TV_PATH(Path), TV(Pasw));
    Stamp();
    // lDB goes through CleanData before every load, whatever the load then answers.
    lDBMngr->CleanData(lDB);
    return lDBMngr->LoadDB(lDB, Path, Pasw.str());
}

void clsDatabase::SaveDB(const std::string& Path, const trace::Secret& Pasw, bool Compress) {
    TRACE("SaveDB", TV_PATH(Path), TV(Pasw), TV(Compress));
    Stamp();
    // This save answers nothing: only SaveAllDB and SaveDBOnPath use it, and
    // they look at no result. The program's own saves go through
    // clsDataFilesManager::SaveDB, which answers the manager's result; a
    // failure here stays in the manager's error history.
    static_cast<void>(lDBMngr->SaveDB(lDB, Path, Pasw.str(), Compress));
}

std::int32_t clsDatabase::SaveCopyWith(vedb::_VEDataManager& manager, const std::string& Path,
                                       const trace::Secret& Pasw, bool Compress) {
    TRACE("SaveCopyWith", TV_PATH(Path), TV(Pasw), TV(Compress));
    struct KeepFlags {
        vedb::DataBase& db;
        // Initialised from db, which is declared before it; the two members must stay in this
        // order.
        const std::int16_t flags = db.flags;
        ~KeepFlags() { db.flags = flags; }
    } keep{lDB};
    // KeepFlags writes the old flags back as the function returns or throws, after SaveDB has
    // finished with lDB.
    return manager.SaveDB(lDB, Path, Pasw.str(), Compress);
}

std::int32_t clsDatabase::TblsToString(const std::vector<std::string>& Tbls, std::string& BufStr,
                                       const std::vector<vedb::TblRequest>& TblsFltr) {
    TRACE("TblsToString", TV(Tbls), TV(BufStr), TV_UDTPARAM(TblsFltr));
    Stamp();
    std::string list;
    TRACE_LOCAL(list);
    // SEP follows every name, the last one included: names A and B become A SEP B SEP, and an
    // empty list passes an empty string.
    for (const std::string& name : Tbls) list.append(name).push_back(vedb::SEP);
    return lDBMngr->TablesToString(lDB, list, BufStr, TblsFltr);
}

std::string clsDatabase::GetHelpVal(std::int32_t TblNum, const std::string& FName, std::int32_t RecNum) {
    TRACE("GetHelpVal", TV(TblNum), TV(FName), TV(RecNum));
    Stamp();
    return lDBMngr->GetHelpVal(lDB, Tbl(TblNum), FName, RecNum);
}

void clsDatabase::AddRecord(std::int32_t TblNum) {
    TRACE("AddRecord", TV(TblNum));
    Stamp();
    // A missing table is ignored without an answer.
    if (TableInRange(TblNum)) lDBMngr->AddRecord(Tbl(TblNum));
}

void clsDatabase::GetHTable(std::int32_t Num, vedb::HelpTable& BufHTbl) {
    TRACE("GetHTable", TV(Num), TV_UDTPARAM(BufHTbl));
    Stamp();
    // Checked against HTabNum, not tabnum; for an out-of-range Num, BufHTbl is left as the caller
    // passed it.
    if (Num >= 1 && Num <= lDB.HTabNum) BufHTbl = At(lDB.HTables, Num);
}

void clsDatabase::GetTable(std::int32_t Num, vedb::Table& BufTbl) {
    TRACE("GetTable", TV(Num), TV_UDTPARAM(BufTbl));
    Stamp();
    // Copies the whole table, records included, into BufTbl.
    if (TableInRange(Num)) BufTbl = Tbl(Num);
}

const vedb::Table* clsDatabase::ReadTable(std::int32_t Num) {
    TRACE("ReadTable", TV(Num));
    Stamp();
    // The pointer points into lDB.Tables itself.
    return TableInRange(Num) ? &Tbl(Num) : nullptr;
}

void clsDatabase::DeleteRec(std::int32_t TblNum, std::int32_t RecNum) {
    TRACE("DeleteRec", TV(TblNum), TV(RecNum));
    Stamp();
    // A missing table raises 9 from Tbl, but a missing record is ignored.
    vedb::Table& t = Tbl(TblNum);
    if (RecNum >= 1 && RecNum <= t.RecNum) lDBMngr->DelRecord(t, RecNum);
}

void clsDatabase::SetFldAllRecsVal(std::int32_t TblNum, std::int32_t FldNum, const trace::Secret& lVal) {
    TRACE("SetFldAllRecsVal", TV(TblNum), TV(FldNum), TV(lVal));
    Stamp();
    vedb::Table& t = Tbl(TblNum);
    // The loop runs to RecNum, so a Records vector shorter than that raises 9 part way, after the
    // earlier records were already set.
    for (std::int32_t r = 1; r <= t.RecNum; ++r) {
        vedb::Fields& f = At(t.Records, r).fields;
        // Column checks each record's own length, so the first record too short for FldNum raises
        // 9 and leaves the records before it changed.
        f.Set(Column(f, FldNum), lVal.str());
    }
}

std::int32_t clsDatabase::GetHelpValNum(std::int32_t HTabNum, const std::string& StrVal) {
    TRACE("GetHelpValNum", TV(HTabNum), TV(StrVal));
    Stamp();
    // HTabNum is used unchecked; a number outside HTables raises 9.
    return lDBMngr->GetHelpNum(At(lDB.HTables, HTabNum), StrVal);
}

std::string clsDatabase::GetComplexFldVal(std::int32_t TblNum, std::int32_t RecNum, std::int32_t FldNum) {
    TRACE("GetComplexFldVal", TV(TblNum), TV(RecNum), TV(FldNum));
    Stamp();
    return lDBMngr->GetComplexFieldVal(lDB, Tbl(TblNum), RecNum, FldNum);
}

std::int32_t clsDatabase::FindRecord(std::int32_t TblNum, std::int32_t FldNum, const std::string& SText,
                                     std::int32_t& Start, bool CaseSens) {
    TRACE("FindRecord", TV(TblNum), TV(FldNum), TV_HIDDEN(SText), TV(Start), TV(CaseSens));
    Stamp();
    vedb::Table& t = Tbl(TblNum);
    // Any Start below 1, negative ones too, becomes 1 in the caller's variable.
    if (Start < 1) Start = 1;
    if (Start > t.RecNum) return 0;
    return lDBMngr->FindRecord(t, FldNum, SText, Start, CaseSens);
}
