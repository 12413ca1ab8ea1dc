// Fuzzes the Windows line: classification, the query over a scripted
// version record, the description, and the language names.
#include "fake_os_version.h"
#include "fuzz_input.h"
#include "sysdesc/language_names.h"
#include "sysdesc/windows_version.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    FakeOsVersion& fake = fakeOsVersion();
    fake.succeeds = input.byte() & 1;
    fake.record.platformId = input.number() % 4; // mostly ids the rules know
    fake.record.major = input.number();
    fake.record.minor = input.number();
    fake.record.build = input.number();
    const std::uint32_t kind = input.number();
    const std::uint16_t language = input.word();
    const std::string servicePack = input.bytes(127);
    std::memset(fake.record.servicePack, 0, sizeof fake.record.servicePack);
    std::memcpy(fake.record.servicePack, servicePack.data(), servicePack.size());

    // Places of exactly the documented sizes, so any overrun is caught.
    std::uint32_t major = 0, minor = 0, build = 0;
    auto text = std::make_unique<char[]>(128);
    const sysdesc::WindowsKind found =
        sysdesc::getWindowsVersion(&major, &minor, &build, text.get());
    if (found != sysdesc::classifyWindowsVersion(fake.succeeds, fake.record.platformId, major,
                                                 minor, build, text.get()) &&
        fake.succeeds)
        std::abort();

    // An arbitrary, possibly longer text as the service pack.
    const std::string anyText = input.rest();
    auto line = std::make_unique<char[]>(197);
    for (const char* pack : {static_cast<const char*>(text.get()), anyText.c_str(),
                             static_cast<const char*>(nullptr)}) {
        const int count =
            sysdesc::describeWindowsVersion(kind, major, minor, build, pack, line.get());
        if (count < 0 || count > 196 || static_cast<std::size_t>(count) != std::strlen(line.get()))
            std::abort();
    }
    if (std::strlen(sysdesc::getLanguageName(language)) > 40)
        std::abort();
    return 0;
}
