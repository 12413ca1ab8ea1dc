// The staged copies against a hostile machine: links and folders planted in
// the cache by others, an outbox left to another user, a cache that cannot
// take the copies, names the file system refuses. Every hand-off either
// gives the client every readable file, staged in a folder of the user's
// alone, or fails with the notice; nothing planted is followed or removed.
#include "mailers/mail_handoff.h"
#include "expected_body.h"
#include "hand_off.h"
#include "recording_composer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kNotice = noMailClientNotice();
constexpr uid_t kOtherUser = 65534;

void aged(const std::string& folder, int days) {
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
}

// What another user left: tree/aged/keep.log, the folder 8 days old.
void plantTree(const std::string& tree) {
    fs::create_directories(tree + "/aged");
    writeFile(tree + "/aged/keep.log", "theirs\n");
    aged(tree + "/aged", 8);
}

bool under(const std::string& path, const std::string& folder) {
    return path.rfind(folder + "/", 0) == 0;
}

// A desktop of the test's own: the recording composer, a temporary folder
// for the fallback, and what the row plants.
struct Machine {
    RecordingComposer composer;
    std::string cache = composer.cacheDir();
    std::string tmp = composer.workDir() + "/tmp";
    std::string elsewhere = composer.workDir() + "/elsewhere";
    std::string files = composer.workDir() + "/files";
    ScopedEnv path{"PATH", (composer.binDir() + ":/usr/bin:/bin").c_str()};
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", nullptr};
    ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};
    std::unique_ptr<ScopedEnv> noCache, noHome, runtimeDir; // a row's own environment

    Machine() {
        for (const std::string& dir : {tmp, files})
            fs::create_directories(dir);
    }
    // The other user may pass through the test's folders (as through /home).
    void passableByOthers() {
        for (const std::string& dir :
             {fs::path(cache).parent_path().string(), tmp, composer.workDir()})
            fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    }
    std::string file(const std::string& name, const std::string& content) {
        writeFile(files + "/" + name, content);
        return files + "/" + name;
    }
    // The hand-off folders made in the cache's outbox and the fallback.
    std::vector<std::string> handOffFolders() const {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const std::string& dir : {cache + "/kit-mailers/outbox", tmp})
            for (const auto& e : fs::directory_iterator(dir, ignored))
                if (fs::is_directory(fs::symlink_status(e.path())))
                    found.push_back(e.path().string());
        return found;
    }
};

struct Row {
    const char* what;
    std::function<void(Machine&)> arrange;
    bool inCache; // staged in the cache's outbox, else in the fallback
};

// The copies went to one private folder of ours, where the row says, and
// hold the file; what was planted is all still there.
void expectStaged(Machine& m, const Row& row, const std::string& original,
                  const std::vector<std::string>& planted) {
    std::vector<std::string> attached = m.composer.attachedPaths();
    ASSERT_EQ(attached.size(), 1u);
    std::string copy = attached[0];
    EXPECT_EQ(readFile(copy), readFile(original));
    EXPECT_EQ(fs::path(copy).filename(), fs::path(original).filename());
    std::string expectedRoot = row.inCache ? m.cache + "/kit-mailers/outbox" : m.tmp;
    EXPECT_TRUE(under(copy, expectedRoot)) << copy;
    EXPECT_FALSE(under(fs::canonical(copy).string(), m.elsewhere)) << copy;
    for (fs::path dir = fs::path(copy).parent_path();
         under(copy, expectedRoot) && dir.string() != expectedRoot; dir = dir.parent_path()) {
        struct stat st;
        ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
        EXPECT_EQ(st.st_uid, getuid()) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    for (const std::string& file : planted)
        EXPECT_EQ(readFile(file), "theirs\n") << file << " was removed";
}

void runRows(const std::vector<Row>& rows, const std::vector<std::string>& planted) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine m;
        row.arrange(m);
        std::string original = m.file("Install.log", "log line\n");
        HandOffOutcome outcome = handOffFiles({original});
        EXPECT_EQ(outcome.handOff, 0);
        EXPECT_EQ(outcome.errors, "");
        std::vector<std::string> plantedHere;
        for (const std::string& p : planted)
            plantedHere.push_back(m.composer.workDir() + "/" + p);
        expectStaged(m, row, original, plantedHere);
    }
}

// Links where the outbox's folders should be: never followed, neither to
// stage nor to age; the hand-off still carries the file.
TEST(OutboxOfTheUser, LinksAreNeverFollowed) {
    std::vector<Row> rows = {
        {"a link at kit-mailers",
         [](Machine& m) {
             plantTree(m.elsewhere + "/outbox");
             fs::create_directories(m.cache);
             fs::create_directory_symlink(m.elsewhere, m.cache + "/kit-mailers");
         },
         false},
        {"a link at the outbox",
         [](Machine& m) {
             plantTree(m.elsewhere + "/outbox");
             fs::create_directories(m.cache + "/kit-mailers");
             fs::permissions(m.cache + "/kit-mailers", fs::perms::owner_all);
             fs::create_directory_symlink(m.elsewhere + "/outbox", m.cache + "/kit-mailers/outbox");
         },
         false},
        {"links in an aged hand-off folder and in the outbox",
         [](Machine& m) {
             plantTree(m.elsewhere + "/outbox");
             std::string outbox = m.cache + "/kit-mailers/outbox";
             fs::create_directories(outbox + "/old");
             fs::permissions(m.cache + "/kit-mailers", fs::perms::owner_all);
             fs::permissions(outbox, fs::perms::owner_all);
             fs::create_directory_symlink(m.elsewhere + "/outbox", outbox + "/old/tree");
             fs::create_directory_symlink(m.elsewhere + "/outbox/aged", outbox + "/aged-link");
             aged(outbox + "/old", 8);
         },
         true},
    };
    runRows(rows, {"elsewhere/outbox/aged/keep.log"});
}

// Ageing never leaves the outbox's file system: what is mounted inside an
// aged hand-off folder stays.
TEST(OutboxOfTheUser, AgeingStaysOnItsFileSystem) {
    Machine m;
    std::string outbox = m.cache + "/kit-mailers/outbox";
    std::string mounted = outbox + "/old/mnt";
    fs::create_directories(mounted);
    fs::permissions(m.cache + "/kit-mailers", fs::perms::owner_all);
    fs::permissions(outbox, fs::perms::owner_all);
    if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << strerror(errno);
    writeFile(mounted + "/keep.log", "theirs\n");
    aged(outbox + "/old", 8);
    HandOffOutcome outcome = handOffFiles({m.file("Install.log", "log\n")});
    std::string kept = readFile(mounted + "/keep.log");
    umount2(mounted.c_str(), MNT_DETACH);
    EXPECT_EQ(outcome.handOff, 0);
    EXPECT_EQ(kept, "theirs\n");
}

bool canActAsAnotherUser() {
    return geteuid() == 0 && system("setpriv --version >/dev/null 2>&1") == 0;
}

// Runs a shell command as the other user; its exit status.
int asOtherUser(const std::string& command) {
    return system(
        ("setpriv --reuid=65534 --regid=65534 --clear-groups -- sh -c '" + command + "'").c_str());
}

// Folders that another user made first, or that a run as root left: never
// used, never aged; the copies go to a fresh private folder instead.
TEST(OutboxOfTheUser, FoldersOfOthersAreLeftAlone) {
    if (!canActAsAnotherUser())
        GTEST_SKIP() << "needs root and setpriv to act as a second user";
    std::vector<Row> rows = {
        {"kit-mailers made first by another user",
         [](Machine& m) {
             // A cache the other user could write to once.
             m.passableByOthers();
             fs::create_directories(m.cache);
             fs::permissions(m.cache, fs::perms::all | fs::perms::sticky_bit);
             ASSERT_EQ(asOtherUser("mkdir -p " + m.cache + "/kit-mailers/outbox/aged && echo " +
                                   "theirs > " + m.cache +
                                   "/kit-mailers/outbox/aged/keep.log && touch -d \"8 days " +
                                   "ago\" " + m.cache + "/kit-mailers/outbox/aged"),
                       0);
             fs::permissions(m.cache, fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
             fs::create_directories(m.elsewhere);
             fs::create_directory_symlink(m.cache + "/kit-mailers", m.elsewhere + "/theirs");
         },
         false},
        {"the temporary folder's kit-mailers made first by another user",
         [](Machine& m) {
             m.noCache = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", nullptr);
             m.noHome = std::make_unique<ScopedEnv>("HOME", nullptr);
             m.passableByOthers();
             fs::permissions(m.tmp, fs::perms::all | fs::perms::sticky_bit);
             std::string planted = m.tmp + "/kit-mailers-" + std::to_string(getuid());
             ASSERT_EQ(asOtherUser("mkdir -p " + planted + "/outbox/aged && echo theirs > " +
                                   planted + "/outbox/aged/keep.log && touch -d \"8 days ago\" " +
                                   planted + "/outbox/aged && ln -s " + m.elsewhere + " " +
                                   planted + "/outbox/link"),
                       0);
             plantTree(m.elsewhere + "/outbox");
             fs::create_directory_symlink(planted, m.elsewhere + "/theirs");
         },
         false},
        {"no cache, and a runtime folder of another user (sudo -E)",
         [](Machine& m) {
             m.noCache = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", nullptr);
             m.noHome = std::make_unique<ScopedEnv>("HOME", nullptr);
             std::string runtime = m.composer.workDir() + "/run-user";
             m.runtimeDir = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime.c_str());
             plantTree(runtime + "/outbox");
             fs::permissions(runtime, fs::perms::owner_all);
             ASSERT_EQ(lchown(runtime.c_str(), kOtherUser, kOtherUser), 0);
             fs::create_directories(m.elsewhere);
             fs::create_directory_symlink(runtime, m.elsewhere + "/theirs");
         },
         false},
        {"an outbox left to another user (a run as root, seen by the user)",
         [](Machine& m) {
             std::string outbox = m.cache + "/kit-mailers/outbox";
             plantTree(outbox);
             fs::permissions(m.cache + "/kit-mailers", fs::perms::owner_all);
             fs::permissions(outbox, fs::perms::owner_all);
             for (const std::string& p : {outbox, outbox + "/aged", outbox + "/aged/keep.log"})
                 ASSERT_EQ(lchown(p.c_str(), kOtherUser, kOtherUser), 0);
             aged(outbox + "/aged", 8);
             fs::create_directories(m.elsewhere);
             fs::create_directory_symlink(m.cache + "/kit-mailers", m.elsewhere + "/theirs");
         },
         false},
    };
    runRows(rows, {"elsewhere/theirs/outbox/aged/keep.log"});
}

// A temporary folder where others may rename entries is passed over for
// the next: there a path to our folder could be made to lead to theirs.
// Writable by all and not sticky; sticky, but another user's (the owner of
// a sticky folder renames any entry in it).
TEST(OutboxOfTheUser, SharedFolderWhereOthersRenameIsPassedOver) {
    struct Row {
        const char* what;
        fs::perms perms;
        bool others; // the folder is another user's
    } rows[] = {
        {"writable by all, not sticky", fs::perms::all, false},
        {"sticky, another user's", fs::perms::all | fs::perms::sticky_bit, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.others && geteuid() != 0) {
            GTEST_SKIP() << "needs root to give the folder to another user";
        }
        Machine m;
        m.noCache = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", nullptr);
        m.noHome = std::make_unique<ScopedEnv>("HOME", nullptr);
        fs::permissions(m.tmp, row.perms);
        if (row.others) {
            ASSERT_EQ(chown(m.tmp.c_str(), 65534, 65534), 0);
        }
        std::string original = m.file("Install.log", "log line\n");
        HandOffOutcome outcome = handOffFiles({original});
        EXPECT_EQ(outcome.handOff, 0);
        std::vector<std::string> attached = m.composer.attachedPaths();
        ASSERT_EQ(attached.size(), 1u);
        EXPECT_FALSE(under(attached[0], m.tmp)) << attached[0];
        EXPECT_TRUE(under(attached[0], "/tmp")) << attached[0];
        EXPECT_EQ(readFile(attached[0]), "log line\n");
        if (under(attached[0], "/tmp/kit-mailers-"))
            fs::remove_all(fs::path(attached[0]).parent_path().parent_path());
    }
}

// Names and places that cannot take a copy as it is: a shorter name or the
// fallback folder, never a message with fewer files.
TEST(OutboxAllOrNothing, EveryReadableFileArrives) {
    Machine m;
    std::string grown(250, '\xE6'); // 254 bytes with ".log", 504 as UTF-8
    std::string longName = std::string(50, 'x');
    for (int i = 0; i < 100; ++i)
        longName += "\xC3\xB8"; // 200 bytes of two-byte characters
    longName += "y.log";        // 255 bytes: no room for a suffix
    fs::create_directories(m.files + "/other");
    writeFile(m.files + "/other/same.log", "b2\n");
    writeFile(m.files + "/other/" + longName, "c2\n");
    std::vector<std::string> paths = {
        m.file(grown + ".log", "a\n"), m.file("same.log", "b\n"),      m.files + "/other/same.log",
        m.file(longName, "c\n"),       m.files + "/other/" + longName, m.files + "/missing.log",
    };
    HandOffOutcome outcome = handOffFiles(paths);
    EXPECT_EQ(outcome.handOff, 0);
    std::vector<std::string> attached = m.composer.attachedPaths();
    ASSERT_EQ(attached.size(), 5u);
    std::vector<std::string> contents, names;
    for (const std::string& copy : attached) {
        std::string name = fs::path(copy).filename().string();
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".log") << name;
        EXPECT_EQ(fs::path(copy).parent_path(), fs::path(attached[0]).parent_path())
            << "one folder per hand-off";
        contents.push_back(readFile(copy));
        names.push_back(name);
    }
    EXPECT_EQ(contents, (std::vector<std::string>{"a\n", "b\n", "b2\n", "c\n", "c2\n"}));
    EXPECT_EQ(names[0].substr(0, 6), "\xC3\xA6\xC3\xA6\xC3\xA6");
    EXPECT_EQ(names[1], "same.log");
    EXPECT_EQ(names[2], "same-2.log");
    EXPECT_EQ(names[3], longName);
    // Shortened before the suffix, by whole characters.
    EXPECT_EQ(names[4], longName.substr(0, 50 + 198) + "-2.log");
}

// A cache so deep that a copy's path would pass what a path may hold: no
// client could open it there, so the copies go to the fallback folder.
TEST(OutboxAllOrNothing, CopiesHavePathsClientsCanOpen) {
    std::vector<Row> rows = {
        {"a cache whose copies' paths are too long",
         [](Machine& m) {
             std::string deep = m.composer.workDir() + "/deep";
             while (deep.size() < PATH_MAX - 30) // room for the cache's own folders
                 deep += "/" + std::string(std::min<size_t>(200, PATH_MAX - 31 - deep.size()), 'd');
             fs::create_directories(deep);
             m.noCache = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", deep.c_str());
         },
         false},
    };
    runRows(rows, {});
}

// A cache that is full: the copies go to the fallback folder, whole.
TEST(OutboxAllOrNothing, FullCacheStagesInTheFallback) {
    Machine m;
    fs::create_directories(m.cache);
    if (mount("tmpfs", m.cache.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    std::string big = m.file("big.log", std::string(200 * 1024, 'x'));
    std::string small = m.file("small.log", "small\n");
    HandOffOutcome outcome = handOffFiles({small, big});
    std::vector<std::string> attached = m.composer.attachedPaths();
    std::error_code ignored;
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(m.cache + "/kit-mailers/outbox", ignored))
        left.push_back(e.path());
    umount2(m.cache.c_str(), MNT_DETACH);
    EXPECT_EQ(outcome.handOff, 0);
    ASSERT_EQ(attached.size(), 2u);
    for (const std::string& copy : attached)
        EXPECT_TRUE(under(copy, m.tmp)) << copy;
    EXPECT_EQ(readFile(attached[1]), readFile(big));
    EXPECT_EQ(left, std::vector<fs::path>{}) << "a half-staged folder stayed in the cache";
}

// Nowhere can take the copies (every write past 1 KiB fails): the notice
// and -1, no client, no folder left behind.
TEST(OutboxAllOrNothing, NowhereToStageFails) {
    Machine m;
    std::string big = m.file("big.log", std::string(64 * 1024, 'x'));
    std::string errors = m.composer.workDir() + "/errors";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(60); // bounds the child whatever happens
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        FILE* err = freopen(errors.c_str(), "w", stderr);
        (void)err;
        mailers::MailClientBinding binding = {};
        MapiFileDesc record = {};
        record.lpszPathName = const_cast<char*>(big.c_str());
        int result = mailers::bindMailClient(&binding) == 0
                         ? mailers::handOffMessage(&binding, "Emne", "Linje\n", &record, 1)
                         : -2;
        fflush(stderr);
        _exit(result & 0xFF);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(readFile(errors), kNotice);
    EXPECT_TRUE(m.composer.calls().empty());
    EXPECT_EQ(m.handOffFolders(), std::vector<std::string>{});
}

} // namespace
