// The tree search on POSIX-only kinds of entries: fifos, sockets, links and
// paths longer than the result buffer.
#include "logcollect/find_file.h"
#include "test_tree.h"
#include "logcollect/tree_search.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

using test_tree::find;
using test_tree::join;
using test_tree::makeDir;
using test_tree::writeFile;

namespace {

struct FindFilePosix : ::testing::Test {
    test_tree::Tree tree;
    const std::string& root = tree.root;
};

// One name through the walk itself, which also tells how many directories
// it listed.
std::string search(const std::string& dir, const char* name, unsigned long* listed) {
    char result[logcollect::kFoundPathRoom] = "(none)";
    char* results[] = {result};
    bool wanted = true;
    logcollect::TreeSearch walk{&name, results, &wanted, 1, 1, 0};
    logcollect::searchTree(dir.c_str(), walk);
    *listed = walk.directoriesListed;
    return result;
}

} // namespace

// A fifo would block the reader and a socket cannot be opened; neither is
// taken, and the search goes on to a regular file further down.
TEST_F(FindFilePosix, FifoSocketAndDanglingLinkArePassedOver) {
    std::string fifoDir = makeDir(root, "a");
    ASSERT_EQ(mkfifo(join(fifoDir, "Java.log").c_str(), 0644), 0);

    std::string socketDir = makeDir(fifoDir, "b");
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = join(socketDir, "Java.log");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    std::string linkDir = makeDir(socketDir, "c");
    ASSERT_EQ(symlink("nowhere", join(linkDir, "Java.log").c_str()), 0);

    EXPECT_EQ(find(root, "Java.log"), "(none)");
    std::string real = writeFile(makeDir(linkDir, "d"), "Java.log", "x");
    EXPECT_EQ(find(root, "Java.log"), real);
    close(s);
}

// Links are followed like any directory or file, and links that lead back
// up the descent path are not entered again: two links to the top would
// otherwise double the work at every level.
TEST_F(FindFilePosix, LinkCyclesEndAndLinksAreFollowed) {
    std::string a = makeDir(root, "a");
    ASSERT_EQ(symlink("..", join(a, "up1").c_str()), 0);
    ASSERT_EQ(symlink("..", join(a, "up2").c_str()), 0);
    ASSERT_EQ(symlink(".", join(a, "self").c_str()), 0);
    EXPECT_EQ(find(root, "Java.log"), "(none)");

    std::string target = writeFile(makeDir(root, ".store"), "data", "x");
    ASSERT_EQ(symlink(target.c_str(), join(a, "Java.log").c_str()), 0);
    EXPECT_EQ(find(root, "Java.log"), join(a, "Java.log"));
}

// A match whose path would not fit the 260-byte result is passed over; one
// that just fits (259 characters) is taken.
TEST_F(FindFilePosix, ResultBufferBoundsThePath) {
    for (std::size_t total : {259u, 260u, 300u}) {
        std::string top = makeDir(root, "len" + std::to_string(total));
        std::string dir = top;
        const std::string name = "Java.log";
        // Nest directories of at most 200 characters until the file's path
        // is exactly total characters long.
        while (dir.size() + 1 + name.size() < total) {
            std::size_t room = total - dir.size() - 1 - name.size();
            std::size_t length = room - 1 > 200 ? 200 : room - 1;
            if (room > 200 && room - 201 < 2) {
                length = 150; // leave room for one more level
            }
            dir = makeDir(dir, std::string(length, 'd'));
        }
        ASSERT_EQ(dir.size() + 1 + name.size(), total);
        std::string path = writeFile(dir, name, "x");
        EXPECT_EQ(find(top, "Java.log"), total <= 259 ? path : "(none)") << total;
    }
}

// Two links per level to the next level: 2^20 routes to the deepest of 21
// directories. Each is listed once, by its identity, whichever route
// reaches it first; the file at the bottom is found by the first route.
TEST_F(FindFilePosix, ALinkLatticeIsWalkedOncePerDirectory) {
    const int levels = 20;
    std::string store = makeDir(root, "store");
    for (int i = 0; i <= levels; ++i) {
        std::string level = makeDir(store, "d" + std::to_string(i));
        if (i < levels) {
            std::string next = "../d" + std::to_string(i + 1);
            ASSERT_EQ(symlink(next.c_str(), join(level, "a").c_str()), 0);
            ASSERT_EQ(symlink(next.c_str(), join(level, "b").c_str()), 0);
        }
    }
    std::string top = join(store, "d0");
    unsigned long listed = 0;
    EXPECT_EQ(search(top, "absent.log", &listed), "(none)");
    EXPECT_EQ(listed, static_cast<unsigned long>(levels + 1));

    writeFile(join(store, "d" + std::to_string(levels)), "Java.log", "x");
    std::string expected = top;
    for (int i = 0; i < levels; ++i) {
        // Whichever of the two links the platform lists first.
        std::string level = join(store, "d" + std::to_string(i));
        expected = join(expected, test_tree::listingPosition(level, "a") <
                                          test_tree::listingPosition(level, "b")
                                      ? "a"
                                      : "b");
    }
    EXPECT_EQ(search(top, "Java.log", &listed), join(expected, "Java.log"));
}

// The kernel's virtual file systems hold no logs and, in practice, no end
// (/proc/<pid>/root leads back to /): a link into one is never entered,
// while a link to an ordinary tmpfs (/dev/shm) is. Each row seeks a name
// that is there to be found.
TEST_F(FindFilePosix, TheKernelsVirtualFileSystemsAreNeverEntered) {
    std::string shmName = "kit-find-" + std::to_string(getpid()) + ".log";
    std::string shmFile = join("/dev/shm", shmName);
    struct Row {
        const char* target;
        std::string name;
        bool entered;
    } rows[] = {
        {"/proc", "kit-never-there.log", false},
        {"/proc/self", "kit-never-there.log", false},
        {"/sys", "uevent", false},
        {"/sys/kernel", "uevent_seqnum", false},
        {"/dev", shmName, false},
        {"/dev/shm", shmName, true},
    };
    bool haveShm = test_tree::writeFile("/dev/shm", shmName, "x") == shmFile;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        if (std::string(row.target).rfind("/dev", 0) == 0 && !haveShm)
            continue;
        struct stat st;
        if (stat(row.target, &st) != 0)
            continue;
        test_tree::Tree tree;
        ASSERT_EQ(symlink(row.target, join(tree.root, "r").c_str()), 0);
        unsigned long listed = 0;
        std::string found = search(tree.root, row.name.c_str(), &listed);
        if (row.entered) {
            EXPECT_EQ(found, join(join(tree.root, "r"), row.name));
            EXPECT_GE(listed, 2u);
        } else {
            EXPECT_EQ(found, "(none)");
            EXPECT_EQ(listed, 1u) << "only the tree's own directory";
        }
    }
    unlink(shmFile.c_str());
}
