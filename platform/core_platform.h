#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard_queue.h"
#include "platform/page.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/text.h"

namespace ledges::platform {

// What both back ends share: the page with its text cursor, the generator and
// the key queue. A back end adds where keys come from, what the clock reads,
// where tunes go and how the program ends.
class CorePlatform : public Platform {
  public:
    // The closing prompt, written at column 1 of the bottom text row.
    static constexpr std::string_view kEndPrompt = "Press any key to continue";

    // Only mode 9 exists; any other is a programming error, thrown as
    // std::invalid_argument that says why, for the caller to report once.
    void set_screen_mode(int mode) override;
    void clear_screen() override;
    // A NaN coordinate or radius draws nothing; an infinite or huge one is
    // taken as lying far off the page.
    // The defaults repeat the interface's, for callers that hold a back end.
    void draw_line(float x1, float y1, float x2, float y2,
                   std::optional<int> colour = std::nullopt) override;
    void set_pixel(float x, float y, std::optional<int> colour = std::nullopt) override;
    void draw_circle(float x, float y, float radius,
                     std::optional<int> colour = std::nullopt) override;
    void print_fit_check(std::string_view item) override;
    void print_string(std::string_view text, bool line_end = false) override;
    std::string float_to_text(float value) override;
    void seed_random(double seed) override;
    double next_random() override;

    KeyboardQueue& keys() { return keys_; }
    RandomGenerator& random() { return random_; }
    TextScreen& text() { return text_; }
    // Reading the page is safe only on the thread that draws, or under
    // lock_page() on another thread.
    const Page& page() const { return page_; }

  protected:
    // Every page access above runs between these two calls, so a back end
    // that copies the page on another thread can make them take a lock.
    virtual void lock_page() {}
    virtual void unlock_page() {}

    // Writes kEndPrompt at column 1 of row 25 and drops every key waiting:
    // the first part of every back end's end of the program.
    void write_end_prompt();

    Page page_;
    TextScreen text_;
    RandomGenerator random_;
    KeyboardQueue keys_;

  private:
    class PageLock;
};

}  // namespace ledges::platform
