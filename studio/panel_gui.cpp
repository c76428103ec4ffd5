#include "studio/panel_gui.h"

#include <GL/gl.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include "studio/imgui_sdl12.h"

namespace {

// Dark, mostly opaque backings, so the text reads over the stars and the ball.
void styleThePanel() {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 3.0f;
  style.WindowPadding = ImVec2(6.0f, 6.0f);
  style.ItemSpacing = ImVec2(6.0f, 3.0f);
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0.05f, 0.05f, 0.08f, 0.78f);
  style.Colors[ImGuiCol_Border] = ImVec4(0.35f, 0.35f, 0.4f, 0.6f);
}

}  // namespace

PanelGui::PanelGui() {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the working folder
  io.LogFilename = nullptr;
  styleThePanel();
  input_ = std::make_unique<ImGuiSdl12>();
  ImGui_ImplOpenGL2_Init();
}

PanelGui::~PanelGui() {
  ImGui_ImplOpenGL2_Shutdown();
  input_.reset();
  ImGui::DestroyContext(context_);
}

void PanelGui::beginFrame() {
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  ImGui_ImplOpenGL2_NewFrame();  // the font texture, at the first frame
  glPopClientAttrib();
  input_->newFrame();
  ImGui::NewFrame();
}

void PanelGui::endFrame() {
  ImGui::Render();
  glPushAttrib(GL_CURRENT_BIT);  // the colour array leaves the current colour undefined
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT | GL_CLIENT_PIXEL_STORE_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  glPopClientAttrib();
  glPopAttrib();
}

bool PanelGui::busy() const {
  return ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput;
}
