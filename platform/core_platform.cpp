#include "platform/core_platform.h"

namespace ledges::platform {

// Placeholder bodies until the layer is written.
void CorePlatform::set_screen_mode(int) {}
void CorePlatform::clear_screen() {}
void CorePlatform::draw_line(float, float, float, float, std::optional<int>) {}
void CorePlatform::set_pixel(float, float, std::optional<int>) {}
void CorePlatform::draw_circle(float, float, float, std::optional<int>) {}
void CorePlatform::print_fit_check(std::string_view) {}
void CorePlatform::print_string(std::string_view, bool) {}
std::string CorePlatform::float_to_text(float value) {
    return platform::float_to_text(value);
}
void CorePlatform::seed_random(double seed) {
    random_.seed(seed);
}
double CorePlatform::next_random() {
    return random_.next();
}

}  // namespace ledges::platform
