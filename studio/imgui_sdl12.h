// ImGuiSdl12: Dear ImGui's platform side on SDL 1.2, for which Debian's
// ImGui ships no backend: the window's size, the clock, the mouse and the
// keys, for ImGui 1.86's io (KeysDown, MouseDown, AddInputCharacter).
//
// Events reach it through SDL's event filter as SDL queues them, so it sees
// mouse motion and typed characters, which the shell's loop hands on to no
// one. An event that ImGui takes is dropped from SDL's queue there: the
// shell, quivel's key table and a recording never see it. ImGui takes
//  - every mouse button and wheel event while the cursor is free (then the
//    mouse works the panel and steers nothing), and
//  - key presses while one of its text fields is active (a typed 1 must not
//    switch a view), with the release of every press it took.
// Everything else goes on to the shell as before, and ImGui sees the keys too.
//
// The cursor starts grabbed and hidden, as the scene leaves it.
//
// SDL calls: SDL_SetEventFilter, SDL_GetEventFilter, SDL_EnableUNICODE,
// SDL_GetTicks, SDL_GetVideoSurface, SDL_GetMouseState,
// SDL_GetRelativeMouseState, SDL_WM_GrabInput, SDL_ShowCursor.
#pragma once

#include <SDL.h>

class ImGuiSdl12 {
 public:
  // Needs a current ImGui context, which it serves until it is destroyed;
  // one at a time.
  ImGuiSdl12();
  ~ImGuiSdl12();
  ImGuiSdl12(const ImGuiSdl12&) = delete;
  ImGuiSdl12& operator=(const ImGuiSdl12&) = delete;

  // What the event filter does with each event: hands it to ImGui, and
  // answers true when ImGui takes it. Public so tests can feed events. With
  // the cursor free ImGui takes every button but a left press that no
  // window of its own lies under (as it saw them at its last frame), which
  // goes on to the studio with its release: a grab on the ball.
  bool processEvent(const SDL_Event& event);

  // Before ImGui::NewFrame: the display's size, the time since the last
  // frame, and the mouse and keys as the events since then left them. A
  // press and its release within one frame still count as a click: the
  // press shows in this frame, the release in the next.
  void newFrame();

  // Frees the cursor for the panel (shown, not grabbed) or takes it back
  // for steering (grabbed, hidden); motion made while free is dropped.
  void setCursorFree(bool free);
  bool cursorFree() const { return free_; }

  // Every event the filter has seen, motion and the window's own included,
  // taken by ImGui or not: what changes between two frames shows here.
  unsigned long eventsSeen() const { return eventsSeen_; }

 private:
  static constexpr int kButtons = 3;  // left, right, middle, as ImGui counts them
  static constexpr int kKeys = 512;   // ImGui 1.86's KeysDown; SDL 1.2's keys stay below

  static int filter(const SDL_Event* event);
  bool processKey(const SDL_Event& event);
  bool processButton(const SDL_Event& event);

  SDL_EventFilter previous_ = nullptr;
  bool free_ = false;
  float mouseX_ = 0.0f, mouseY_ = 0.0f;
  bool buttonDown_[kButtons] = {};
  bool buttonPressed_[kButtons] = {};  // pressed since the last frame
  // The left press went past the panel, to the studio (a grab on the
  // ball), so its release goes there too.
  bool leftPassed_ = false;
  float wheel_ = 0.0f;
  bool keyDown_[kKeys] = {};
  bool keyPressed_[kKeys] = {};  // pressed since the last frame
  bool keyTaken_[kKeys] = {};    // its press was ImGui's alone, so its release is too
  Uint32 lastTicks_ = 0;
  unsigned long eventsSeen_ = 0;
};
