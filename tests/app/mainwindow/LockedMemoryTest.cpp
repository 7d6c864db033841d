// What a locked or logged-out program keeps in memory: after a login through
// the password dialog, the records shown in the value box and one Copy
// Password, the inactivity lock (or Unload User) must leave none of the
// master password, its hash, the file key or any record's login, password or
// description in the process's writable memory, in any form the program
// holds text in (code-page bytes, UTF-16, UTF-8). The one exception is the
// value the user put on the clipboard, while it is there.
//
// The test holds none of these texts itself: they are kept masked, the user
// is made by a child process, and the scan unmasks one byte at a time as it
// compares.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

#include "MainWindowFixture.h"
#include "app/HeapPolicy.h"
#include "app/core/clsDatabase.h"
#include "app/core/modMain.h"
#include "app/core/modMainUsers.h"
#include "app/dialogs/frmPassword.h"
#include "app/trace/Secret.h"
#include "platform/qt/Desktop.h"
#include "platform/qt/InputState.h"

namespace guitest {
namespace {

constexpr unsigned char kMask = 0xA5;

// A text kept only with every byte masked. Its bytes are code-page 1252
// bytes from ASCII and the range where that code page matches Latin-1, so
// the UTF-16 and UTF-8 forms follow from each byte alone.
class Masked {
public:
    Masked() = default;
    template <std::size_t N>
    consteval Masked(const char (&text)[N]) : size_(N - 1) {
        for (std::size_t i = 0; i + 1 < N; ++i) bytes_[i] = static_cast<unsigned char>(text[i]) ^ kMask;
    }
    static Masked FromMaskedBytes(const std::string& masked) {
        Masked m;
        m.size_ = std::min(masked.size(), m.bytes_.size());
        std::memcpy(m.bytes_.data(), masked.data(), m.size_);
        return m;
    }
    std::size_t size() const { return size_; }
    unsigned char operator[](std::size_t i) const { return bytes_[i] ^ kMask; }
    // The masked bytes of each form the program may hold the text in.
    std::vector<unsigned char> Cp1252() const { return {bytes_.begin(), bytes_.begin() + size_}; }
    std::vector<unsigned char> Utf16() const {
        std::vector<unsigned char> out;
        for (std::size_t i = 0; i < size_; ++i) {
            out.push_back(bytes_[i]);
            out.push_back(kMask);
        }
        return out;
    }
    std::vector<unsigned char> Utf8() const {
        std::vector<unsigned char> out;
        for (std::size_t i = 0; i < size_; ++i) {
            const unsigned char b = (*this)[i];
            if (b < 0x80) {
                out.push_back(bytes_[i]);
            } else {
                out.push_back(static_cast<unsigned char>((0xC0 | (b >> 6)) ^ kMask));
                out.push_back(static_cast<unsigned char>((0x80 | (b & 0x3F)) ^ kMask));
            }
        }
        return out;
    }
    // The text itself, for the code that must hand it over (the child that
    // makes the user file).
    std::string Plain() const {
        std::string out(size_, '\0');
        for (std::size_t i = 0; i < size_; ++i) out[i] = static_cast<char>((*this)[i]);
        return out;
    }

private:
    std::array<unsigned char, 96> bytes_{};
    std::size_t size_ = 0;
};

// The program's own copy of a masked text, made one byte at a time into a
// buffer of the heap that the secret then takes over: no other copy is made.
trace::Secret Unmasked(const Masked& masked) {
    std::string text;
    text.reserve(64);
    for (std::size_t i = 0; i < masked.size(); ++i) text.push_back(static_cast<char>(masked[i]));
    return trace::Secret(std::move(text));
}

std::string MaskedText(const std::string& plain) {
    std::string out = plain;
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ kMask);
    return out;
}

constexpr const char* kVaultUser = "VaultUser";
constexpr Masked kMasterPassword = "Zq7-master-Lock-3319";

struct MaskedRecord {
    const char* indNum;
    Masked login, password, description;
};
// Record 2's password (a short one, which a string keeps inside its own
// object) is the one copied; record 4's values hold a character beyond ASCII.
constexpr MaskedRecord kRecords[] = {
    {"2", "bank.login.7731", "Pw-234-x7Qz!k", "Card ending 5521, the PIN is in the safe"},
    {"3", "mailer.user.0042", "Very-Long-Mail-Password-991", "Recovery codes 7741 9920 1183 5512"},
    {"4", "rt-admin-66", "Rt#5510\xE9q", "Router in the hall, caf\xE9 network"},
};
constexpr const char* kCopiedRecord = "2";

// Runs `call` with about `bytes` more of the stack in use than here, as the
// password dialog's check runs in event loops nested deeper than the timer
// that locks later.
[[gnu::noinline]] void AtDepth(std::size_t bytes, const std::function<void()>& call) {
    volatile char frame[4096];
    frame[0] = 0;
    if (bytes > sizeof frame)
        AtDepth(bytes - sizeof frame, call);
    else
        call();
    frame[sizeof frame - 1] = frame[0];
}

// Each writable mapping of this process, read through /proc/self/mem. The
// buffer the scan reads into is a mapping of its own that is not scanned.
class MemoryScan {
public:
    MemoryScan() {
        buffer_ = static_cast<unsigned char*>(
            ::mmap(nullptr, kChunk + kOverlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mem_ = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    }
    ~MemoryScan() {
        if (buffer_ != MAP_FAILED) {
            ::explicit_bzero(buffer_, kChunk + kOverlap);
            ::munmap(buffer_, kChunk + kOverlap);
        }
        if (mem_ >= 0) ::close(mem_);
    }
    MemoryScan(const MemoryScan&) = delete;
    MemoryScan& operator=(const MemoryScan&) = delete;

    bool Ready() const { return buffer_ != MAP_FAILED && mem_ >= 0; }

    // Where the masked pattern occurs: one "mapping+offset" per occurrence.
    std::vector<std::string> Find(const std::vector<unsigned char>& pattern) {
        std::vector<std::string> where;
        if (pattern.empty() || pattern.size() > kOverlap) return where;
        for (const Mapping& m : Mappings()) {
            for (std::uintptr_t at = m.from; at < m.to; at += kChunk) {
                const std::size_t want =
                    static_cast<std::size_t>(std::min<std::uintptr_t>(m.to - at, kChunk + kOverlap));
                const ssize_t got = ::pread(mem_, buffer_, want, static_cast<off_t>(at));
                if (got <= 0) break;
                const std::size_t n = static_cast<std::size_t>(got);
                // A match that starts in the overlap is the next chunk's.
                const std::size_t starts = std::min<std::size_t>(n, kChunk);
                FindIn(n, starts, pattern, [&](std::size_t i) {
                    std::ostringstream s;
                    s << m.name << "+0x" << std::hex << (at + i - m.from);
                    where.push_back(s.str());
                });
            }
        }
        return where;
    }

private:
    static constexpr std::size_t kChunk = 4 << 20;
    static constexpr std::size_t kOverlap = 512;

    struct Mapping {
        std::uintptr_t from, to;
        std::string name;
    };

    std::vector<Mapping> Mappings() const {
        std::vector<Mapping> out;
        std::ifstream maps("/proc/self/maps");
        const auto self = reinterpret_cast<std::uintptr_t>(buffer_);
        for (std::string line; std::getline(maps, line);) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, name;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, name);
            if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
            if (name == "[vvar]" || name == "[vsyscall]") continue;
            const auto dash = range.find('-');
            const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
            const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
            if (from <= self && self < to) continue;
            out.push_back({from, to, name.empty() ? "[anonymous]" : name});
        }
        return out;
    }

    template <class OnMatch>
    void FindIn(std::size_t n, std::size_t starts, const std::vector<unsigned char>& pattern, OnMatch onMatch) const {
        const int first = pattern[0] ^ kMask;
        for (std::size_t i = 0; i < starts;) {
            const void* hit = std::memchr(buffer_ + i, first, starts - i);
            if (!hit) return;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - buffer_);
            if (i + pattern.size() <= n) {
                std::size_t k = 1;
                while (k < pattern.size() && (buffer_[i + k] ^ kMask) == pattern[k]) ++k;
                if (k == pattern.size()) onMatch(i);
            }
            ++i;
        }
    }

    unsigned char* buffer_ = static_cast<unsigned char*>(MAP_FAILED);
    int mem_ = -1;
};

struct Sought {
    std::string what;
    Masked text;
    bool onClipboard = false;
};

class LockedMemoryTest : public MainWindowTest {
protected:
    void SetUp() override {
        // As the program's start sets the heap.
        heappolicy::KeepFreedMemory();
        MainWindowTest::SetUp();
        // The real password dialog, typed into.
        frmMain::ShowForm = {};
        qtplat::SetInputProbeForTests({[this] { return cursor; }, [this] { return keys; }});
        modMain::LastCursorPos = {cursor.x, cursor.y};
        MakeUser();
    }

    // The user file, made by a child process: this one never holds the texts.
    // The child hands back the hash and the file key, masked.
    void MakeUser() {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            const std::string path = databases + "/" + kVaultUser + ".vdb";
            const trace::Secret password = kMasterPassword.Plain();
            if (modMain::AddUser(path, kVaultUser, password) != modMain::kUserCreated) ::_exit(2);
            const trace::Secret hash = modMain::PaswHash(password);
            const trace::Secret key = modMain::GetTruePasw(hash);
            if (modMain::FullUserLoad(kVaultUser, hash).has_value()) ::_exit(3);
            coretest::AddRow(*modMain::CurUsDB, {"1", "0", "1", "Accounts", "", "", "", "2key", "0|0"});
            for (const MaskedRecord& r : kRecords)
                coretest::AddRow(*modMain::CurUsDB,
                                 {r.indNum, "1", "2", std::string("Record ") + r.indNum, r.login.Plain(),
                                  r.password.Plain(), r.description.Plain(), "10key", "0|0"});
            modMain::CurUsDB->SetTblTag(1, "4");
            const std::int32_t saved = modMain::SaveUsDB(modMain::CurUsDB, key);
            if (saved != 2) ::_exit(40 + saved);
            const std::string out = MaskedText(hash.str()) + MaskedText(key.str());
            if (::write(pipeFds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) ::_exit(5);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string masked(96, '\0');
        std::size_t got = 0;
        for (ssize_t n; got < masked.size() && (n = ::read(pipeFds[0], masked.data() + got, masked.size() - got)) > 0;)
            got += static_cast<std::size_t>(n);
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child made no user: " << status;
        ASSERT_EQ(got, 96u);
        hash = Masked::FromMaskedBytes(masked.substr(0, 32));
        // The key's own part: 20 MD5 rounds of the hash (the hash follows it).
        fileKey = Masked::FromMaskedBytes(masked.substr(32, 32));
    }

    // Logs in through the password dialog, typing the password one key at a
    // time, then shows every record and copies one record's password.
    void LogInShowAndCopy() {
        QTimer typist;
        typist.setInterval(20);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<frmPassword*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            typist.stop();
            auto* box = dialog->findChild<QLineEdit*>("txtPassword");
            for (std::size_t i = 0; i < kMasterPassword.size(); ++i)
                QTest::keyClick(box, static_cast<char>(kMasterPassword[i]));
            QTest::keyClick(box, Qt::Key_Return);
            // A password the dialog did not take fails the login, not the run.
            if (dialog->isVisible()) dialog->close();
        });
        typist.start();
        StartLoggedIn(kVaultUser, "");
        ASSERT_EQ(modMain::CurUser, kVaultUser);
        w->tmrTimer->stop();
        w->tmrAutobackup->stop();
        for (const MaskedRecord& r : kRecords) ClickNode(std::string(r.indNum) + "key");
        ClickNode(std::string(kCopiedRecord) + "key");
        ASSERT_FALSE(w->txtValue->toPlainText().isEmpty());
        w->mnuContextValCopyPasw_Click();
        ASSERT_FALSE(QApplication::clipboard()->text().isEmpty());
        // The deciphering code's frames hold what it worked on until other
        // frames take their place.
        AtDepth(64 * 1024, [] { EXPECT_EQ(modMain::TestUsPasw(modMain::CurUsDBPath, modMain::CurUsPasw), 1); });
        // A generated password that went into record 3, and a search for
        // record 4's login.
        modMain::LastGenPasw = Unmasked(kRecords[1].password);
        modMain::LastFindText = Unmasked(kRecords[2].login);
    }

    // What the event loop does once the command has returned: deferred
    // deletes, posted events.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::vector<Sought> Secrets() const {
        std::vector<Sought> out = {
            {"the master password", kMasterPassword}, {"the password's hash", hash}, {"the file key", fileKey}};
        for (const MaskedRecord& r : kRecords) {
            const std::string of = std::string(" of record ") + r.indNum;
            out.push_back({"the login" + of, r.login});
            out.push_back({"the password" + of, r.password, std::string(r.indNum) == kCopiedRecord});
            out.push_back({"the description" + of, r.description});
        }
        return out;
    }

    struct Copies {
        std::size_t cp1252 = 0, utf16 = 0, utf8 = 0;
        std::string where;
    };
    static Copies CopiesOf(MemoryScan& scan, const Masked& text) {
        Copies c;
        auto note = [&c](const char* form, const std::vector<std::string>& found) {
            for (const std::string& w : found) c.where += std::string(" ") + form + "@" + w;
            return found.size();
        };
        c.cp1252 = note("cp1252", scan.Find(text.Cp1252()));
        c.utf16 = note("utf16", scan.Find(text.Utf16()));
        const std::vector<unsigned char> utf8 = text.Utf8();
        if (utf8 != text.Cp1252()) c.utf8 = note("utf8", scan.Find(utf8));
        return c;
    }

    // After the lock or the log-out: none of the secrets, but the clipboard's
    // one UTF-16 copy while it holds the copied password.
    void ExpectNoSecretLeft(bool clipboardHolds) {
        MemoryScan scan;
        ASSERT_TRUE(scan.Ready());
        for (const Sought& s : Secrets()) {
            SCOPED_TRACE(s.what);
            const Copies c = CopiesOf(scan, s.text);
            const std::size_t allowed = s.onClipboard && clipboardHolds ? 1 : 0;
            EXPECT_EQ(c.cp1252, 0u) << c.where;
            EXPECT_LE(c.utf16, allowed) << c.where;
            EXPECT_EQ(c.utf8, 0u) << c.where;
        }
    }

    Masked hash, fileKey;
    qtplat::CursorPoint cursor{40, 30};
    qtplat::KeyState keys{};
};

TEST_F(LockedMemoryTest, TheScanFindsWhatALoggedInProgramHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap keeps freed blocks of its own";
#endif
    LogInShowAndCopy();
    MemoryScan scan;
    ASSERT_TRUE(scan.Ready());
    // While logged in the database holds every value and the session the
    // hash and key: the scan sees them, so its zeros below mean something.
    for (const Sought& s : Secrets()) {
        if (s.what == "the master password") continue;
        const Copies c = CopiesOf(scan, s.text);
        EXPECT_GT(c.cp1252 + c.utf16 + c.utf8, 0u) << s.what;
    }
}

TEST_F(LockedMemoryTest, NoSecretOutlivesTheLockOrTheLogOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap keeps freed blocks of its own";
#endif
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"the inactivity lock",
         [this] {
             clock += 15 * 60 + 1;
             w->tmrTimer_Timer();
             ASSERT_TRUE(w->IsProtected);
         }},
        {"Unload User",
         [this] {
             Answer(qtplat::vbOK);
             w->mnuFileUnloadUser_Click();
             ASSERT_TRUE(modMain::CurUser.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        LogInShowAndCopy();
        c.leave();
        Settle();
        EXPECT_EQ(modMain::CurUsDB->TabNum(), 0);
        EXPECT_TRUE(w->txtValue->toPlainText().isEmpty());
        ExpectNoSecretLeft(true);
        // Once the clipboard lets go of it, the copied password is gone too.
        QApplication::clipboard()->clear();
        Settle();
        ExpectNoSecretLeft(false);
        w.reset();
        modMain::UnloadUser();
    }
}

}  // namespace
}  // namespace guitest
