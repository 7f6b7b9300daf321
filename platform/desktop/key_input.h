#pragma once

#include <string>

namespace ledges::platform {

// What one key press of the window asks of the layer.
enum class KeyActionKind {
    none,         // a modifier alone, or a key the queue has no code for
    entry,        // a queue entry: one character, or a zero byte and a scan code
    freeze,       // Ctrl+NumLock: the game stops until the next key
    full_screen,  // Alt+Enter
    quit,         // Alt+F4
};

struct KeyAction {
    KeyActionKind kind = KeyActionKind::none;
    std::string entry;

    bool operator==(const KeyAction&) const = default;
};

// A character as the window library reports it (Shift and Caps Lock already
// give upper case, Ctrl+letter its control code), with the library's
// modifier bits at the moment of the press.
KeyAction character_key(unsigned char character, int modifiers);

// A key the window library reports by its special-key number.
KeyAction special_key(int key, int modifiers);

}  // namespace ledges::platform
