#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/display_window.h"
#include "tests/desktop/thread_watch.h"
#include "tests/e2e/support/x_client.h"
#include "tests/e2e/support/x_server.h"

namespace ledges::platform {
namespace {

using testing::XClient;
using testing::XvfbServer;

constexpr int kWaitingLimit = KeyboardQueue::kSlots - 1;
const std::string kKeyCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";

// The window of the layer on an X server of the test's own, its event loop
// on this thread while a driver thread types and plays the game's part.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("DISPLAY", server_.display().c_str(), 1); }

    // Runs the window until driver returns; driver gets the window's id.
    void run_with(const std::function<void(XClient&, unsigned long)>& driver) {
        platform_.start_housekeeping();
        DisplayWindow window(platform_);
        std::thread driving([&] {
            XClient client(server_.display());
            const unsigned long id = client.wait_for_window("ledges", watch::kPatience);
            if (id != 0) {
                client.move(id, 0, 0);
                client.focus(id);
                driver(client, id);
            } else {
                ADD_FAILURE() << "no window titled \"ledges\" appeared";
            }
            platform_.request_end(0);
        });
        const int code = window.run();
        driving.join();
        EXPECT_EQ(code, 0);
        platform_.stop();
    }

    // Waits until the window has handed every key sent so far to the queue.
    bool handled(std::uint64_t sent) {
        const bool reached = watch::eventually(
            [&] { return platform_.keys_queued() + platform_.keys_dropped() >= sent; });
        return reached && platform_.keys_queued() + platform_.keys_dropped() == sent;
    }

    XvfbServer server_;
    DesktopPlatform platform_;
};

// Bursts typed into the window while the game reads nothing, then partly
// drained: exactly the keys that find 15 waiting are dropped, and the rest
// come out in the order typed.
TEST_F(WindowTest, KeysAreDroppedOnlyWhileFifteenWait) {
    run_with([&](XClient& client, unsigned long) {
        struct Round {
            int typed;
            int read;
        };
        const Round rounds[] = {{5, 0}, {8, 3}, {20, 0}, {1, 15}, {14, 2}, {40, 40}, {16, 9}};
        std::deque<std::string> model;
        std::uint64_t sent = 0;
        std::uint64_t dropped = 0;
        std::size_t next = 0;
        for (const Round& round : rounds) {
            std::vector<std::string> keys;
            for (int i = 0; i < round.typed; ++i) {
                const std::string key(1, kKeyCharacters[next++ % kKeyCharacters.size()]);
                keys.push_back(key);
                if (model.size() < static_cast<std::size_t>(kWaitingLimit)) {
                    model.push_back(key);
                } else {
                    ++dropped;
                }
            }
            client.send_keys(keys);
            sent += keys.size();
            ASSERT_TRUE(handled(sent)) << "the window lost keys";
            EXPECT_EQ(platform_.keys_dropped(), dropped);
            for (int i = 0; i < round.read; ++i) {
                const std::string expected = model.empty() ? "" : model.front();
                if (!model.empty()) {
                    model.pop_front();
                }
                EXPECT_EQ(platform_.read_key(), expected);
            }
        }
    });
}

// A flood while the game drains the queue as fast as it polls: nothing is
// lost or made up, and what arrives keeps the order typed.
TEST_F(WindowTest, AFloodDrainedByTheGameLosesNothingButDrops) {
    run_with([&](XClient& client, unsigned long) {
        std::vector<std::string> typed;
        for (std::size_t i = 0; i < 3000; ++i) {
            typed.emplace_back(1, kKeyCharacters[i % kKeyCharacters.size()]);
        }
        std::vector<std::string> read;
        std::atomic<bool> typing_done{false};
        std::thread game([&] {
            while (!typing_done || !platform_.keys().empty()) {
                KeyCode key = platform_.read_key();
                if (!key.empty()) {
                    read.push_back(std::move(key));
                }
            }
        });
        client.send_keys(typed);
        const bool all_handled = handled(typed.size());
        typing_done = true;
        game.join();
        ASSERT_TRUE(all_handled) << "the window lost keys";

        EXPECT_EQ(read.size() + platform_.keys_dropped(), typed.size());
        EXPECT_EQ(read.size(), platform_.keys_queued());
        std::size_t at = 0;
        for (const std::string& key : read) {
            while (at < typed.size() && typed[at] != key) {
                ++at;
            }
            ASSERT_LT(at, typed.size()) << "a key came out of order";
            ++at;
        }
    });
}

}  // namespace
}  // namespace ledges::platform
