#include "platform/keyboard_queue.h"

namespace ledges::platform {

namespace {

constexpr std::uint32_t kMask = KeyboardQueue::kSlots - 1;
static_assert((KeyboardQueue::kSlots & kMask) == 0, "the ring wraps by masking");

}  // namespace

// One slot always stays free, so a full ring (15 keys) and an empty one have
// different indexes. The slot is written before the release store of tail_
// and read after the acquire load that sees it; the consumer's release of
// head_ hands the slot back the same way.
bool KeyboardQueue::push(std::string_view key) {
    const bool plain = key.size() == 1;
    const bool extended = key.size() == 2 && key[0] == '\0';
    if (!plain && !extended) {
        return false;
    }
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint32_t next = (tail + 1) & kMask;
    if (next == head_.load(std::memory_order_acquire)) {
        return false;
    }
    Slot& slot = slots_[tail];
    slot.length = static_cast<std::uint8_t>(key.size());
    slot.bytes[0] = key[0];
    slot.bytes[1] = extended ? key[1] : '\0';
    tail_.store(next, std::memory_order_release);
    return true;
}

KeyCode KeyboardQueue::pop() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) {
        return {};
    }
    const Slot& slot = slots_[head];
    KeyCode key(slot.bytes.data(), slot.length);
    head_.store((head + 1) & kMask, std::memory_order_release);
    return key;
}

void KeyboardQueue::clear() {
    head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release);
}

bool KeyboardQueue::empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
}

int KeyboardQueue::size() const {
    const std::uint32_t head = head_.load(std::memory_order_acquire);
    const std::uint32_t tail = tail_.load(std::memory_order_acquire);
    return static_cast<int>((tail - head) & kMask);
}

}  // namespace ledges::platform
