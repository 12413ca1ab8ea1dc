// Benchmark against a private pcscd with the virtual reader and card:
//  1. the median time of CSCAdm::transmit next to a raw SCardTransmit of
//     the same command through pcsc-lite loaded directly;
//  2. the delay from a card's arrival to the host's notification next to a
//     raw SCardGetStatusChange waiter's.
// Prints the numbers and their ratios from one run. Run it through
// scripts/bench-card.sh.
#include "Kvarsel/CSCAdm.h"
#include "pcsc_stack.h"
#include "virtual_card.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Raw {
    decltype(&SCardEstablishContext) establish;
    decltype(&SCardReleaseContext) release;
    decltype(&SCardConnect) connect;
    decltype(&SCardDisconnect) disconnect;
    decltype(&SCardTransmit) transmit;
    decltype(&SCardGetStatusChange) getStatusChange;
};

bool loadRaw(Raw& raw) {
    void* library = dlopen("libpcsclite.so.1", RTLD_NOW);
    if (!library)
        return false;
    raw.establish =
        reinterpret_cast<decltype(raw.establish)>(dlsym(library, "SCardEstablishContext"));
    raw.release = reinterpret_cast<decltype(raw.release)>(dlsym(library, "SCardReleaseContext"));
    raw.connect = reinterpret_cast<decltype(raw.connect)>(dlsym(library, "SCardConnect"));
    raw.disconnect = reinterpret_cast<decltype(raw.disconnect)>(dlsym(library, "SCardDisconnect"));
    raw.transmit = reinterpret_cast<decltype(raw.transmit)>(dlsym(library, "SCardTransmit"));
    raw.getStatusChange =
        reinterpret_cast<decltype(raw.getStatusChange)>(dlsym(library, "SCardGetStatusChange"));
    return raw.establish && raw.release && raw.connect && raw.disconnect && raw.transmit &&
           raw.getStatusChange;
}

// The moment a notification arrived.
struct Arrival {
    std::mutex lock;
    std::condition_variable changed;
    bool seen = false;
    Clock::time_point at;

    void mark() {
        std::lock_guard<std::mutex> guard(lock);
        at = Clock::now();
        seen = true;
        changed.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return seen; });
    }
};

void onCard(unsigned long, unsigned long, unsigned long, long, void* user) {
    static_cast<Arrival*>(user)->mark();
}

int fail(const char* what) {
    std::fprintf(stderr, "bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    int arrivals = argc > 2 ? std::atoi(argv[2]) : 10;

    kit::PcscStack stack;
    if (!stack.start())
        return fail(stack.error().c_str());
    kit::VirtualCard card;
    Raw raw;
    if (!loadRaw(raw))
        return fail("pcsc-lite cannot be loaded");

    std::string reader = kit::PcscStack::readerName(0);
    CSCAdm adm;
    if (adm.open() != 0 || adm.resourceManagerConnect() != 0)
        return fail("no context");

    // 1. Transmit: the library's call and the raw call, interleaved so that
    // both see the same machine load.
    if (!card.insert(stack.port(0)) || !stack.waitForCard(0, true))
        return fail("the virtual card did not come up");
    card.setResponse({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x90, 0x00});
    if (adm.cardConnect(&reader[0], SCARD_PROTOCOL_T1, SCARD_SHARE_SHARED) != 0)
        return fail("cardConnect failed");
    SCARDCONTEXT rawContext = 0;
    SCARDHANDLE rawCard = 0;
    DWORD rawProtocol = 0;
    if (raw.establish(SCARD_SCOPE_USER, nullptr, nullptr, &rawContext) != SCARD_S_SUCCESS ||
        raw.connect(rawContext, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &rawCard,
                    &rawProtocol) != SCARD_S_SUCCESS)
        return fail("raw connect failed");
    unsigned char command[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    std::vector<double> library, direct;
    auto timeLibrary = [&]() {
        unsigned char response[258];
        unsigned long count = sizeof command, length = sizeof response;
        auto start = Clock::now();
        unsigned long status = adm.transmit(SCARD_PROTOCOL_T1, command, &count, response, &length);
        library.push_back(micros(Clock::now() - start));
        return status == 0;
    };
    auto timeRaw = [&]() {
        unsigned char response[258];
        SCARD_IO_REQUEST sendRecord = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
        DWORD rawLength = sizeof response;
        auto start = Clock::now();
        LONG rawStatus = raw.transmit(rawCard, &sendRecord, command, sizeof command, nullptr,
                                      response, &rawLength);
        direct.push_back(micros(Clock::now() - start));
        return rawStatus == SCARD_S_SUCCESS;
    };
    for (int i = 0; i < rounds; ++i) {
        // Each goes first in every other round: at a tenth of a millisecond
        // per exchange, the order alone shows in the medians.
        bool first = i % 2 == 0 ? timeLibrary() : timeRaw();
        bool second = i % 2 == 0 ? timeRaw() : timeLibrary();
        if (!first || !second)
            return fail("transmit failed");
    }
    adm.cardDisconnect(SCARD_LEAVE_CARD);
    raw.disconnect(rawCard, SCARD_LEAVE_CARD);
    double libraryMedian = median(library), directMedian = median(direct);
    std::printf("transmit (%d rounds, median):\n", rounds);
    std::printf("  CSCAdm::transmit      %9.1f us\n", libraryMedian);
    std::printf("  raw SCardTransmit     %9.1f us\n", directMedian);
    std::printf("  ratio library/raw     %9.3f\n", libraryMedian / directMedian);

    // 2. Arrival: a notification thread and a raw waiter both wait for the
    // same insertion; each delay counts from the moment the card connects.
    Arrival host, waiter;
    const unsigned long window = 1;
    kvarselRegisterWindow(window, onCard, &host);
    std::vector<double> notified, waited;
    card.remove();
    stack.waitForCard(0, false);
    for (int i = 0; i < arrivals; ++i) {
        host.seen = waiter.seen = false;
        if (adm.waitForCardInsert(10000, window, 0x8001) == -1)
            return fail("waitForCardInsert did not start");
        std::atomic<bool> waiting{false};
        std::thread rawWaiter([&] {
            SCARD_READERSTATE state = {};
            state.szReader = reader.c_str();
            state.dwCurrentState = SCARD_STATE_EMPTY;
            waiting = true;
            if (raw.getStatusChange(rawContext, 10000, &state, 1) == SCARD_S_SUCCESS)
                waiter.mark();
        });
        while (!waiting)
            std::this_thread::yield();
        // Both are in their wait before the card comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto inserted = Clock::now();
        if (!card.insert(stack.port(0)))
            return fail("insert failed");
        bool both = host.wait() && waiter.wait();
        rawWaiter.join();
        if (!both)
            return fail("an insertion was not seen");
        notified.push_back(micros(host.at - inserted) / 1000);
        waited.push_back(micros(waiter.at - inserted) / 1000);
        card.remove();
        stack.waitForCard(0, false);
    }
    kvarselUnregisterWindow(window);
    raw.release(rawContext);
    adm.resourceManagerDisconnect();
    double notifiedMedian = median(notified), waitedMedian = median(waited);
    std::printf("card arrival to notice (%d insertions, median):\n", arrivals);
    std::printf("  host notification     %9.2f ms\n", notifiedMedian);
    std::printf("  raw status wait       %9.2f ms\n", waitedMedian);
    std::printf("  ratio notice/raw      %9.3f\n", notifiedMedian / waitedMedian);
    return 0;
}
