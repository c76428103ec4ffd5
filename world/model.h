// Model: a triangle mesh read from a Wavefront OBJ file and its MTL library,
// compiled into one OpenGL display list.
//
// The readers (model.cpp, library quivel_readers) need no OpenGL; the
// constructor that loads by path and compile (model_gl.cpp, quivel_world)
// do.
//
// Accepted subset. Each line is classified by the first one or two characters
// of its first word; every other line is skipped:
//   OBJ  "v?" position (also vt, vp), "vn" normal, "f" face, "u" usemtl,
//        "m" mtllib;
//   MTL  "n" newmtl, "Ka", "Kd", "Ks".
// A face has exactly three corners written a//b; text after the third corner
// that is no fourth corner (a comment, say) is discarded. Only b is kept: it
// selects both the corner's position and its normal (1-based).
//
// Rules that keep malformed files harmless:
//  - a line's arguments come from that line only; a v or vn line with missing
//    numbers keeps 0 for them, and a line never consumes the next one;
//  - words are cut to 127 characters (128-byte buffers); a line is read up to
//    1023 characters and the rest of it is dropped;
//  - face lines in another form (a/b/c, a, a/b, two or four corners) are
//    skipped in both passes and counted in skippedFaceLines, which the
//    constructor reports in one line; face lines with no current material
//    are skipped and not counted;
//  - a face whose kept numbers lie outside 1..vertexCount or 1..normalCount is
//    dropped, so faceCount ends up as the number of faces actually stored;
//  - a material named by several usemtl lines gets each later group appended;
//  - every further library appends its materials (a library named again adds nothing);
//  - a file that cannot be opened (missing, a directory, a FIFO, a device,
//    not a regular file, a NUL byte in its first 64 KiB) writes one line
//    "Can't open <name>: <reason>" and leaves the model empty; opening never
//    waits on the file (openTextFile).
#pragma once

#include <cstdio>
#include <vector>

#include "math/transform.h"
#include "math/vector3.h"
#include "world/material.h"

class Model : public Transform {
 public:
  int vertexCount = 0;
  int normalCount = 0;
  int materialCount = 0;
  unsigned int displayList = 0;     // OpenGL list name from compile; 0 before it
  std::vector<Vector3> vertices;    // element k - 1 holds the position numbered k
  std::vector<Vector3> normals;     // element k - 1 holds the normal numbered k
  std::vector<Material> materials;  // in newmtl order
  bool useMaterialAlpha = false;    // read by compile: white with each material's alpha
  int skippedFaceLines = 0;         // face lines in a form the reader does not take
  // Where the readers' lines go (a file that cannot be opened, a material
  // not in storage); null: nowhere. Not owned.
  std::FILE* log = nullptr;

  // An empty model with no list. Needs no OpenGL context: tests and fuzzers
  // fill it with readObj/readMtl.
  Model() = default;

  // Logs "<path> init..." to `log` (null: nowhere), loads the file with loadObj, compiles
  // (also when the file could not be opened: the list is then empty) and
  // logs "finished". Needs a current OpenGL context.
  Model(const char* path, std::FILE* log);

  // Opens the OBJ file, reads it with readObj and closes it; no OpenGL.
  // False when the file or its library could not be opened, or memory ran
  // out: the model is then empty.
  bool loadObj(const char* path);

  // The two-pass OBJ reader on an open, seekable stream; no OpenGL. Each
  // mtllib line reads its library in the first pass: through loadMtl by name,
  // or, when `library` is given, from that stream (rewound each time), so that
  // tests and fuzzers need no files. False when a library could not be
  // opened: the model is then emptied. Call on a model that is still empty.
  bool readObj(std::FILE* in, std::FILE* library = nullptr);

  // Opens the MTL file by name (relative to the working directory), reads it
  // with readMtl and closes it. False, after one log line, if it cannot be
  // opened.
  bool loadMtl(const char* fileName);

  // The two-pass MTL reader on an open, seekable stream; no OpenGL. Appends
  // one material per newmtl line after any already present.
  void readMtl(std::FILE* in);

  // Index of the first material whose name equals `name` byte for byte; -1
  // when none does.
  int findMaterial(const char* name) const;

  // Builds the display list: one GL_TRIANGLES block, each material's calls
  // before its faces, corners sent in stored (reversed) order. Replaces an
  // earlier list. Needs a current OpenGL context.
  void compile();

 private:
  struct ObjPass;  // what one pass over the OBJ text carries from line to line

  // One pass over the OBJ text: counting (reading each library where it is
  // named) or filling, as `pass` says. Run twice by readObj. False when a
  // library could not be opened.
  bool readObjPass(std::FILE* in, ObjPass& pass);
  void takeFace(const char* rest, ObjPass& pass);
  void takeUseMaterial(const char* name, ObjPass& pass);
  bool takeLibrary(const char* name, ObjPass& pass);
  bool faceInRange(const ModelFace& face) const;
  void clear();
};
