#include "logcollect/directory_set.h"

#include <cstdlib>

namespace logcollect {

namespace {

std::size_t hashOf(const platform::DirectoryIdentity& id) {
    unsigned long long h = id.file * 0x9E3779B97F4A7C15ULL ^ (id.volume + 0x632BE59BD9B4E019ULL);
    h ^= h >> 29;
    return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ULL >> 17);
}

bool same(const platform::DirectoryIdentity& a, const platform::DirectoryIdentity& b) {
    return a.volume == b.volume && a.file == b.file;
}

} // namespace

DirectorySet::~DirectorySet() {
    std::free(slots_);
}

// Doubles the table (at most half full), rehashing what it holds.
bool DirectorySet::grow() {
    std::size_t capacity = capacity_ ? capacity_ * 2 : 64;
    if (capacity > static_cast<std::size_t>(-1) / sizeof(Slot)) {
        return false;
    }
    Slot* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (!slots) {
        return false;
    }
    for (std::size_t i = 0; i < capacity_; ++i) {
        if (!slots_[i].used) {
            continue;
        }
        std::size_t at = hashOf(slots_[i].id) & (capacity - 1);
        while (slots[at].used) {
            at = (at + 1) & (capacity - 1);
        }
        slots[at] = slots_[i];
    }
    std::free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
}

bool DirectorySet::insert(const platform::DirectoryIdentity& id) {
    if ((count_ + 1) * 2 > capacity_ && !grow()) {
        return false;
    }
    std::size_t at = hashOf(id) & (capacity_ - 1);
    // At most half full, so a free slot ends the probe.
    while (slots_[at].used) {
        if (same(slots_[at].id, id)) {
            return false;
        }
        at = (at + 1) & (capacity_ - 1);
    }
    slots_[at].id = id;
    slots_[at].used = true;
    ++count_;
    return true;
}

} // namespace logcollect
