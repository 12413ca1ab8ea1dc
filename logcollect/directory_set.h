#pragma once
// The directories one walk has entered, by identity: a hash set in plain
// malloc'd memory that grows with the number of distinct directories and is
// freed with the walk.
#include "platform/dir_listing.h"

#include <cstddef>

namespace logcollect {

class DirectorySet {
  public:
    DirectorySet() = default;
    ~DirectorySet();
    DirectorySet(const DirectorySet&) = delete;
    DirectorySet& operator=(const DirectorySet&) = delete;

    // Adds id; false when it was there already or there is no room for it
    // (either way the directory is not to be entered).
    bool insert(const platform::DirectoryIdentity& id);

  private:
    struct Slot {
        platform::DirectoryIdentity id;
        bool used;
    };
    bool grow();

    Slot* slots_ = nullptr;
    std::size_t capacity_ = 0; // a power of two, or 0
    std::size_t count_ = 0;
};

} // namespace logcollect
