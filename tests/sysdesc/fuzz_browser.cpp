// Fuzzes the browser lookups with arbitrary registry values, statuses and
// version-information blocks.
#include "sysdesc/browser.h"
#include "fake_registry.h"
#include "fake_version_info.h"
#include "fuzz_input.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kExplorerKey[] = "Software\\Microsoft\\Internet Explorer";
const char kPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

// Statuses for the fake's size query and read, picked by an input byte modulo 4, so 0 comes up for
// a quarter of byte values.
const long kStatuses[] = {0, 2, 5, 234};

// Aborts, so the fuzzer records a crash, when the field's 100 bytes hold no terminator.
void checkField(const char* field) {
    if (!std::memchr(field, '\0', 100))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    fake::Registry& registry = fake::registry();
    // Reset on each run so no key, status or open and close count carries over from the previous
    // input.
    registry = fake::Registry();
    fakeVersionInfo() = FakeVersionInfo();

    const std::uint8_t flags = input.byte();
    registry.sizeQueryStatus = kStatuses[input.byte() % 4];
    registry.readStatus = kStatuses[input.byte() % 4];
    // Growth is used only when the selector byte is a multiple of 4; the next byte then gives how
    // many bytes are added.
    registry.growAfterSizeQuery = input.byte() % 4 == 0 ? input.byte() : 0;
    if (flags & 1)
        registry.keys[kExplorerKey];
    if (flags & 2)
        registry.setBytes(kExplorerKey, "Version", input.bytes(input.byte()));
    if (flags & 4)
        registry.keys[kPathKey];
    // Read even when flag 8 is clear, so later values sit at the same input offsets whatever the
    // flags.
    const std::string path = input.bytes(input.byte());
    if (flags & 8)
        registry.setBytes(kPathKey, "", path);

    FakeVersionFile file;
    file.readFails = flags & 16;
    file.hasTranslation = !(flags & 32);
    file.translationOffset = static_cast<std::int16_t>(input.word());
    file.translationLength = input.word();
    const std::string block = input.rest();
    file.block.assign(block.begin(), block.end());
    // Registered under the same path text that may be stored as the App Path value, so the
    // language lookup can reach this block.
    if (flags & 64)
        fakeVersionInfo().files[path.c_str()] = file; // the path as the lookup reads it

    // Fields of exactly 100 bytes, filled with junk.
    auto field = std::make_unique<char[]>(100);
    std::memset(field.get(), 'Q', 100);
    sysdesc::getBrowserVersion(field.get());
    checkField(field.get());
    std::memset(field.get(), 'Q', 100);
    sysdesc::getBrowserLanguage(field.get());
    checkField(field.get());
    // Every key either lookup opened must be closed by the time both have returned.
    if (registry.opens != registry.closes)
        std::abort();
    return 0;
}
