#pragma once

namespace mailers {

// The mail body: 1000 bytes with the terminator, zero-filled, built by
// formatted appends at a running end. An append that would not fit is cut
// at the room left, so the text stays terminated inside its 1000 bytes
// whatever the lookups deliver.
class ReportText {
  public:
    static constexpr int kCapacity = 1000;

    // printf-style.
    void append(const char* format, ...);
    const char* text() const { return text_; }
    int length() const { return end_; }

  private:
    char text_[kCapacity] = {};
    int end_ = 0;
};

} // namespace mailers
