#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace ledges::platform {

// The 16-slot key queue between the thread that receives key presses and the
// game thread: one producer, one consumer, no lock. A key that arrives while
// 15 are waiting is dropped.
class KeyboardQueue {
  public:
    static constexpr int kSlots = 16;

    // Producer side. A key is one byte, or a zero byte and a scan code.
    // Returns false when the key was dropped: 15 keys wait already, or the
    // text is not a key.
    bool push(std::string_view key);

    // Consumer side: the oldest key, or the empty text when none waits.
    KeyCode pop();
    // Consumer side: drops every key waiting.
    void clear();

    // Either side; what the other side does meanwhile may change it at once.
    bool empty() const;
    int size() const;

  private:
    struct Slot {
        std::array<char, 2> bytes{};
        std::uint8_t length = 0;
    };

    std::array<Slot, kSlots> slots_{};
    std::atomic<std::uint32_t> head_{0};  // next slot to read
    std::atomic<std::uint32_t> tail_{0};  // next slot to write
};

}  // namespace ledges::platform
