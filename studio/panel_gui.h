// PanelGui: Dear ImGui in the studio's window. It owns the ImGui context,
// the SDL 1.2 glue (imgui_sdl12.h) and Debian's OpenGL 2 renderer, which
// draws with fixed-function vertex arrays and one font texture.
//
// A frame of the panel is beginFrame, the panel's ImGui calls, endFrame,
// drawn over the finished scene. endFrame leaves every piece of OpenGL
// state as it found it: the renderer keeps the enables, blending, matrices,
// texture binding, viewport, scissor box, polygon mode, shade model and
// texture environment itself; the current colour and the client's vertex
// arrays, which it does not keep, are kept here.
#pragma once

#include <memory>

class ImGuiSdl12;
struct ImGuiContext;

class PanelGui {
 public:
  // Needs the window's OpenGL context and SDL's video. One at a time.
  // ImGui keeps no settings file: the panel's layout is fixed.
  PanelGui();
  ~PanelGui();
  PanelGui(const PanelGui&) = delete;
  PanelGui& operator=(const PanelGui&) = delete;

  void beginFrame();
  void endFrame();

  ImGuiSdl12& input() { return *input_; }
  // After endFrame: one of the panel's controls is held or being typed
  // into, so that the next frame may differ without any event (a text
  // field's cursor blinks).
  bool busy() const;

 private:
  ImGuiContext* context_ = nullptr;
  std::unique_ptr<ImGuiSdl12> input_;
};
