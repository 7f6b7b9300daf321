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
    void set_screen_mode(int mode) override;
    void clear_screen() override;
    void draw_line(float x1, float y1, float x2, float y2, std::optional<int> colour) override;
    void set_pixel(float x, float y, std::optional<int> colour) override;
    void draw_circle(float x, float y, float radius, std::optional<int> colour) override;
    void print_fit_check(std::string_view item) override;
    void print_string(std::string_view text, bool line_end) override;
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

    Page page_;
    TextScreen text_;
    RandomGenerator random_;
    KeyboardQueue keys_;
};

}  // namespace ledges::platform
