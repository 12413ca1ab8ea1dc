// The tree search on POSIX-only kinds of entries: fifos, sockets, links and
// paths longer than the result buffer.
#include "find_file.h"
#include "test_tree.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

using test_tree::join;
using test_tree::makeDir;
using test_tree::writeFile;

namespace {

struct FindFilePosix : ::testing::Test {
    test_tree::Tree tree;
    const std::string& root = tree.root;
};

std::string find(const std::string& dir, const char* name) {
    char result[300];
    std::memset(result, '#', sizeof result);
    if (!findFileInTree(dir.c_str(), name, result)) {
        EXPECT_EQ(result[0], '#');
        return "(none)";
    }
    for (std::size_t i = 260; i < sizeof result; ++i) {
        EXPECT_EQ(result[i], '#') << "write past the 260-byte result at " << i;
    }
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
