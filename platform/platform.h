#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace ledges::platform {

// A key as read_key hands it over: empty when no key waits, one character for
// an ordinary key, or a zero byte followed by the scan code for an extended key.
using KeyCode = std::string;

// What a run of polls found so far: how many found no key, and the key that
// ended the run, empty while none has.
struct KeyPolls {
    std::uint64_t idle_polls = 0;
    KeyCode key;
};

// The one screen mode the game selects: 640x350 pixels in 16 colours, text in
// 80x25 cells of 8x14 pixels, drawing colour 15 on background 0.
inline constexpr int kMode640x350 = 9;

// Everything the game may ask of the machine. The game calls nothing else, so
// a back end that implements this interface can run the whole game.
class Platform {
  public:
    virtual ~Platform() = default;

    virtual void set_screen_mode(int mode) = 0;
    virtual void clear_screen() = 0;

    // Coordinates are whole pixel positions held in floats; whatever lies off
    // the page is clipped. A missing colour means the drawing colour, 15.
    virtual void draw_line(float x1, float y1, float x2, float y2,
                           std::optional<int> colour = std::nullopt) = 0;
    virtual void set_pixel(float x, float y, std::optional<int> colour = std::nullopt) = 0;
    virtual void draw_circle(float x, float y, float radius,
                             std::optional<int> colour = std::nullopt) = 0;

    // Ends the text row first when the cursor is past column 1 and the item
    // would not fit on the rest of the row.
    virtual void print_fit_check(std::string_view item) = 0;
    virtual void print_string(std::string_view text, bool line_end = false) = 0;
    virtual std::string float_to_text(float value) = 0;

    // Yields the processor once, then takes the oldest waiting key, if any.
    virtual KeyCode read_key() = 0;
    // Polls as read_key does, up to max_polls times, and stops at the first
    // poll that finds a key, leaving it in polls.key. Each idle poll is added
    // to polls.idle_polls as it is made, so a poll that throws leaves the
    // count of those before it, as polling one at a time would. A back end
    // may count a run of idle polls at once where nothing can tell it from
    // polling one at a time.
    virtual void poll_for_key(std::uint64_t max_polls, KeyPolls& polls) {
        for (std::uint64_t poll = 0; poll < max_polls; ++poll) {
            polls.key = read_key();
            if (!polls.key.empty()) {
                return;
            }
            ++polls.idle_polls;
        }
    }
    // Local time of day in ticks of 1/18.2 s.
    virtual double seconds_since_midnight() = 0;
    virtual void seed_random(double seed) = 0;
    // A multiple of 2^-24 in [0, 1).
    virtual double next_random() = 0;

    // Returns while the end of the tune is still sounding.
    virtual void play_music(std::string_view notes) = 0;
    // Writes the closing prompt, waits for a fresh key and ends the run.
    [[noreturn]] void end_program() {
        do_end_program();
        std::terminate();  // a back end's end of the run that came back
    }

  protected:
    // Must not return: it ends the process, or throws to whoever started the game.
    virtual void do_end_program() = 0;
};

}  // namespace ledges::platform
