#include "world/model.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "world/text_file.h"

namespace {

// A count or an index that the reader has already found not negative (a
// count only grows from 0; an index is tested against -1 first), as the
// standard containers take it.
std::size_t place(int checked) {
  assert(checked >= 0 && "a count or a tested index");
  return std::size_t(checked);
}

constexpr int kWordSize = 128;   // keywords, material names and file names
constexpr int kLineSize = 1024;  // the part of a line that is looked at

enum class ObjLine { kPosition, kNormal, kFace, kUseMaterial, kLibrary, kOther };

ObjLine classifyObj(const char* keyword) {
  switch (keyword[0]) {
    case 'v':
      return keyword[1] == 'n' ? ObjLine::kNormal : ObjLine::kPosition;
    case 'f':
      return ObjLine::kFace;
    case 'u':
      return ObjLine::kUseMaterial;
    case 'm':
      return ObjLine::kLibrary;
    default:
      return ObjLine::kOther;
  }
}

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads one physical line, newline excluded. Keeps its first kLineSize - 1
// characters and drops the rest, so a long line never spills into the next
// one. NUL bytes become spaces so that the kept text is one C string. False
// at the end of the input when nothing was left to read.
bool readLine(std::FILE* in, char (&line)[kLineSize]) {
  int length = 0;
  bool gotAny = false;
  int c;
  while ((c = std::getc(in)) != EOF) {
    gotAny = true;
    if (c == '\n') {
      break;
    }
    if (length < kLineSize - 1) {
      line[length++] = c == '\0' ? ' ' : static_cast<char>(c);
    }
  }
  line[length] = '\0';
  return gotAny;
}

// Copies the next whitespace-delimited word at `cursor` into `word`, cut to
// 127 characters, and moves `cursor` past the whole word. An empty word means
// the line has no more words.
void nextWord(const char*& cursor, char (&word)[kWordSize]) {
  while (isSpace(*cursor)) {
    ++cursor;
  }
  int length = 0;
  while (*cursor != '\0' && !isSpace(*cursor)) {
    if (length < kWordSize - 1) {
      word[length++] = *cursor;
    }
    ++cursor;
  }
  word[length] = '\0';
}

// Up to three numbers from the line; a missing one leaves its target as it was.
void readThree(const char* text, float* out) {
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text) {
      return;
    }
    out[i] = value;
    text = end;
  }
}

Vector3 readVector(const char* text) {
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  readThree(text, xyz);
  return Vector3(xyz[0], xyz[1], xyz[2]);
}

// A face number. One past the int range is still a number of the face form,
// read as 0, so that its face is dropped for its numbers like any other
// outside 1..count, rather than reported as a form that is not read.
bool readInt(const char*& cursor, int& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(cursor, &end, 10);
  if (end == cursor) {
    return false;
  }
  const bool inRange = errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
  out = inRange ? static_cast<int>(value) : 0;
  cursor = end;
  return true;
}

// Whether the text at `cursor` begins a further corner: a number, signed or
// not, as every corner form starts.
bool startsCorner(const char* cursor) {
  if (*cursor == '-' || *cursor == '+') {
    ++cursor;
  }
  return std::isdigit(static_cast<unsigned char>(*cursor)) != 0;
}

// The one accepted face form: three corners a//b separated by white space.
// Text after the third corner (a comment, say) is discarded, but a fourth
// corner makes a polygon, a form that is not read. Stores the b numbers with
// the corners reversed. Both OBJ passes use this, so a face counted in the
// first is a face offered for storing in the second.
bool parseFace(const char* cursor, ModelFace& face) {
  for (int corner = 0; corner < 3; ++corner) {
    if (corner > 0 && !isSpace(*cursor)) {
      return false;
    }
    int position = 0;
    int normal = 0;
    if (!readInt(cursor, position) || cursor[0] != '/' || cursor[1] != '/') {
      return false;
    }
    cursor += 2;
    if (!readInt(cursor, normal)) {
      return false;
    }
    face.corners[2 - corner] = normal;  // the position number is dropped
  }
  if (*cursor != '\0' && *cursor != '#' && !isSpace(*cursor)) {
    return false;  // the third corner runs on, as in 3//3/1 or 3//3x
  }
  while (isSpace(*cursor)) {
    ++cursor;
  }
  return !startsCorner(cursor);
}

// A position or normal line. Counting: one more in `count`. Filling: its
// numbers into the element at `cursor`, within what was counted.
void takeVector(const char* rest, bool filling, std::vector<Vector3>& list, int& count,
                int& cursor) {
  if (!filling) {
    ++count;
    return;
  }
  if (cursor < count) {
    list[place(cursor)] = readVector(rest);
  }
  ++cursor;
}

// Opens a model or library file, refusing anything but a regular file of
// text, with one line naming the file and the reason.
std::FILE* openForReading(const char* path, std::FILE* log) {
  const Result<std::FILE*> file = openTextFile(path, TextContent::kNoNulBytes);
  if (!file) {
    if (log != nullptr) {
      std::fprintf(log, "Can't open %s: %s\n", path, file.reason().c_str());
    }
    return nullptr;
  }
  return file.value();
}

void logMissingMaterial(std::FILE* log, const char* name) {
  if (log != nullptr) {
    std::fprintf(log, "Material %s not in storage", name);
  }
}

}  // namespace

bool Model::loadObj(const char* path) {
  bool loaded = false;
  if (std::FILE* in = openForReading(path, log)) {
    // The lists grow with the files (a two-byte newmtl line makes a whole
    // Material), so a huge or hostile file can ask for more memory than
    // there is. Such a model is left empty, like a missing one.
    try {
      loaded = readObj(in);
    } catch (const std::bad_alloc&) {
      clear();
      if (log != nullptr) {
        std::fprintf(log, "Can't load %s: not enough memory\n", path);
      }
    }
    std::fclose(in);
  }
  return loaded;
}

// What one pass over the OBJ text carries from line to line. The counting
// pass records each usemtl line's material; the filling pass replays them,
// so that it puts the faces exactly where the counting pass counted them,
// even when a later library adds materials.
struct Model::ObjPass {
  explicit ObjPass(std::FILE* libraryStream) : library(libraryStream) {}

  std::FILE* library;                // read by every mtllib line; null: open by name
  bool filling = false;              // false: count and read libraries; true: store
  int current = -1;                  // the material of the faces that follow; -1: none
  std::vector<int> usemtlMaterials;  // one per usemtl line, in file order
  size_t usemtlIndex = 0;            // filling: the entry of the next usemtl line
  int vertexCursor = 0;              // filling: the next position to store
  int normalCursor = 0;              // filling: the next normal to store
  std::vector<int> stored;           // filling: faces stored so far, per material
  int skippedFaces = 0;              // counting: face lines in a form that is not read
  // A library is read once: a later mtllib line naming it again (by the same
  // name, or, for files, by any path to the same file) adds nothing, so that
  // a short OBJ file cannot multiply its library's materials without bound.
  std::set<std::string> librariesNamed;
  std::set<std::pair<dev_t, ino_t>> libraryFiles;
  // usemtl names are looked up here rather than by findMaterial's scan, so
  // that many materials and many usemtl lines load in linear time. Like
  // findMaterial, it keeps the first material of each name.
  std::unordered_map<std::string, int> firstOfName;
};

bool Model::readObj(std::FILE* in, std::FILE* library) {
  // First pass: count positions, normals and each material's faces, and
  // read each library where it is named, before the usemtl lines that use it.
  ObjPass pass(library);
  if (!readObjPass(in, pass)) {
    clear();
    return false;
  }

  // Storage for what was counted, all zero until the second pass fills it.
  vertices.assign(place(vertexCount), Vector3());
  normals.assign(place(normalCount), Vector3());
  for (Material& material : materials) {
    material.faces.assign(place(material.faceCount), ModelFace());
  }

  // Second pass: fill. Writes stay within what the first pass counted.
  std::rewind(in);
  pass.filling = true;
  pass.current = -1;
  pass.stored.assign(materials.size(), 0);
  readObjPass(in, pass);

  // Faces dropped for their numbers leave no gaps: faceCount is what was kept.
  for (size_t i = 0; i < materials.size(); ++i) {
    materials[i].faceCount = pass.stored[i];
    materials[i].faces.resize(place(pass.stored[i]));
  }
  skippedFaceLines = pass.skippedFaces;
  return true;
}

bool Model::readObjPass(std::FILE* in, ObjPass& pass) {
  char line[kLineSize];
  char word[kWordSize];
  while (readLine(in, line)) {
    const char* rest = line;
    nextWord(rest, word);
    if (word[0] == '\0') {
      continue;
    }
    switch (classifyObj(word)) {
      case ObjLine::kPosition:
        takeVector(rest, pass.filling, vertices, vertexCount, pass.vertexCursor);
        break;
      case ObjLine::kNormal:
        takeVector(rest, pass.filling, normals, normalCount, pass.normalCursor);
        break;
      case ObjLine::kFace:
        takeFace(rest, pass);
        break;
      case ObjLine::kUseMaterial:
        nextWord(rest, word);
        takeUseMaterial(word, pass);
        break;
      case ObjLine::kLibrary:
        nextWord(rest, word);
        if (!pass.filling && !takeLibrary(word, pass)) {
          return false;
        }
        break;
      case ObjLine::kOther:
        break;
    }
  }
  return true;
}

void Model::takeFace(const char* rest, ObjPass& pass) {
  ModelFace face;
  if (!parseFace(rest, face)) {
    pass.skippedFaces += pass.filling ? 0 : 1;
    return;
  }
  if (pass.current < 0) {
    return;  // no material to count it in or store it with
  }
  Material& material = materials[place(pass.current)];
  if (!pass.filling) {
    ++material.faceCount;
    return;
  }
  int& stored = pass.stored[place(pass.current)];
  if (faceInRange(face) && stored < material.faceCount) {
    material.faces[place(stored++)] = face;
  }
}

void Model::takeUseMaterial(const char* name, ObjPass& pass) {
  if (!pass.filling) {
    const auto found = pass.firstOfName.find(name);
    pass.current = found == pass.firstOfName.end() ? -1 : found->second;
    pass.usemtlMaterials.push_back(pass.current);
  } else {
    const bool known = pass.usemtlIndex < pass.usemtlMaterials.size();
    pass.current = known ? pass.usemtlMaterials[pass.usemtlIndex] : -1;
    ++pass.usemtlIndex;
  }
  if (pass.current < 0) {
    logMissingMaterial(log, name);
  }
}

bool Model::takeLibrary(const char* name, ObjPass& pass) {
  if (name[0] == '\0' || !pass.librariesNamed.insert(name).second) {
    return true;
  }
  const size_t firstNew = materials.size();
  if (pass.library != nullptr) {
    std::rewind(pass.library);
    readMtl(pass.library);
  } else {
    struct stat status;
    if (stat(name, &status) == 0 &&
        !pass.libraryFiles.insert({status.st_dev, status.st_ino}).second) {
      return true;
    }
    if (!loadMtl(name)) {
      return false;
    }
  }
  for (size_t i = firstNew; i < materials.size(); ++i) {
    pass.firstOfName.emplace(materials[i].name, static_cast<int>(i));
  }
  return true;
}

bool Model::loadMtl(const char* fileName) {
  std::FILE* in = openForReading(fileName, log);
  if (in == nullptr) {
    return false;
  }
  readMtl(in);
  std::fclose(in);
  return true;
}

void Model::readMtl(std::FILE* in) {
  char line[kLineSize];
  char word[kWordSize];

  // First pass: one material per newmtl line.
  int added = 0;
  while (readLine(in, line)) {
    const char* rest = line;
    nextWord(rest, word);
    if (word[0] == 'n') {
      ++added;
    }
  }
  const size_t first = materials.size();
  materials.resize(first + place(added));
  materialCount = static_cast<int>(materials.size());

  // Second pass: names and colours. Colour lines before the first newmtl
  // have no material to go to.
  std::rewind(in);
  int index = -1;  // among the materials added here
  while (readLine(in, line)) {
    const char* rest = line;
    nextWord(rest, word);
    if (word[0] == 'n') {
      if (++index >= added) {
        break;  // the stream grew between the passes
      }
      Material& material = materials[first + place(index)];
      nextWord(rest, material.name);
      material.alpha = 1.0f;
      if (std::strcmp(material.name, "front") == 0) {
        material.alpha = 0.3f;
      } else if (std::strcmp(material.name, "redFront") == 0) {
        material.alpha = 0.2f;
      }
    } else if (word[0] == 'K' && index >= 0) {
      Material& material = materials[first + place(index)];
      float* colour = word[1] == 'a'   ? material.ambient
                      : word[1] == 'd' ? material.diffuse
                      : word[1] == 's' ? material.specular
                                       : nullptr;
      if (colour != nullptr) {
        readThree(rest, colour);
        colour[3] = 1.0f;
      }
    }
  }
}

int Model::findMaterial(const char* name) const {
  for (int i = 0; i < materialCount; ++i) {
    if (std::strcmp(materials[place(i)].name, name) == 0) {
      return i;
    }
  }
  return -1;
}

bool Model::faceInRange(const ModelFace& face) const {
  for (int number : face.corners) {
    if (number < 1 || number > vertexCount || number > normalCount) {
      return false;
    }
  }
  return true;
}

void Model::clear() {
  skippedFaceLines = 0;
  vertexCount = 0;
  normalCount = 0;
  materialCount = 0;
  // Assigned empty rather than cleared, so that their memory is given back.
  vertices = std::vector<Vector3>();
  normals = std::vector<Vector3>();
  materials = std::vector<Material>();
}
