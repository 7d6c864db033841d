/*
 * Helpers shared by the core's tests that need the built database library. The library is opened
 * once with dlopen and kept loaded, and each LibraryTest::SetUp registers it through its
 * DllRegisterServer export. It holds its own copy of the file layer, so write faults are set in
 * both copies. UserFolderTest builds on LibraryTest: it points option 5 at a fresh DataBases
 * folder, moves the options file into the work folder, and creates the global file collection and
 * the current database, which the TearDowns reset in reverse order. The free functions build rows,
 * catch run-time error numbers, read the trace stack and list folders for assertions.
 */
#include "CoreTestSupport.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "VEDataBase/ClassIds.h"
#include "VEDataBase/_clsMD5HASH.h"
#include "VEDataBase/_clsRC4.h"
#include "app/core/clsDataFilesManager.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainUsers.h"
#include "app/trace/Trace.h"
#include "platform/VbError.h"
#include "platform/com/Creation.h"

namespace coretest {

namespace {

// A function-local static opens the library once per process and resolves every symbol at once.
// RTLD_NODELETE keeps it mapped even after a dlclose, so function pointers taken from it stay
// valid. A failed open leaves the static null for every later call.
void* Library() {
    static void* const library = ::dlopen(VEDATABASE_PATH, RTLD_NOW | RTLD_NODELETE);
    return library;
}

// Looks up the loaded library's own write-fault setter by its symbol and calls it. A failing
// ASSERT here returns only from this helper, because gtest's fatal assertions leave the current
// function, not the test.
void SetLibraryWriteFaults(const plat::WriteFaults& faults) {
    using SetFn = void (*)(const plat::WriteFaults&);
    auto set = reinterpret_cast<SetFn>(::dlsym(Library(), "_ZN4plat14SetWriteFaultsERKNS_11WriteFaultsE"));
    ASSERT_NE(set, nullptr) << "the library exports no write-fault seam";
    set(faults);
}

}  // namespace

// Sets the same faults in the program's file layer and then in the library's, so writes fail alike
// whichever side makes them.
ScopedLibraryWriteFaults::ScopedLibraryWriteFaults(const plat::WriteFaults& faults) {
    plat::SetWriteFaults(faults);
    SetLibraryWriteFaults(faults);
}

// Clears both layers; the library's side gets a default-built WriteFaults, because only the setter
// is looked up in it.
ScopedLibraryWriteFaults::~ScopedLibraryWriteFaults() {
    plat::ClearWriteFaults();
    SetLibraryWriteFaults({});
}

// The export must return 0 for the test to go on; any other value fails it.
void RegisterBuiltLibrary() {
    void* const library = Library();
    ASSERT_NE(library, nullptr) << VEDATABASE_PATH;
    auto registerServer = reinterpret_cast<std::int32_t (*)()>(::dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), 0) << "the built library could not be registered";
}

// Adds an empty record to table 1 and fills the record that GetTblRecNum(1) names afterwards. Row
// element i goes to field i+1, so a shorter row leaves the later fields as AddRecord made them.
void AddRow(clsDatabase& db, const Row& row) {
    db.AddRecord(1);
    const std::int32_t r = db.GetTblRecNum(1);
    for (std::size_t i = 0; i < row.size(); ++i) db.SetTblFldVal(1, r, static_cast<std::int32_t>(i) + 1, row[i]);
    // The record counter never stays below a record number the table holds,
    // as when the program adds the row.
    const std::string tag = db.GetTblTag(1);
    // The tag counts as a counter only when it is non-empty and all digits. With tag "7", a row
    // whose IndNum is "9" raises the tag to "9"; an IndNum of "5" or "abc", or a tag of "x",
    // leaves it alone.
    const bool counted = !tag.empty() && tag.find_first_not_of("0123456789") == std::string::npos;
    if (!row.empty() && !row[0].empty() && row[0].find_first_not_of("0123456789") == std::string::npos && counted &&
        std::stoll(row[0]) > std::stoll(tag))
        db.SetTblTag(1, row[0]);
}

// Returns the number of a VbError the call throws; any other exception passes through to the test.
long ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const vb::VbError& e) {
        return e.Number();
    }
    return 0;
}

// Walks stack entries 1 through UBound and skips any entry whose name does not split into an
// object and a procedure.
std::vector<std::string> StackNames() {
    std::vector<std::string> names;
    for (long i = 1; i <= trace::FStack.UBound(); ++i) {
        std::string object, procedure;
        if (trace::SplitEntryName(trace::FStack(i), object, procedure)) names.push_back(object + "." + procedure);
    }
    return names;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    constexpr std::string_view note = ".vdb.digest";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        // A name is skipped only when it is longer than the suffix, so a file named exactly
        // ".vdb.digest" is still listed. Sorting makes the result independent of the directory's
        // iteration order.
        if (name.size() > note.size() && name.compare(name.size() - note.size(), note.size(), note) == 0) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Registration runs for every test, after the base fixture has set up its environment, so the
// library is registered in that environment's registry.
void LibraryTest::SetUp() {
    CoreTest::SetUp();
    RegisterBuiltLibrary();
    std::filesystem::create_directories(workDir());
}

// Drops the two global shared objects before the base fixture tears down, so no database or file
// collection outlives its test.
void LibraryTest::TearDown() {
    modMain::state.CurUsDB.reset();
    modMain::MDFM.reset();
    CoreTest::TearDown();
}

// Reads DbgFile.dat from the application folder; a test that logged nothing gets an empty string
// rather than a read error.
std::string LibraryTest::LogText() const {
    const std::string log = appDir() + "/DbgFile.dat";
    return std::filesystem::exists(log) ? qpmtest::ReadBytes(log) : std::string();
}

std::string Md5Hex(const std::string& text) {
    return com::CreateObject<vedb::_clsMD5HASH>(vedb::kProgIdClsMD5HASH)->DigestStrToHexStr(text);
}

// Takes the bytes by value and ciphers the copy in place, so the caller's string is untouched. RC4
// is symmetric, so the same call also deciphers.
std::string Rc4(std::string bytes, const std::string& key) {
    com::CreateObject<vedb::_clsRC4>(vedb::kProgIdClsRC4)->CipherInPlace(bytes.data(), bytes.size(), key);
    return bytes;
}

// The options are reset to their defaults first, and only then does option 5 name the fresh
// folder. The options path points into the work folder, so saves stay in the test's temporary
// tree.
void UserFolderTest::SetUp() {
    LibraryTest::SetUp();
    folder = file("DataBases");
    std::filesystem::create_directory(folder);
    SetOptions(DefaultOptions());
    modMain::ProgConfig(5) = folder;
    modMain::ProgCfgPath = file("config.dat");
    modMain::MDFM = std::make_shared<clsDataFilesManager>();
    modMain::state.CurUsDB = std::make_shared<clsDatabase>();
}

// The partial-load notes are cleared before LibraryTest drops the globals, so one login's note
// does not reach the next test.
void UserFolderTest::TearDown() {
    modMain::PartialLoadFile.clear();
    modMain::PartialLoadCopy.clear();
    LibraryTest::TearDown();
}

}  // namespace coretest
