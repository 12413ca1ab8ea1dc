#include "platform/notify.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {
struct Receiver {
    WindowReceiver function;
    void* user;
    bool removed = false;
    bool busy = false;
    std::thread::id deliveringThread;
};

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::map<unsigned long, std::shared_ptr<Receiver>> windows;
};

// Never destroyed: notification threads may still deliver while the
// process runs its exit handlers.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}
} // namespace

void sendWindowMessage(unsigned long window, unsigned long message, unsigned long wParam,
                       long lParam) {
    Registry& r = registry();
    std::unique_lock<std::mutex> guard(r.lock);
    auto found = r.windows.find(window);
    if (found == r.windows.end())
        return;
    std::shared_ptr<Receiver> receiver = found->second;
    // One delivery at a time per window, as a window's own thread handles
    // sent messages one after another.
    r.changed.wait(guard, [&] { return !receiver->busy || receiver->removed; });
    if (receiver->removed)
        return;
    receiver->busy = true;
    receiver->deliveringThread = std::this_thread::get_id();
    guard.unlock();
    receiver->function(window, message, wParam, lParam, receiver->user);
    guard.lock();
    receiver->busy = false;
    receiver->deliveringThread = std::thread::id();
    r.changed.notify_all();
}

int registerWindowReceiver(unsigned long window, WindowReceiver function, void* user) {
    if (window == 0 || !function)
        return -1;
    unregisterWindowReceiver(window);
    try {
        auto receiver = std::make_shared<Receiver>();
        receiver->function = function;
        receiver->user = user;
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.windows[window] = receiver;
        return 0;
    } catch (...) { // out of memory: the window stays unregistered
        return -1;
    }
}

void unregisterWindowReceiver(unsigned long window) {
    Registry& r = registry();
    std::unique_lock<std::mutex> guard(r.lock);
    auto found = r.windows.find(window);
    if (found == r.windows.end())
        return;
    std::shared_ptr<Receiver> receiver = found->second;
    r.windows.erase(found);
    receiver->removed = true;
    r.changed.notify_all();
    // Wait for the delivery under way, unless it is this thread's own (a
    // receiver that unregisters its window).
    r.changed.wait(guard, [&] {
        return !receiver->busy || receiver->deliveringThread == std::this_thread::get_id();
    });
}

} // namespace platform
