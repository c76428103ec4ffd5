/*
 * Holds the help list's text as one constant table, in which the first inner braces fill KeyList's
 * quivel and the second its studio. Where a key is named by a constant such as kMapKey, its label
 * comes from keyName on the same constant, so the two change together; the other labels are
 * spelled by hand and must be kept in step with their Key. An empty key list marks an entry about
 * the mouse or a further use of a key, as the second Esc is.
 */
#include "studio/key_list.h"

#include "recording/key_names.h"
#include "studio/studio_keys.h"

const KeyList& studioKeyList() {
  // Built at the first call and kept until the program exits, so callers may hold on to the
  // reference.
  static const KeyList list = {
      {
          {{Key::Keypad8, Key::Keypad2}, "Keypad 8 2", "push up, down"},
          {{Key::Keypad4, Key::Keypad6}, "Keypad 4 6", "push left, right"},
          {{Key::Keypad5, Key::Keypad0}, "Keypad 5 0", "push forward, back"},
          {{Key::Tab}, "Tab", "hand keypad and mouse to the camera, or back"},
          {{}, "mouse", "turns what the keypad steers; right button held rolls"},
          {{Key::Digit1}, "1", "forces"},
          {{Key::Digit2}, "2", "velocities"},
          {{Key::Digit3}, "3", "springs"},
          {{Key::Digit4}, "4", "surface / box swap"},
          {{Key::Digit5}, "5", "box"},
          {{Key::F1}, "F1", "full screen"},
          {{Key::Escape}, "Esc", "quit"},
      },
      {
          {{Key::P}, "P", "pause / resume"},
          {{Key::O}, "O", "one tick while paused; held, every tick"},
          {{kPaceKeys[0], kPaceKeys[1], kPaceKeys[2], kPaceKeys[3]},
           keyName(kPaceKeys[0]) + " " + keyName(kPaceKeys[1]) + " " + keyName(kPaceKeys[2]) + " " +
               keyName(kPaceKeys[3]),
           "pace: 1, 1/2, 1/4, 1/8 of the tick rate"},
          {{Key::R}, "R", "reset the ball"},
          {{Key::H}, "H", "panel and chart on / off"},
          {{Key::F5}, "F5", "read CONFIG again"},
          {{Key::F9}, "F9", "start / stop recording the ball as it stands"},
          {{Key::F9}, "Shift+F9", "start / stop recording from a fresh ball"},
          {{Key::F12}, "F12", "write the window as a PNG"},
          {{kFreeCursorKey},
           keyName(kFreeCursorKey),
           "free the mouse for the panel / take it back"},
          {{}, "left press", "with the mouse free, on the ball: grab a mass, drag to pull it"},
          {{}, "Esc", "let go of every grab first; with none held, quit"},
          {{kKeyListKey}, keyName(kKeyListKey), "the list of every key on / off"},
          {{kCameraHomeKey}, keyName(kCameraHomeKey), "the camera back where it started"},
          {{kMapKey}, keyName(kMapKey), "map of KS and KD around the setting on / off"},
      },
  };
  return list;
}
