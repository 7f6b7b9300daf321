#pragma once

// The headless platform with a written record of the calls that the game's
// order rules are about, for tests that check what is called and in what
// order. The page, text and clock stay the headless platform's.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace ledges::game::testing {

class LoggingPlatform : public platform::HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;

    // One entry a call: "clear_screen", "draw_line 150 21 250 21 7" ("-" for
    // no colour), "print_string \"hp:\"" (with " line_end" when it ends the
    // row), "seconds_since_midnight", "seed_random 0", "next_random", ...
    std::vector<std::string> log;
    // Handed out by next_random instead of the generator's values while any
    // are left.
    std::deque<double> randoms;
    // The poll of each of these 1-based numbers finds this key in place of
    // what the queue gives.
    std::map<std::uint64_t, platform::KeyCode> keys_at_poll;
    // When not 0, the poll of this number ends the program.
    std::uint64_t end_at_poll = 0;

    void set_screen_mode(int mode) override {
        log.push_back("set_screen_mode " + std::to_string(mode));
        HeadlessPlatform::set_screen_mode(mode);
    }
    void clear_screen() override {
        log.emplace_back("clear_screen");
        HeadlessPlatform::clear_screen();
    }
    void draw_line(float x1, float y1, float x2, float y2, std::optional<int> colour) override {
        log.push_back("draw_line " + number(x1) + " " + number(y1) + " " + number(x2) + " " +
                      number(y2) + " " + (colour ? std::to_string(*colour) : "-"));
        HeadlessPlatform::draw_line(x1, y1, x2, y2, colour);
    }
    void print_fit_check(std::string_view item) override {
        log.push_back("print_fit_check \"" + std::string(item) + "\"");
        HeadlessPlatform::print_fit_check(item);
    }
    void print_string(std::string_view text, bool line_end) override {
        log.push_back("print_string \"" + std::string(text) + "\"" + (line_end ? " line_end" : ""));
        HeadlessPlatform::print_string(text, line_end);
    }
    double seconds_since_midnight() override {
        log.emplace_back("seconds_since_midnight");
        return HeadlessPlatform::seconds_since_midnight();
    }
    void seed_random(double seed) override {
        log.push_back("seed_random " + number(seed));
        HeadlessPlatform::seed_random(seed);
    }
    double next_random() override {
        log.emplace_back("next_random");
        if (randoms.empty()) {
            return HeadlessPlatform::next_random();
        }
        const double r = randoms.front();
        randoms.pop_front();
        return r;
    }
    void play_music(std::string_view notes) override {
        log.push_back("play_music " + std::string(notes));
        HeadlessPlatform::play_music(notes);
    }

    // The entries of the log that start with `prefix`.
    std::vector<std::string> calls(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const std::string& entry : log) {
            if (std::string_view(entry).starts_with(prefix)) {
                found.push_back(entry);
            }
        }
        return found;
    }

  protected:
    // One poll at a time, whichever way the game polls.
    void poll_keys(std::uint64_t max_polls, platform::KeyPolls& polls) override {
        for (std::uint64_t poll = 0; poll < max_polls; ++poll) {
            polls.key = poll_once();
            if (!polls.key.empty()) {
                return;
            }
            ++polls.idle_polls;
        }
    }

  private:
    platform::KeyCode poll_once() {
        platform::KeyPolls one;
        HeadlessPlatform::poll_keys(1, one);
        if (end_at_poll != 0 && polls() == end_at_poll) {
            end_program();
        }
        const auto scheduled = keys_at_poll.find(polls());
        return scheduled == keys_at_poll.end() ? std::move(one.key) : scheduled->second;
    }

    static std::string number(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        return text;
    }
};

}  // namespace ledges::game::testing
