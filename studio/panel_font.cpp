#include "studio/panel_font.h"

#include <FTGL/ftgl.h>
#include <fontconfig/fontconfig.h>

namespace {

constexpr char kFamily[] = "DejaVu Sans Mono";

}  // namespace

std::string findFontFile(const char* pattern) {
  std::string file;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (wanted == nullptr) {
    return file;
  }
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, wanted, &result);
  FcChar8* path = nullptr;
  if (found != nullptr && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  if (found != nullptr) {
    FcPatternDestroy(found);
  }
  FcPatternDestroy(wanted);
  return file;
}

PanelFont::PanelFont() = default;
PanelFont::~PanelFont() = default;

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
  font_ = std::move(font);
  return true;
}

float PanelFont::lineHeight() const {
  return font_ ? font_->LineHeight() : 0.0f;
}

float PanelFont::advance(const char* text) const {
  return font_ ? font_->Advance(text) : 0.0f;
}

void PanelFont::draw(const char* text, float x, float y) const {
  if (font_) {
    font_->Render(text, -1, FTPoint(x, y));
  }
}
