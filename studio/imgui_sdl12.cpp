/*
 * Feeds ImGui from SDL 1.2's event filter, which sees an event before it is queued and withholds
 * it when ImGui takes it. Button, wheel and key state gathers between frames; newFrame() copies it
 * into ImGuiIO and clears the per-frame part, so it belongs before ImGui's own frame start. While
 * the cursor is not free, ImGui gets no mouse input, but keys still reach it. For keys and the
 * left button, the press decides who gets the event, and the release follows it.
 */
#include "studio/imgui_sdl12.h"

#include <imgui.h>

#include <cfloat>

namespace {

// SDL 1.2 numbers its mouse buttons from 1: left, middle, right, then the
// wheel's two directions. ImGui counts left, right, middle from 0.
int imguiButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

void mapKeys(ImGuiIO& io) {
  const struct {
    ImGuiKey imgui;
    SDLKey sdl;
  } keys[] = {{ImGuiKey_Tab, SDLK_TAB},
              {ImGuiKey_LeftArrow, SDLK_LEFT},
              {ImGuiKey_RightArrow, SDLK_RIGHT},
              {ImGuiKey_UpArrow, SDLK_UP},
              {ImGuiKey_DownArrow, SDLK_DOWN},
              {ImGuiKey_PageUp, SDLK_PAGEUP},
              {ImGuiKey_PageDown, SDLK_PAGEDOWN},
              {ImGuiKey_Home, SDLK_HOME},
              {ImGuiKey_End, SDLK_END},
              {ImGuiKey_Insert, SDLK_INSERT},
              {ImGuiKey_Delete, SDLK_DELETE},
              {ImGuiKey_Backspace, SDLK_BACKSPACE},
              {ImGuiKey_Space, SDLK_SPACE},
              {ImGuiKey_Enter, SDLK_RETURN},
              {ImGuiKey_Escape, SDLK_ESCAPE},
              {ImGuiKey_KeyPadEnter, SDLK_KP_ENTER},
              {ImGuiKey_A, SDLK_a},
              {ImGuiKey_C, SDLK_c},
              {ImGuiKey_V, SDLK_v},
              {ImGuiKey_X, SDLK_x},
              {ImGuiKey_Y, SDLK_y},
              {ImGuiKey_Z, SDLK_z}};
  // KeysDown is indexed by SDL's own key numbers, so the map tells ImGui which index to look up.
  for (const auto& k : keys) {
    io.KeyMap[k.imgui] = int(k.sdl);
  }
}

}  // namespace

ImGuiSdl12::ImGuiSdl12() {
  ImGuiIO& io = ImGui::GetIO();
  IM_ASSERT(io.BackendPlatformUserData == nullptr && "one SDL 1.2 glue per ImGui context");
  // filter() has no object of its own and finds this one through the pointer, so it is set before
  // the filter is installed.
  io.BackendPlatformUserData = this;
  io.BackendPlatformName = "quivel-studio SDL 1.2";
  mapKeys(io);
  SDL_EnableUNICODE(1);  // typed characters for ImGui's fields; the symbols stay as they are
  lastTicks_ = SDL_GetTicks();
  previous_ = SDL_GetEventFilter();
  SDL_SetEventFilter(filter);
}

ImGuiSdl12::~ImGuiSdl12() {
  SDL_SetEventFilter(previous_);
  ImGui::GetIO().BackendPlatformUserData = nullptr;
}

// SDL keeps an event for its queue when the filter answers 1.
int ImGuiSdl12::filter(const SDL_Event* event) {
  if (ImGui::GetCurrentContext() == nullptr) {
    return 1;
  }
  auto* glue = static_cast<ImGuiSdl12*>(ImGui::GetIO().BackendPlatformUserData);
  return glue != nullptr && glue->processEvent(*event) ? 0 : 1;
}

bool ImGuiSdl12::processEvent(const SDL_Event& event) {
  ++eventsSeen_;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      mouseX_ = float(event.motion.x);
      mouseY_ = float(event.motion.y);
      return false;  // the shell drops motion; steering reads SDL's own sum
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return processButton(event);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return processKey(event);
    default:
      return false;
  }
}

bool ImGuiSdl12::processButton(const SDL_Event& event) {
  if (!free_) {
    return false;
  }
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  // A left press that ImGui does not want goes to the queue, and leftPassed_ sends its release
  // there too, even if the pointer is over a panel by then.
  if (event.button.button == SDL_BUTTON_LEFT) {
    if (down) {
      leftPassed_ = !ImGui::GetIO().WantCaptureMouse;
    }
    if (leftPassed_) {
      leftPassed_ = down;
      return false;
    }
  }
  mouseX_ = float(event.button.x);
  mouseY_ = float(event.button.y);
  // SDL 1.2 reports a wheel notch as a press and a release; counting only the press makes it one
  // step.
  if (down && event.button.button == SDL_BUTTON_WHEELUP) {
    wheel_ += 1.0f;
  } else if (down && event.button.button == SDL_BUTTON_WHEELDOWN) {
    wheel_ -= 1.0f;
  }
  const int b = imguiButton(event.button.button);
  if (b >= 0) {
    buttonDown_[b] = down;
    buttonPressed_[b] = buttonPressed_[b] || down;
  }
  return true;
}

bool ImGuiSdl12::processKey(const SDL_Event& event) {
  const int sym = int(event.key.keysym.sym);
  // sym indexes the key arrays, so a number outside 1 to kKeys - 1 is passed on untouched.
  if (sym <= 0 || sym >= kKeys) {
    return false;
  }
  if (event.type == SDL_KEYUP) {
    keyDown_[sym] = false;
    const bool taken = keyTaken_[sym];
    keyTaken_[sym] = false;
    return taken;
  }
  keyDown_[sym] = true;
  keyPressed_[sym] = true;
  ImGuiIO& io = ImGui::GetIO();
  const Uint16 c = event.key.keysym.unicode;
  // Control characters and DEL are not text; Enter and Backspace reach ImGui through the key map.
  if (c >= 32 && c != 127) {
    io.AddInputCharacter(c);
  }
  // Whether a field is active, as the last frame left it.
  keyTaken_[sym] = io.WantTextInput;
  return keyTaken_[sym];
}

void ImGuiSdl12::newFrame() {
  ImGuiIO& io = ImGui::GetIO();
  if (const SDL_Surface* screen = SDL_GetVideoSurface()) {
    io.DisplaySize = ImVec2(float(screen->w), float(screen->h));
  }
  const Uint32 now = SDL_GetTicks();
  // ImGui needs a time step above zero, so two frames within one millisecond count as 1 ms; 16
  // ticks give 0.016 s.
  io.DeltaTime = now > lastTicks_ ? float(now - lastTicks_) / 1000.0f : 1.0f / 1000.0f;
  lastTicks_ = now;

  io.MousePos = free_ ? ImVec2(mouseX_, mouseY_) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int b = 0; b < kButtons; ++b) {
    // A click pressed and released between two frames has buttonDown_ false but buttonPressed_
    // true, so it shows as down for this one frame and up in the next.
    io.MouseDown[b] = free_ && (buttonDown_[b] || buttonPressed_[b]);
    buttonPressed_[b] = false;
  }
  io.MouseWheel = free_ ? wheel_ : 0.0f;
  wheel_ = 0.0f;
  for (int k = 0; k < kKeys; ++k) {
    io.KeysDown[k] = keyDown_[k] || keyPressed_[k];
    keyPressed_[k] = false;
  }
  io.KeyCtrl = io.KeysDown[SDLK_LCTRL] || io.KeysDown[SDLK_RCTRL];
  io.KeyShift = io.KeysDown[SDLK_LSHIFT] || io.KeysDown[SDLK_RSHIFT];
  io.KeyAlt = io.KeysDown[SDLK_LALT] || io.KeysDown[SDLK_RALT];
  io.KeySuper = io.KeysDown[SDLK_LSUPER] || io.KeysDown[SDLK_RSUPER];
}

void ImGuiSdl12::setCursorFree(bool free) {
  free_ = free;
  SDL_WM_GrabInput(free ? SDL_GRAB_OFF : SDL_GRAB_ON);
  SDL_ShowCursor(free ? SDL_ENABLE : SDL_DISABLE);
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  mouseX_ = float(x);
  mouseY_ = float(y);
  // Releases are not recorded while the cursor is grabbed, so a button held across the switch
  // would otherwise stay down.
  for (int b = 0; b < kButtons; ++b) {
    buttonDown_[b] = buttonPressed_[b] = false;
  }
  SDL_GetRelativeMouseState(&x, &y);  // the motion so far steers nothing
}
