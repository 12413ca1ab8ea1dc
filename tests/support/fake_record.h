#pragma once
// What a recording fake keeps: the items the code under test handed it, in
// order, guarded for the threads that hand them in while the test reads.
#include "test_sync.h"

#include <utility>
#include <vector>

namespace fake {

template <class Item> class Recording {
  public:
    void add(Item item) {
        std::lock_guard<kit_sync::mutex> guard(lock_);
        items_.push_back(std::move(item));
    }
    std::vector<Item> items() {
        std::lock_guard<kit_sync::mutex> guard(lock_);
        return items_;
    }
    void clear() {
        std::lock_guard<kit_sync::mutex> guard(lock_);
        items_.clear();
    }

  private:
    kit_sync::mutex lock_;
    std::vector<Item> items_;
};

} // namespace fake
