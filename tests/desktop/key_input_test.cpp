/*
 * Checks the translation of freeglut keyboard input into KeyAction. character_key maps an ordinary
 * character and the active modifiers, and special_key maps a GLUT special key code. Most keys
 * become an entry holding the text the game will read, with extended keys as a zero byte followed
 * by a scan code. Alt+Enter, Alt+F4 and Ctrl+Num Lock instead give a full_screen, quit or freeze
 * action, and modifier keys on their own give nothing.
 */
#include "platform/desktop/key_input.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

namespace ledges::platform {
namespace {

KeyAction entry(std::string text) {
    return {KeyActionKind::entry, std::move(text)};
}

// Builds the two-byte text of an extended key, a zero byte followed by the scan code; extended(83)
// is the Delete key.
KeyAction extended(int scan_code) {
    return entry(std::string{'\0', static_cast<char>(scan_code)});
}

// A default KeyAction, which special_key returns for keys that produce nothing.
constexpr KeyAction kNothing{};

TEST(KeyInputTest, CharactersComeAsTheyAre) {
    struct Case {
        unsigned char character;
        int modifiers;
        KeyAction action;
    };
    // Ctrl letters arrive already as control characters and pass through, Alt adds nothing to a
    // letter, and character 127 gives the same extended 83 as GLUT_KEY_DELETE.
    const Case cases[] = {
        {'6', 0, entry("6")},
        {'A', GLUT_ACTIVE_SHIFT, entry("A")},
        {1, GLUT_ACTIVE_CTRL, entry("\x01")},  // Ctrl+A
        {27, 0, entry("\x1b")},
        {13, 0, entry("\r")},
        {'x', GLUT_ACTIVE_ALT, entry("x")},
        {127, 0, extended(83)},  // the main keyboard's Delete
        {13, GLUT_ACTIVE_ALT, {KeyActionKind::full_screen, {}}},
        {13, GLUT_ACTIVE_ALT | GLUT_ACTIVE_SHIFT, {KeyActionKind::full_screen, {}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.character));
        EXPECT_EQ(character_key(test.character, test.modifiers), test.action);
    }
}

TEST(KeyInputTest, SpecialKeysGiveTheirScanCodes) {
    struct Case {
        int key;
        int scan_code;
    };
    const Case cases[] = {
        {GLUT_KEY_F1, 59},     {GLUT_KEY_F2, 60},        {GLUT_KEY_F3, 61},
        {GLUT_KEY_F4, 62},     {GLUT_KEY_F5, 63},        {GLUT_KEY_F6, 64},
        {GLUT_KEY_F7, 65},     {GLUT_KEY_F8, 66},        {GLUT_KEY_F9, 67},
        {GLUT_KEY_F10, 68},    {GLUT_KEY_F11, 133},      {GLUT_KEY_F12, 134},
        {GLUT_KEY_HOME, 71},   {GLUT_KEY_UP, 72},        {GLUT_KEY_PAGE_UP, 73},
        {GLUT_KEY_LEFT, 75},   {GLUT_KEY_RIGHT, 77},     {GLUT_KEY_END, 79},
        {GLUT_KEY_DOWN, 80},   {GLUT_KEY_PAGE_DOWN, 81}, {GLUT_KEY_INSERT, 82},
        {GLUT_KEY_DELETE, 83},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        EXPECT_EQ(special_key(test.key, 0), extended(test.scan_code));
        // Shift does not change a special key's scan code.
        EXPECT_EQ(special_key(test.key, GLUT_ACTIVE_SHIFT), extended(test.scan_code));
    }
}

TEST(KeyInputTest, ModifiersAloneGiveNothing) {
    for (const int key :
         {GLUT_KEY_SHIFT_L, GLUT_KEY_SHIFT_R, GLUT_KEY_CTRL_L, GLUT_KEY_CTRL_R, GLUT_KEY_ALT_L,
          GLUT_KEY_ALT_R, GLUT_KEY_SUPER_L, GLUT_KEY_SUPER_R, GLUT_KEY_NUM_LOCK, GLUT_KEY_BEGIN}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(special_key(key, 0), kNothing);
    }
}

TEST(KeyInputTest, LayerKeys) {
    // Alt+F4 quits even with Ctrl held as well; Ctrl+Num Lock freezes, while Num Lock alone gives
    // nothing.
    EXPECT_EQ(special_key(GLUT_KEY_F4, GLUT_ACTIVE_ALT), (KeyAction{KeyActionKind::quit, {}}));
    EXPECT_EQ(special_key(GLUT_KEY_F4, GLUT_ACTIVE_ALT | GLUT_ACTIVE_CTRL),
              (KeyAction{KeyActionKind::quit, {}}));
    EXPECT_EQ(special_key(GLUT_KEY_NUM_LOCK, GLUT_ACTIVE_CTRL),
              (KeyAction{KeyActionKind::freeze, {}}));
    // Alt with another function key is still that key.
    EXPECT_EQ(special_key(GLUT_KEY_F5, GLUT_ACTIVE_ALT), extended(63));
}

}  // namespace
}  // namespace ledges::platform
