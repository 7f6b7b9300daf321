#include "platform/headless/headless_platform.h"

#include <stdexcept>

namespace ledges::platform {

// Placeholder bodies until the back end is written.
HeadlessPlatform::HeadlessPlatform(double start_time, double poll_us)
    : start_time_(start_time), poll_us_(poll_us) {}

KeyCode HeadlessPlatform::read_key() {
    ++polls_;
    return keys_.pop();
}

double HeadlessPlatform::seconds_since_midnight() {
    return start_time_ + poll_us_ * 0.0;
}

void HeadlessPlatform::play_music(std::string_view notes) {
    tunes_.push_back({std::string(notes), 0, 0.0});
}

void HeadlessPlatform::do_end_program() {
    throw ProgramEnded{};
}

void HeadlessPlatform::write_png(const std::string& path) const {
    throw std::runtime_error("cannot write " + path);
}

}  // namespace ledges::platform
