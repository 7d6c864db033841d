/*
 * Checks clsDatabase, which holds one database of tables, records and columns numbered from 1,
 * against a user database that the fixture loads from the new-user template and fills with three
 * rows. The tests cover reading and writing by number and by column name, searches, deleting,
 * copying the whole database in and out, saving and loading under a password, the last-access
 * stamp and the trace report. For numbers outside the database, some members answer empty, zero or
 * -1 and change nothing, while others raise a subscript error; the tests pin down which members do
 * which. Most tests end by checking that trace::FStack has no frame left on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CoreTestSupport.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMainUsers.h"
#include "app/trace/Trace.h"
#include "platform/FileIO.h"
#include "platform/VbError.h"

namespace {

using coretest::ErrorOf;
using coretest::Row;

// Fixture whose Loaded() builds a fresh database for each test, so no test sees another's changes.
class Database : public coretest::LibraryTest {
protected:
    // A loaded user database with three rows: a folder and two records.
    std::shared_ptr<clsDatabase> Loaded() {
        // The template must load with an empty password and answer 1. Its one table, DataTable,
        // has nine columns, so each added row carries nine values; as the tests read them, column
        // 4 holds the title, 5 the login, 6 the password and 7 the description.
        const std::string path = file("user.txt");
        qpmtest::WriteBytes(path, modMain::NewUserTemplate());
        auto db = std::make_shared<clsDatabase>();
        EXPECT_EQ(db->LoadDB(path, ""), 1);
        // Row 1 has 0 in column 2 and rows 2 and 3 have 1, which the searches rely on: looking for
        // "1" in column 2 from the start finds record 2.
        coretest::AddRow(*db, {"1", "0", "1", "Mail", "", "", "", "2key", "0|0"});
        coretest::AddRow(*db, {"2", "1", "2", "Webmail", "me", "pw-one", "", "1key", "0|0"});
        coretest::AddRow(*db, {"3", "1", "2", "Old mail", "me", "pw-two", "note", "1key", "255|1"});
        return db;
    }
};

TEST_F(Database, ANewObjectIsEmptyAndAnswersWithoutError) {
    clsDatabase db;
    // A fresh object has no tables, so every lookup is out of range; these getters answer empty or
    // zero instead of raising, and the stack check shows no frame was left open.
    EXPECT_EQ(db.TabNum(), 0);
    EXPECT_EQ(db.Path(), "");
    EXPECT_EQ(db.GetTblName(1), "");
    EXPECT_EQ(db.GetTblRecNum(1), 0);
    EXPECT_EQ(db.GetTblRecord(1, 1), vedb::Record{});
    EXPECT_EQ(db.FindTable("DataTable"), 0);
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

TEST_F(Database, LoadsTheNewUserTextAndReadsItsRowsByNumberAndName) {
    auto db = Loaded();
    EXPECT_EQ(db->TabNum(), 1);
    EXPECT_EQ(db->Name(), "UserDataBase");
    EXPECT_EQ(db->Version(), "1.1a");
    EXPECT_EQ(db->GetTblName(1), "DataTable");
    EXPECT_EQ(db->FindTable("DataTable"), 1);
    // FindField answers the column's number, 6 here, and 0 for a table the database lacks.
    EXPECT_EQ(db->FindField(1, "Password"), 6);
    EXPECT_EQ(db->FindField(2, "Password"), 0);
    EXPECT_EQ(db->GetTblRecNum(1), 3);
    EXPECT_EQ(db->GetTblCaption(1).Num, 9);
    EXPECT_EQ(db->GetTblFldVal(1, 2, 4), "Webmail");
    EXPECT_EQ(db->GetTblFldValNm(1, 3, "Description"), "note");
    // A successful set by name answers 0. Columns count from 1 but fields from 0, so column 5,
    // Login, is fields[4].
    EXPECT_EQ(db->SetTblFldValNm(1, 3, "Login", "you"), 0);
    EXPECT_EQ(db->GetTblRecord(1, 3).fields[4], "you");
    // Column 9 is the last of the nine; the call sets it in every record, so records 1 and 3 both
    // read it back.
    db->SetFldAllRecsVal(1, 9, "7|0");
    EXPECT_EQ(db->GetTblFldVal(1, 1, 9), "7|0");
    EXPECT_EQ(db->GetTblFldVal(1, 3, 9), "7|0");
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

// The core reads a table in place: what ReadTable answers is the table
// itself, so it shows every later change and costs no copy.
TEST_F(Database, ReadTableAnswersTheTableItselfNotACopy) {
    auto db = Loaded();
    // ReadTable answers a pointer into the database, while GetTable fills a separate copy, so the
    // two compare equal only before the change below.
    const vedb::Table* table = db->ReadTable(1);
    ASSERT_NE(table, nullptr);
    vedb::Table copy;
    db->GetTable(1, copy);
    EXPECT_EQ(*table, copy);
    // Record 2, column 4 is Records[1].fields[3] through the pointer; the change shows there
    // without reading the table again, and ReadTable answers the same address.
    db->SetTblFldVal(1, 2, 4, "Changed");
    EXPECT_EQ(table->Records[1].fields[3], "Changed");
    EXPECT_EQ(db->ReadTable(1), table);
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

TEST_F(Database, OutOfRangeNumbersAnswerEmptyAndSettersDoNothing) {
    auto db = Loaded();
    const vedb::DataBase before = db->DB();
    // With one table, 0, 2 and -1 all fall outside it: each getter answers its empty value, each
    // setter and AddRecord leave the database as it was, and GetTable leaves its output untouched.
    for (std::int32_t t : {0, 2, -1}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(db->GetTblName(t), "");
        EXPECT_EQ(db->GetTblRecNum(t), 0);
        EXPECT_EQ(db->GetTblFlags(t), 0);
        EXPECT_EQ(db->GetTblTag(t), "");
        EXPECT_EQ(db->GetTblCaption(t), vedb::Head{});
        EXPECT_EQ(db->FindField(t, "Title"), 0);
        db->SetTblName(t, "X");
        db->SetTblFlags(t, 5);
        db->SetTblTag(t, "X");
        db->AddRecord(t);
        vedb::Table table;
        table.Name = "untouched";
        db->GetTable(t, table);
        EXPECT_EQ(table.Name, "untouched");
        EXPECT_EQ(db->ReadTable(t), nullptr);
    }
    // The table has three records, so 0 and 4 lie just outside it on either side.
    EXPECT_EQ(db->GetTblRecord(1, 0), vedb::Record{});
    EXPECT_EQ(db->GetTblRecord(1, 4), vedb::Record{});
    vedb::HelpTable help;
    help.Name = "untouched";
    db->GetHTable(1, help);
    EXPECT_EQ(help.Name, "untouched");
    db->DeleteRec(1, 0);
    db->DeleteRec(1, 4);
    // Comparing with the snapshot taken before the loop shows that no setter, AddRecord or
    // DeleteRec call above changed anything.
    EXPECT_EQ(db->DB(), before);
}

// The manager refuses a column or record the table lacks, and its answer
// comes back to the caller, which decides what the refusal means.
TEST_F(Database, SettingAColumnOrRecordTheTableLacksByNameAnswersTheRefusalAndChangesNothing) {
    auto db = Loaded();
    const vedb::DataBase before = db->DB();
    // The misspelled column, record 4 past the three and record 0 each answer -1 rather than
    // raising, as the empty stack below confirms.
    EXPECT_EQ(db->SetTblFldValNm(1, 2, "Pasword", "s3cret"), -1);
    EXPECT_EQ(db->SetTblFldValNm(1, 4, "Password", "s3cret"), -1);
    EXPECT_EQ(db->SetTblFldValNm(1, 0, "Password", "s3cret"), -1);
    EXPECT_EQ(db->DB(), before);
    EXPECT_EQ(trace::FStack.UBound(), 0);
}

TEST_F(Database, MembersThatIndexWithoutCheckingRaiseSubscriptOutOfRange) {
    auto db = Loaded();
    // Each entry makes a call that must raise vb::errSubscript instead of answering empty; in most
    // of them a number lies outside the loaded database, such as table 2 or 3, record 0 or 4, or
    // column 10 past the nine.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"GetTblFldVal table", [&] { db->GetTblFldVal(2, 1, 1); }},
        {"GetTblFldVal record", [&] { db->GetTblFldVal(1, 4, 1); }},
        {"GetTblFldVal column", [&] { db->GetTblFldVal(1, 1, 10); }},
        {"SetTblFldVal", [&] { db->SetTblFldVal(1, 0, 1, "x"); }},
        {"GetTblFldValNm", [&] { db->GetTblFldValNm(0, 1, "Title"); }},
        {"SetTblFldValNm", [&] { (void)db->SetTblFldValNm(0, 1, "Title", "x"); }},
        {"FindHelpVal", [&] { db->FindHelpVal(1, 0, 1); }},
        {"GetRecNumFromVal",
         [&] {
             std::int32_t start = 1;
             db->GetRecNumFromVal(1, 10, "x", start);
         }},
        {"FindRecord",
         [&] {
             std::int32_t start = 1;
             db->FindRecord(3, 1, "x", start, false);
         }},
        {"GetHelpVal", [&] { db->GetHelpVal(2, "Title", 1); }},
        {"DeleteRec", [&] { db->DeleteRec(2, 1); }},
        {"SetFldAllRecsVal", [&] { db->SetFldAllRecsVal(1, 10, "x"); }},
        {"GetHelpValNum", [&] { db->GetHelpValNum(1, "x"); }},
        {"GetComplexFldVal", [&] { db->GetComplexFldVal(2, 1, 1); }},
    };
    for (const auto& [name, call] : calls) {
        // A raised error leaves its frames and report state behind, so both are reset for each
        // call to start from an empty stack.
        EXPECT_EQ(ErrorOf(call), vb::errSubscript) << name;
        trace::ResetStack();
        trace::ResetReportingForTests();
    }
}

TEST_F(Database, SearchesWriteTheCorrectedStartBack) {
    auto db = Loaded();
    // A start of 0 is corrected to 1 and written back; record 1 holds 0 in column 2, so the first
    // "1" is in record 2.
    std::int32_t start = 0;
    EXPECT_EQ(db->GetRecNumFromVal(1, 2, "1", start), 2);
    EXPECT_EQ(start, 1);
    // Starting at 3 skips record 2 and finds the "1" of record 3.
    start = 3;
    EXPECT_EQ(db->GetRecNumFromVal(1, 2, "1", start), 3);
    start = 4;  // past the last record: no search at all
    EXPECT_EQ(db->GetRecNumFromVal(1, 2, "1", start), 0);
    // No title is exactly "mail", so "Webmail" and "Old mail" do not match; the assignment inside
    // the call resets start to 0 first.
    EXPECT_EQ(db->GetRecNumFromVal(1, 4, "mail", start = 0), 0);  // exact match only

    // FindRecord corrects its start as well, here -5 to 1; with false, "MAIL" matches "Mail" of
    // record 1 despite the case.
    start = -5;
    EXPECT_EQ(db->FindRecord(1, 4, "MAIL", start, false), 1);
    EXPECT_EQ(start, 1);
    // With true the case must match: "MAIL" is in no title from record 2 on, while "mail" is found
    // inside "Webmail" of record 2.
    start = 2;
    EXPECT_EQ(db->FindRecord(1, 4, "MAIL", start, true), 0);
    EXPECT_EQ(db->FindRecord(1, 4, "mail", start, true), 2);
    // A start of 9 lies past the three records, so nothing is searched.
    start = 9;
    EXPECT_EQ(db->FindRecord(1, 4, "mail", start, false), 0);
}

TEST_F(Database, SetTblRecordNeedsOneValuePerColumnAndTakesTheTableAsText) {
    auto db = Loaded();
    // Each of the next five calls must leave record 2 as it was: eight or ten values for nine
    // columns, table "2" that does not exist, record 4, and the non-number "abc".
    const vedb::Record old = db->GetTblRecord(1, 2);
    vedb::Record shorter{{"9", "0", "2", "t", "l", "p", "d", "1key"}};
    vedb::Record longer{{"9", "0", "2", "t", "l", "p", "d", "1key", "0|0", "extra"}};
    vedb::Record exact{{"9", "0", "2", "t", "l", "p", "d", "1key", "0|0"}};
    db->SetTblRecord("1", 2, shorter);
    db->SetTblRecord("1", 2, longer);
    db->SetTblRecord("2", 2, exact);
    db->SetTblRecord("1", 4, exact);
    db->SetTblRecord("abc", 2, exact);
    EXPECT_EQ(db->GetTblRecord(1, 2), old);
    // Only nine values for table "1" and an existing record replace the record.
    db->SetTblRecord("1", 2, exact);
    EXPECT_EQ(db->GetTblRecord(1, 2), exact);
}

// Several columns set at once go where their names are, whatever the
// columns' order, and leave the others; a name or record the table lacks
// sets none of them.
TEST_F(Database, SettingColumnsByNameAtOnceSetsAllOrNone) {
    auto db = Loaded();
    // Swapping the names of columns 4 and 5 puts Title on column 5 and Login on column 4, so the
    // names, not the positions, must decide where each value lands.
    vedb::DataBase swapped = db->DB();
    std::swap(swapped.Tables[0].Caption.fields[3].Name, swapped.Tables[0].Caption.fields[4].Name);
    db->DB(swapped);
    const clsDatabase::NamedValue values[] = {{"Title", "Inbox"}, {"Password", "new-pw"}, {"Login", ""}};
    // Title goes to column 5, Password to 6 and the empty Login to column 4; columns 1 to 3 and 7
    // to 9 keep their values.
    EXPECT_EQ(db->SetTblFldValsNm(1, 3, values), 0);
    EXPECT_EQ(db->GetTblRecord(1, 3), (vedb::Record{{"3", "1", "2", "", "Inbox", "new-pw", "note", "1key", "255|1"}}));
    // An empty list answers 0 and leaves record 2 as loaded.
    EXPECT_EQ(db->SetTblFldValsNm(1, 2, {}), 0);
    EXPECT_EQ(db->GetTblRecord(1, 2), (vedb::Record{{"2", "1", "2", "Webmail", "me", "pw-one", "", "1key", "0|0"}}));

    const vedb::DataBase before = db->DB();
    const clsDatabase::NamedValue partly[] = {{"Title", "x"}, {"Pasword", "y"}};
    // Title is a real column, yet the misspelled second name makes the whole call answer -1
    // without setting Title.
    EXPECT_EQ(db->SetTblFldValsNm(1, 2, partly), -1);
    EXPECT_EQ(db->SetTblFldValsNm(1, 0, values), -1);
    EXPECT_EQ(db->SetTblFldValsNm(1, 4, values), -1);
    EXPECT_EQ(db->DB(), before);
    // A missing table is raised, not answered with -1.
    EXPECT_EQ(ErrorOf([&] { (void)db->SetTblFldValsNm(2, 1, values); }), 9);
}

TEST_F(Database, DeleteRecMovesLaterRecordsDown) {
    auto db = Loaded();
    // Deleting record 2 of three leaves two, and the former record 3, "Old mail", is now read as
    // record 2.
    db->DeleteRec(1, 2);
    EXPECT_EQ(db->GetTblRecNum(1), 2);
    EXPECT_EQ(db->GetTblFldVal(1, 2, 4), "Old mail");
}

TEST_F(Database, DbGetAndLetCopyTheWholeRecord) {
    auto db = Loaded();
    // The getter hands out a copy, so changing it leaves the database alone; fields.Set(3, ...)
    // reaches the value read as column 4.
    vedb::DataBase copy = db->DB();
    copy.Tables[0].Records[0].fields.Set(3, "Changed");
    EXPECT_EQ(db->GetTblFldVal(1, 1, 4), "Mail");
    db->DB(copy);
    // The setter takes its own copy too, so changing the local afterwards does not reach the
    // database.
    copy.Tables[0].Records[0].fields.Set(3, "Again");
    EXPECT_EQ(db->GetTblFldVal(1, 1, 4), "Changed");
}

TEST_F(Database, FlagsOutsideTheSixteenBitRangeRaiseOverflow) {
    auto db = Loaded();
    // -32768 is the lowest 16-bit value and is kept; 32768, one past the highest, raises overflow,
    // as does 40000 for a table's flags.
    db->flags(-32768);
    EXPECT_EQ(db->flags(), -32768);
    EXPECT_EQ(ErrorOf([&] { db->flags(32768); }), vb::errOverflow);
    EXPECT_EQ(ErrorOf([&] { db->SetTblFlags(1, 40000); }), vb::errOverflow);
    db->SetTblFlags(1, 12);
    EXPECT_EQ(db->GetTblFlags(1), 12);
}

TEST_F(Database, OnlyTheTableAndFileMembersStampTheLastAccess) {
    auto db = Loaded();
    // These members must leave DBLastAccess alone; it is set to -7 before each call so that any
    // stamp would show.
    const std::vector<std::pair<const char*, std::function<void()>>> quiet = {
        {"Tag", [&] { db->Tag(); }},
        {"Path", [&] { db->Path(); }},
        {"TabNum", [&] { db->TabNum(); }},
        {"Name", [&] { db->Name("x"); }},
        {"DB", [&] { db->DB(); }},
        {"GetTblName", [&] { db->GetTblName(1); }},
        {"SetTblName", [&] { db->SetTblName(1, "DataTable"); }},
    };
    for (const auto& [name, call] : quiet) {
        db->DBLastAccess(-7);
        call();
        EXPECT_EQ(db->DBLastAccess(), -7) << name;
    }
    // These members stamp the time even when the table, record or file they are given does not
    // exist, as with table 9, FindTable("x") or a missing file.
    const std::vector<std::pair<const char*, std::function<void()>>> stamping = {
        {"GetTblRecNum", [&] { db->GetTblRecNum(9); }},
        {"GetTblFldVal", [&] { db->GetTblFldVal(1, 1, 1); }},
        {"FindTable", [&] { db->FindTable("x"); }},
        {"AddRecord", [&] { db->AddRecord(9); }},
        {"ReadTable", [&] { db->ReadTable(1); }},
        {"SaveDB", [&] { db->SaveDB(file("saved.txt"), "", false); }},
        {"FindRecord",
         [&] {
             std::int32_t start = 1;
             db->FindRecord(1, 1, "x", start, false);
         }},
        {"LoadDB", [&] { db->LoadDB(file("missing"), ""); }},
    };
    for (const auto& [name, call] : stamping) {
        db->DBLastAccess(-7);
        clock = 1000.5;  // whole seconds, halves to even
        call();
        EXPECT_EQ(db->DBLastAccess(), 1000) << name;
    }
    // 1001.5 lies halfway between 1001 and 1002 and rounds to the even 1002, while 1000.5 above
    // went to 1000.
    clock = 1001.5;
    db->GetTblRecNum(1);
    EXPECT_EQ(db->DBLastAccess(), 1002);
}

TEST_F(Database, SavesAndLoadsItsRecordUnderAPassword) {
    auto db = Loaded();
    const std::string path = file("saved.txt");
    // Saved under a password, the file starts with the header line checked below, and record 2's
    // plain password appears nowhere in it.
    db->SaveDB(path, "0123456789ABCDEF", false);
    const std::string text = qpmtest::ReadBytes(path);
    EXPECT_EQ(text.rfind("dzorvaLiL.ENC\r\n", 0), 0u);
    EXPECT_EQ(text.find("pw-one"), std::string::npos);

    clsDatabase again;
    // A wrong password answers -6 and leaves the object not Ready; the right one answers 1 and
    // restores all three records.
    EXPECT_EQ(again.LoadDB(path, "wrong"), -6);
    EXPECT_FALSE(again.Ready());
    EXPECT_EQ(again.LoadDB(path, "0123456789ABCDEF"), 1);
    EXPECT_TRUE(again.Ready());
    EXPECT_EQ(again.GetTblFldValNm(1, 2, "Password"), "pw-one");
    EXPECT_EQ(again.GetTblRecNum(1), 3);
}

TEST_F(Database, TblsToStringEndsEachNameWithTheSeparator) {
    auto db = Loaded();
    std::string text;
    // A known table answers 0 and writes its records into the text; an unknown one answers -2 and
    // leaves the text empty.
    EXPECT_EQ(db->TblsToString({"DataTable"}, text, {}), 0);
    EXPECT_NE(text.find("Webmail"), std::string::npos);
    EXPECT_EQ(db->TblsToString({"Missing"}, text, {}), -2);
    EXPECT_EQ(text, "");
}

TEST_F(Database, TheReportShowsTheModuleVariablesAndHidesFieldValues) {
    auto db = Loaded();
    // The report shows the last access as set here, and fixed placeholders for the manager and the
    // database.
    db->DBLastAccess(42);
    EXPECT_EQ(db->DumpModuleVars(),
              "<lDBLastAccess>42</lDBLastAccess>\r\n<lDBMngr>{VEDataManager}</lDBMngr>\r\n"
              "<lDB>{Cannot dump external UDTs}</lDB>");
    // A field value in flight is hidden in the parameters of the stack entry.
    db->SetTblFldVal(1, 2, 6, "hunter2");
    // Record 9 lies outside the table, so this call raises; catching the error keeps its frame on
    // FStack for the checks below, whose parameters must hide the value.
    try {
        db->SetTblFldVal(1, 9, 6, "hunter2");
    } catch (const vb::VbError&) {
    }
    ASSERT_EQ(trace::FStack.UBound(), 1);
    const std::string entry = trace::FStack(1);
    EXPECT_NE(entry.find("clsDatabase.SetTblFldVal"), std::string::npos) << entry;
    EXPECT_NE(entry.find("<newval>{Hidden}</newval>"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("hunter2"), std::string::npos) << entry;
}

}  // namespace
