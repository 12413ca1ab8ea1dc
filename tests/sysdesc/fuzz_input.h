#pragma once
// Takes values from a fuzzer's input front to back; past its end every
// value is zero.
#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    std::uint8_t byte() {
        if (!left_)
            return 0;
        --left_;
        return *data_++;
    }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t number() { return word() | static_cast<std::uint32_t>(word()) << 16; }
    // Up to limit bytes, as many as the input still has.
    std::string bytes(std::size_t limit) {
        const std::size_t count = limit < left_ ? limit : left_;
        std::string taken(reinterpret_cast<const char*>(data_), count);
        data_ += count;
        left_ -= count;
        return taken;
    }
    std::string rest() { return bytes(left_); }

  private:
    const std::uint8_t* data_;
    std::size_t left_;
};
