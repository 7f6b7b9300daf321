#include "platform/keyboard_queue.h"

namespace ledges::platform {

bool KeyboardQueue::push(std::string_view) {
    return false;
}
KeyCode KeyboardQueue::pop() {
    return {};
}
void KeyboardQueue::clear() {}
bool KeyboardQueue::empty() const {
    return true;
}
int KeyboardQueue::size() const {
    return 0;
}

}  // namespace ledges::platform
