#pragma once
// In-memory version information for the tests, linked in place of the
// platform's: each file is a block with a translation table inside it.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct FakeVersionFile {
    std::vector<unsigned char> block;
    bool readFails = false;
    bool hasTranslation = true;
    std::ptrdiff_t translationOffset = 0; // where the table starts, relative to the block
    unsigned int translationLength = 0;

    // A block with some other data first, then the (language, code page)
    // entries, little-endian.
    static FakeVersionFile
    withTranslations(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> entries) {
        FakeVersionFile file;
        file.block.assign(24, 0xCC);
        file.translationOffset = 24;
        for (auto entry : entries) {
            for (std::uint16_t word : {entry.first, entry.second}) {
                file.block.push_back(static_cast<unsigned char>(word & 0xFF));
                file.block.push_back(static_cast<unsigned char>(word >> 8));
            }
        }
        file.translationLength = static_cast<unsigned int>(4 * entries.size());
        return file;
    }
};

struct FakeVersionInfo {
    std::map<std::string, FakeVersionFile> files;
    std::vector<std::string> pathsAsked;
};

FakeVersionInfo& fakeVersionInfo();
