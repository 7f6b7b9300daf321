#include "platform/music.h"

namespace ledges::platform {

Tune render_tune(std::string_view) {
    return {};
}
double note_frequency(int, int) {
    return 0.0;
}

}  // namespace ledges::platform
