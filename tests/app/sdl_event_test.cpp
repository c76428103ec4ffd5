// The translation of SDL's key and button events into InputEvent, on events
// built by hand: no window, no SDL_Init.
#include "app/sdl_event.h"

#include <gtest/gtest.h>

namespace {

// Checks toInputEvent from both sides: a table of keys and buttons it must accept, and a loop over
// event types it must refuse. Each table row pairs an event from sdlKey or sdlButton with the
// InputEvent expected for it, so F13 beside Key::Other states one whole mapping. The parameterised
// test runs once per row, and no state passes from one row to the next.
SDL_Event sdlKey(SDLKey sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  // SDL_Event is a union whose members begin with type, so this sets the same byte as e.type.
  e.key.type = e.type;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  return e;
}

// SDL 1.2 reports a wheel step as a button too, which is how the WheelIsOther row can be built
// here.
SDL_Event sdlButton(Uint8 which, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.type = e.type;
  e.button.button = which;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

struct TranslateCase {
  // Also becomes the end of the gtest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  SDL_Event sdl;
  InputEvent expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// TranslateCase.
void PrintTo(const TranslateCase& c, std::ostream* os) {
  *os << c.name;
}

class ToInputEventTest : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(ToInputEventTest, KeysAndButtonsBecomeOurEvents) {
  const TranslateCase& c = GetParam();
  InputEvent out = keyEvent(Key::Z, true);  // anything the translation must overwrite
  // Stops the case on a refusal, since out would then have no translation to compare.
  ASSERT_TRUE(toInputEvent(c.sdl, &out));
  EXPECT_EQ(out.kind, c.expected.kind);
  // Only the field that belongs to the kind is compared: RightDown must turn the starting key
  // event into a button event, and so reaches the else branch.
  if (out.isKey()) {
    EXPECT_EQ(out.key, c.expected.key);
  } else {
    EXPECT_EQ(out.button, c.expected.button);
  }
}

// quivel's keys, the ends of each range, and the keys a second program adds.
INSTANTIATE_TEST_SUITE_P(
    Table, ToInputEventTest,
    ::testing::Values(
        TranslateCase{"Kp8Down", sdlKey(SDLK_KP8, true), keyEvent(Key::Keypad8, true)},
        TranslateCase{"Kp0Up", sdlKey(SDLK_KP0, false), keyEvent(Key::Keypad0, false)},
        TranslateCase{"Kp9", sdlKey(SDLK_KP9, true), keyEvent(Key::Keypad9, true)},
        TranslateCase{"Digit0", sdlKey(SDLK_0, true), keyEvent(Key::Digit0, true)},
        TranslateCase{"Digit5", sdlKey(SDLK_5, true), keyEvent(Key::Digit5, true)},
        TranslateCase{"Digit9", sdlKey(SDLK_9, false), keyEvent(Key::Digit9, false)},
        TranslateCase{"LetterA", sdlKey(SDLK_a, true), keyEvent(Key::A, true)},
        TranslateCase{"LetterP", sdlKey(SDLK_p, true), keyEvent(Key::P, true)},
        TranslateCase{"LetterZ", sdlKey(SDLK_z, true), keyEvent(Key::Z, true)},
        TranslateCase{"F1", sdlKey(SDLK_F1, true), keyEvent(Key::F1, true)},
        TranslateCase{"F9", sdlKey(SDLK_F9, true), keyEvent(Key::F9, true)},
        TranslateCase{"F12", sdlKey(SDLK_F12, false), keyEvent(Key::F12, false)},
        TranslateCase{"Tab", sdlKey(SDLK_TAB, false), keyEvent(Key::Tab, false)},
        TranslateCase{"Escape", sdlKey(SDLK_ESCAPE, true), keyEvent(Key::Escape, true)},
        TranslateCase{"F13IsOther", sdlKey(SDLK_F13, true), keyEvent(Key::Other, true)},
        TranslateCase{"KpEnterIsOther", sdlKey(SDLK_KP_ENTER, true), keyEvent(Key::Other, true)},
        TranslateCase{"CapitalLockIsOther", sdlKey(SDLK_CAPSLOCK, true),
                      keyEvent(Key::Other, true)},
        TranslateCase{"RightDown", sdlButton(SDL_BUTTON_RIGHT, true),
                      buttonEvent(MouseButton::Right, true)},
        TranslateCase{"LeftUp", sdlButton(SDL_BUTTON_LEFT, false),
                      buttonEvent(MouseButton::Left, false)},
        TranslateCase{"Middle", sdlButton(SDL_BUTTON_MIDDLE, true),
                      buttonEvent(MouseButton::Middle, true)},
        TranslateCase{"WheelIsOther", sdlButton(SDL_BUTTON_WHEELUP, true),
                      buttonEvent(MouseButton::Other, true)}),
    [](const ::testing::TestParamInfo<TranslateCase>& info) { return info.param.name; });

// The table's suite is named Table/ToInputEventTest, so this plain TEST can share the name without
// mixing two fixtures in one suite.
TEST(ToInputEventTest, OtherEventsAreNotInput) {
  InputEvent out = keyEvent(Key::Tab, true);
  for (Uint8 type : {SDL_MOUSEMOTION, SDL_ACTIVEEVENT, SDL_QUIT, SDL_VIDEORESIZE}) {
    SDL_Event e{};
    e.type = type;
    // The cast prints the type as a number; a Uint8 would be streamed as a character.
    EXPECT_FALSE(toInputEvent(e, &out)) << static_cast<int>(type);
    EXPECT_EQ(out.key, Key::Tab);  // left as it was
  }
}

}  // namespace
