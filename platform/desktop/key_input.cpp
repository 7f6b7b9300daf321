#include "platform/desktop/key_input.h"

#include <GL/freeglut.h>

namespace ledges::platform {

namespace {

constexpr unsigned char kEnter = 13;
// The main keyboard's Delete comes as a character; on the PC it is an
// extended key like the keypad's.
constexpr unsigned char kDeleteCharacter = 127;
constexpr char kDeleteScanCode = 83;

struct ScanCode {
    int key;
    char code;
};

constexpr ScanCode kScanCodes[] = {
    {GLUT_KEY_F1, 59},
    {GLUT_KEY_F2, 60},
    {GLUT_KEY_F3, 61},
    {GLUT_KEY_F4, 62},
    {GLUT_KEY_F5, 63},
    {GLUT_KEY_F6, 64},
    {GLUT_KEY_F7, 65},
    {GLUT_KEY_F8, 66},
    {GLUT_KEY_F9, 67},
    {GLUT_KEY_F10, 68},
    {GLUT_KEY_F11, static_cast<char>(133)},
    {GLUT_KEY_F12, static_cast<char>(134)},
    {GLUT_KEY_HOME, 71},
    {GLUT_KEY_UP, 72},
    {GLUT_KEY_PAGE_UP, 73},
    {GLUT_KEY_LEFT, 75},
    {GLUT_KEY_RIGHT, 77},
    {GLUT_KEY_END, 79},
    {GLUT_KEY_DOWN, 80},
    {GLUT_KEY_PAGE_DOWN, 81},
    {GLUT_KEY_INSERT, 82},
    {GLUT_KEY_DELETE, kDeleteScanCode},
};

KeyAction extended(char scan_code) {
    return {KeyActionKind::entry, std::string{'\0', scan_code}};
}

bool alt_held(int modifiers) {
    return (modifiers & GLUT_ACTIVE_ALT) != 0;
}

}  // namespace

KeyAction character_key(unsigned char character, int modifiers) {
    if (character == kEnter && alt_held(modifiers)) {
        return {KeyActionKind::full_screen, {}};
    }
    if (character == kDeleteCharacter) {
        return extended(kDeleteScanCode);
    }
    return {KeyActionKind::entry, std::string(1, static_cast<char>(character))};
}

// Shift, Ctrl, Alt and Super alone arrive here too, and NumLock without Ctrl:
// none of them is in the table, so they give nothing.
KeyAction special_key(int key, int modifiers) {
    if (key == GLUT_KEY_F4 && alt_held(modifiers)) {
        return {KeyActionKind::quit, {}};
    }
    if (key == GLUT_KEY_NUM_LOCK && (modifiers & GLUT_ACTIVE_CTRL) != 0) {
        return {KeyActionKind::freeze, {}};
    }
    for (const ScanCode& scan : kScanCodes) {
        if (scan.key == key) {
            return extended(scan.code);
        }
    }
    return {};
}

}  // namespace ledges::platform
