// PanelFont: the panel's monospaced text, DejaVu Sans Mono found through
// fontconfig and drawn by FTGL as textured quads, which fixed-function
// OpenGL draws like any other geometry.
#pragma once

#include <map>
#include <memory>
#include <string>

class FTFont;

class PanelFont {
 public:
  PanelFont();
  ~PanelFont();
  PanelFont(const PanelFont&) = delete;
  PanelFont& operator=(const PanelFont&) = delete;

  // Finds the font file and loads it at `pixels` high. Needs a current
  // OpenGL context (the glyph textures live in it). False with a one-line
  // reason when fontconfig finds nothing or FreeType cannot load the file.
  bool load(int pixels, std::string& error);
  bool loaded() const { return font_ != nullptr; }
  const std::string& file() const { return file_; }

  float lineHeight() const;               // pixels from one baseline to the next
  float advance(const char* text) const;  // pixels the text spans

  // Draws the text with its baseline starting at (x, y) in the current
  // model-view coordinates, in the current colour. Each (text, x, y) is
  // kept as a display list, in which the renderer draws a line's glyphs at
  // once rather than one by one.
  void draw(const std::string& text, float x, float y);
  // Frees the lists that no draw has used since the last call: once a
  // frame, so that figures that change every tick do not pile up.
  void forgetUnused();

 private:
  struct Placed {
    std::string text;
    float x, y;
    bool operator<(const Placed& o) const {
      return x != o.x ? x < o.x : (y != o.y ? y < o.y : text < o.text);
    }
  };
  struct List {
    unsigned id;
    bool used;
  };

  std::unique_ptr<FTFont> font_;
  std::string file_;
  std::map<Placed, List> lists_;
};

// The file fontconfig chooses for `pattern` (e.g. "DejaVu Sans Mono"); empty
// when it finds none.
std::string findFontFile(const char* pattern);
