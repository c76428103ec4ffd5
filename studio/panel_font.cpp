/*
 * Finds a font file through fontconfig, loads it with FTGL and draws text through a cache of
 * display lists. load comes first: until it succeeds, draw does nothing and the measures are 0.
 * draw marks each list it uses, and forgetUnused deletes the unmarked ones and clears the marks
 * for the next round.
 */
#include "studio/panel_font.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <fontconfig/fontconfig.h>

namespace {

constexpr char kFamily[] = "DejaVu Sans Mono";

}  // namespace

std::string findFontFile(const char* pattern) {
  std::string file;
  // A configuration of its own, freed below: fontconfig's process-wide one
  // would stay allocated, with its caches, until the process ends.
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (config == nullptr || wanted == nullptr) {
    if (wanted != nullptr) {
      FcPatternDestroy(wanted);
    }
    if (config != nullptr) {
      FcConfigDestroy(config);
    }
    return file;
  }
  // FcFontMatch needs both substitutions made on the pattern first. It then picks the closest
  // font, which may be of another family than the one asked for.
  FcConfigSubstitute(config, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, wanted, &result);
  FcChar8* path = nullptr;
  if (found != nullptr && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
    // Copied now, because path points into found, which is destroyed next.
    file = reinterpret_cast<const char*>(path);
  }
  if (found != nullptr) {
    FcPatternDestroy(found);
  }
  FcPatternDestroy(wanted);
  FcConfigDestroy(config);
  return file;
}

PanelFont::PanelFont() = default;
PanelFont::~PanelFont() {
  // The lists live in the OpenGL context, so it must still be current here.
  for (const auto& entry : lists_) {
    glDeleteLists(entry.second.id, 1);
  }
}

bool PanelFont::load(int pixels, std::string& error) {
  file_ = findFontFile(kFamily);
  if (file_.empty()) {
    error = std::string("fontconfig finds no font for ") + kFamily;
    return false;
  }
  auto font = std::make_unique<FTTextureFont>(file_.c_str());
  if (font->Error() != 0 || !font->FaceSize(unsigned(pixels))) {
    error = "FreeType cannot load " + file_;
    return false;
  }
  // Every glyph the panel can show gets its texture now, outside any display
  // list: a texture upload compiled into a list would run again at every call.
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) {
    printable.push_back(c);
  }
  // Rendering is only a way to make the textures: the masks keep it out of the colour and depth
  // buffers, and the pop restores them.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  font->Render(printable.c_str());
  glPopAttrib();
  font_ = std::move(font);
  return true;
}

float PanelFont::lineHeight() const {
  return font_ ? font_->LineHeight() : 0.0f;
}

float PanelFont::advance(const char* text) const {
  return font_ ? font_->Advance(text) : 0.0f;
}

void PanelFont::draw(const std::string& text, float x, float y) {
  if (!font_) {
    return;
  }
  // The match is exact, so text that changes or moves by a fraction of a pixel gets a new list.
  auto found = lists_.find(Placed{text, x, y});
  if (found == lists_.end()) {
    const GLuint id = glGenLists(1);
    if (id == 0) {
      font_->Render(text.c_str(), -1, FTPoint(x, y));  // no list to be had: draw it directly
      return;
    }
    glNewList(id, GL_COMPILE);
    font_->Render(text.c_str(), -1, FTPoint(x, y));
    glEndList();
    found = lists_.emplace(Placed{text, x, y}, List{id, false}).first;
  }
  found->second.used = true;
  glCallList(found->second.id);
}

void PanelFont::forgetUnused() {
  for (auto it = lists_.begin(); it != lists_.end();) {
    // A list drawn before this call only loses its mark; if no draw marks it again, the next call
    // deletes it.
    if (!it->second.used) {
      glDeleteLists(it->second.id, 1);
      it = lists_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}
