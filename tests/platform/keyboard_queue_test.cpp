/*
 * Checks KeyboardQueue, the bounded queue of key codes that sits between a pushing thread and a
 * popping one. A key is one byte, or two bytes starting with zero. At most fifteen wait at once,
 * and a push beyond that or of any other text is refused with false. Popping an empty queue gives
 * the empty string, which the two-thread test uses as its sign that no key is waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard_queue.h"

namespace ledges::platform {
namespace {

// An extended key: a zero byte, then 'H'.
const std::string kUpArrow("\0H", 2);

TEST(KeyboardQueue, HandsOutKeysOldestFirst) {
    KeyboardQueue queue;
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.pop(), "");
    EXPECT_TRUE(queue.push("6"));
    EXPECT_TRUE(queue.push(kUpArrow));
    // A single zero byte counts as a key of its own.
    EXPECT_TRUE(queue.push(std::string(1, '\0')));
    EXPECT_EQ(queue.size(), 3);
    EXPECT_EQ(queue.pop(), "6");
    EXPECT_EQ(queue.pop(), kUpArrow);
    EXPECT_EQ(queue.pop(), std::string(1, '\0'));
    EXPECT_EQ(queue.pop(), "");
    EXPECT_TRUE(queue.empty());
}

TEST(KeyboardQueue, DropsTheKeyThatArrivesWhile15Wait) {
    KeyboardQueue queue;
    // Each round pushes and pops one more key than it fills, so the full queue is met at a
    // different offset of the ring each time.
    for (int round = 0; round < 3; ++round) {  // at every place in the ring
        for (int i = 0; i < 15; ++i) {
            ASSERT_TRUE(queue.push(std::string(1, static_cast<char>('a' + i))));
        }
        EXPECT_EQ(queue.size(), 15);
        EXPECT_FALSE(queue.push("z"));
        EXPECT_FALSE(queue.push(kUpArrow));
        EXPECT_EQ(queue.pop(), "a");
        // One pop frees exactly one place, so "p" fits and "q" is refused again.
        EXPECT_TRUE(queue.push("p"));
        EXPECT_FALSE(queue.push("q"));
        for (int i = 1; i < 15; ++i) {
            ASSERT_EQ(queue.pop(), std::string(1, static_cast<char>('a' + i)));
        }
        EXPECT_EQ(queue.pop(), "p");
        EXPECT_TRUE(queue.empty());
        ASSERT_TRUE(queue.push("x"));  // moves the ring on by one
        ASSERT_EQ(queue.pop(), "x");
    }
}

TEST(KeyboardQueue, RefusesTextsThatAreNoKey) {
    KeyboardQueue queue;
    EXPECT_FALSE(queue.push(""));
    EXPECT_FALSE(queue.push("ab"));  // two bytes are an extended key only after a zero byte
    // Three bytes are refused even though they start like an extended key.
    EXPECT_FALSE(queue.push(std::string("\0Hx", 3)));
    EXPECT_TRUE(queue.empty());
}

TEST(KeyboardQueue, ClearDropsEveryWaitingKey) {
    KeyboardQueue queue;
    queue.push("1");
    queue.push("2");
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.pop(), "");
    queue.push("3");
    EXPECT_EQ(queue.pop(), "3");
}

// One thread pushes, another pops, as the display and game threads do;
// every key that was taken in arrives once and in order.
TEST(KeyboardQueue, CarriesKeysBetweenTwoThreads) {
    constexpr int kKeys = 20000;
    KeyboardQueue queue;
    std::vector<std::string> accepted;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kKeys; ++i) {
            // Bytes run from 1 to 250, and every third key is an extended one.
            const auto byte = static_cast<char>(1 + i % 250);
            const std::string key = i % 3 == 0 ? std::string{'\0', byte} : std::string(1, byte);
            // A push refused because the queue is full is dropped, not retried, so only the
            // accepted keys are expected to arrive.
            if (queue.push(key)) {
                accepted.push_back(key);
            } else {
                std::this_thread::yield();
            }
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<std::string> received;
    for (;;) {
        // done is read before the pop: if it was already set and the pop still finds nothing, no
        // push can follow. Reading it after the pop could miss keys pushed in between.
        const bool finished = done.load(std::memory_order_acquire);
        KeyCode key = queue.pop();
        if (!key.empty()) {
            received.push_back(std::move(key));
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(received, accepted);
    // More keys got through than the queue holds at once, so the consumer really popped while the
    // producer pushed.
    EXPECT_GT(accepted.size(), 15u);
}

}  // namespace
}  // namespace ledges::platform
