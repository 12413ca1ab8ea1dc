// Benchmark: collecting the four logs (one walk of the tree) against GNU
// find's single walk of the same tree, and against the search per name.
// Then link lattices (two links per level to the next level, 2^levels
// routes to the deepest directory) against plain nested chains of as many
// directories: each directory is listed once, so the time follows the
// number of distinct directories, not of routes.
// Usage: bench-logcollect [entries] [repetitions]
// Builds a tree of at least `entries` entries (default 200000) in a fresh
// temporary directory, holding no log, so that every walk is complete;
// prints the median of each after a warm-up and the ratios; removes the tree.
#include "logcollect/collect_logs.h"
#include "logcollect/find_file.h"
#include "logcollect/tree_search.h"

#include "temp_dir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

double secondsOf(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// 40 top directories of 25 sub-directories each, files spread evenly over
// the 1000 leaves, a few files at the upper levels as well.
long buildTree(const std::string& root, long entries) {
    long made = 0;
    long perLeaf = std::max(1L, (entries - 1040) / 1000 + 1);
    char path[4096];
    for (int top = 0; top < 40; ++top) {
        std::snprintf(path, sizeof path, "%s/dir%02d", root.c_str(), top);
        mkdir(path, 0755);
        ++made;
        for (int sub = 0; sub < 25; ++sub) {
            std::snprintf(path, sizeof path, "%s/dir%02d/sub%02d", root.c_str(), top, sub);
            mkdir(path, 0755);
            ++made;
            for (long file = 0; file < perLeaf; ++file) {
                char name[4200];
                std::snprintf(name, sizeof name, "%s/file%05ld.dat", path, file);
                int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    close(fd);
                    ++made;
                }
            }
        }
    }
    return made;
}

// `width` lattices side by side under one directory, each of d0 ... d20
// side by side, where each d<i> holds links a and b to d<i+1>: 2^20 routes
// to each lattice's deepest directory. Returns the top.
const int kLatticeLevels = 20;
std::string buildLattices(const std::string& root, int width) {
    std::string top = root + "/lattices" + std::to_string(width);
    mkdir(top.c_str(), 0755);
    for (int w = 0; w < width; ++w) {
        std::string dir = top + "/l" + std::to_string(w);
        mkdir(dir.c_str(), 0755);
        for (int i = 0; i <= kLatticeLevels; ++i) {
            std::string level = dir + "/d" + std::to_string(i);
            mkdir(level.c_str(), 0755);
            if (i < kLatticeLevels) {
                std::string next = "../d" + std::to_string(i + 1);
                symlink(next.c_str(), (level + "/a").c_str());
                symlink(next.c_str(), (level + "/b").c_str());
            }
        }
    }
    return top;
}

// The same directories without links: `width` chains of d0 and 20 nested
// directories below it, as deep as each lattice's first route.
std::string buildChains(const std::string& root, int width) {
    std::string top = root + "/chains" + std::to_string(width);
    mkdir(top.c_str(), 0755);
    for (int w = 0; w < width; ++w) {
        std::string dir = top + "/l" + std::to_string(w);
        mkdir(dir.c_str(), 0755);
        dir += "/d0";
        mkdir(dir.c_str(), 0755);
        for (int i = 0; i < kLatticeLevels; ++i) {
            dir += "/a";
            mkdir(dir.c_str(), 0755);
        }
    }
    return top;
}

// Searches for a name that is nowhere, `rounds` times; returns the number
// of directories one walk listed.
unsigned long searchAbsent(const std::string& top, int rounds) {
    const char* name = "absent.log";
    char result[logcollect::kFoundPathRoom];
    char* results[] = {result};
    unsigned long listed = 0;
    for (int i = 0; i < rounds; ++i) {
        bool wanted = true;
        logcollect::TreeSearch search{&name, results, &wanted, 1, 1, 0};
        logcollect::searchTree(top.c_str(), search);
        listed = search.directoriesListed;
    }
    return listed;
}

// The system's find over the tree, looking for one name case-blind, as the
// comparison walk: found on PATH, output and environment inherited. True
// when it ran and exited 0.
bool runFind(const std::string& root) {
    const char* args[] = {"find", root.c_str(), "-iname", "Java.log", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    long entries = argc > 1 ? std::atol(argv[1]) : 200000;
    int repetitions = argc > 2 ? std::atoi(argv[2]) : 7;
    if (entries < 1 || repetitions < 1) {
        std::fprintf(stderr, "usage: bench-logcollect [entries] [repetitions]\n");
        return 2;
    }
    std::string root = test_support::makeTempDir("bench-logcollect");
    if (root.empty()) {
        std::perror("bench-logcollect: no temporary directory");
        return 1;
    }
    if (!runFind(root)) {
        std::fprintf(stderr, "bench-logcollect: find did not run or failed (is it on PATH?)\n");
        rmdir(root.c_str());
        return 1;
    }
    long made = buildTree(root, entries);
    std::printf("tree: %s, %ld entries, %d repetitions, median seconds\n", root.c_str(), made,
                repetitions);

    auto collect = [&] {
        MapiFileDesc* list = nullptr;
        int count = logcollect::collectLogsIn(root.c_str(), nullptr, &list);
        logcollect::freeLogs(list, count);
    };
    auto perName = [&] {
        char found[260];
        for (const char* name : logcollect::logFileNames) {
            logcollect::findFileInTree(root.c_str(), name, found);
        }
    };
    auto findWalk = [&] { runFind(root); };

    collect(); // warm the cache
    findWalk();
    std::vector<double> collectTimes, findTimes, perNameTimes;
    for (int i = 0; i < repetitions; ++i) {
        collectTimes.push_back(secondsOf(collect));
        findTimes.push_back(secondsOf(findWalk));
        perNameTimes.push_back(secondsOf(perName));
    }
    double collectMedian = median(collectTimes);
    double findMedian = median(findTimes);
    double perNameMedian = median(perNameTimes);
    std::printf("collect, all four names, one walk : %.4f\n", collectMedian);
    std::printf("find TREE -iname Java.log          : %.4f\n", findMedian);
    std::printf("search per name, four walks        : %.4f\n", perNameMedian);
    std::printf("ratio collect / find               : %.2f\n", collectMedian / findMedian);
    std::printf("ratio per-name / collect           : %.2f\n", perNameMedian / collectMedian);

    // Lattices of links, 20 levels of two links each: the time per distinct
    // directory should stay flat as the lattices (and directories) grow.
    const int rounds = 20;
    std::printf("link lattices of %d levels, two links per level; %d walks per repetition,\n"
                "median seconds per walk\n",
                kLatticeLevels, rounds);
    std::printf("lattices  routes      directories  with links  plain chains  ratio  "
                "us/directory\n");
    for (int width : {1, 4, 16, 64, 256}) {
        std::string lattices = buildLattices(root, width);
        std::string chains = buildChains(root, width);
        unsigned long listed = searchAbsent(lattices, 1);
        unsigned long chainListed = searchAbsent(chains, 1);
        std::vector<double> latticeTimes, chainTimes;
        for (int i = 0; i < repetitions; ++i) {
            latticeTimes.push_back(secondsOf([&] { searchAbsent(lattices, rounds); }) / rounds);
            chainTimes.push_back(secondsOf([&] { searchAbsent(chains, rounds); }) / rounds);
        }
        double latticeMedian = median(latticeTimes);
        double chainMedian = median(chainTimes);
        std::printf("%8d  %4d*2^%d  %5lu/%-5lu  %.6f    %.6f      %.2f   %.2f\n", width, width,
                    kLatticeLevels, listed, chainListed, latticeMedian, chainMedian,
                    latticeMedian / chainMedian, latticeMedian / static_cast<double>(listed) * 1e6);
    }
    test_support::removeTree(root);
    return 0;
}
