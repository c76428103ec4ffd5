// The OBJ and MTL readers fed text through memory streams: no files, no
// OpenGL.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/memory_log.h"
#include "world/model.h"

namespace {

using Faces = std::vector<std::array<int, 3>>;

// A seekable stream over a copy of the text.
class TextStream {
 public:
  // The text is copied into text_ because fmemopen reads straight from the buffer it is given; a
  // caller's temporary string may then go away while the stream is still in use.
  explicit TextStream(const std::string& text) : text_(text) {
    file_ = fmemopen(text_.empty() ? nullptr : &text_[0], text_.size(), "r");
    if (text_.empty()) {
      // For empty text the stream is laid over a single zero byte, and the fgetc below uses that
      // byte up, so the next read meets the end at once.
      file_ = fmemopen(empty_, 1, "r");
      std::fgetc(file_);  // a one-byte buffer at end: an empty stream
    }
  }
  // The close runs before text_ and empty_ are destroyed, so the stream never outlives the buffer
  // under it.
  ~TextStream() { std::fclose(file_); }
  std::FILE* get() const { return file_; }

 private:
  std::string text_;
  char empty_[1] = {0};
  std::FILE* file_ = nullptr;
};

// What readBoth hands back: the model, the result of readObj and a copy of the log text, none of
// which needs the streams or the log file to be open any more.
struct Loaded {
  Model model;
  bool ok = false;
  std::string log;
};

// Reads an OBJ text with a library text supplied as a stream, so the names after mtllib in these
// tests need no file behind them. The streams and the log live only for the length of the call,
// and everything a test looks at is copied into the result first.
Loaded readBoth(const std::string& obj, const std::string& mtl) {
  TextStream objStream(obj);
  TextStream mtlStream(mtl);
  Loaded loaded;
  const quivel_test::MemoryLog log;
  loaded.model.log = log.file();
  loaded.ok = loaded.model.readObj(objStream.get(), mtlStream.get());
  // Taken after the read, so that it holds what both passes of readObj wrote.
  loaded.log = log.text();
  loaded.model.log = nullptr;  // the log closes here
  return loaded;
}

// Gives the corner numbers just as they are stored, counted from 1 and in reversed order: the
// file's "f 1//2 2//3 3//4" comes out as {4, 3, 2}.
Faces facesOf(const Material& material) {
  Faces faces;
  for (const ModelFace& face : material.faces) {
    faces.push_back({face.corners[0], face.corners[1], face.corners[2]});
  }
  return faces;
}

// The order fixes the indices used below: a is material 0 and b is material 1. Only a is given a
// colour.
const char* const kTwoMaterials = "newmtl a\nKa 0.1 0.2 0.3\nnewmtl b\n";

// Four positions and four normals, numbered 1 to 4.
const char* const kMesh =
    "v 1 2 3\nv 4 5 6\nv 7 8 9\nv 10 11 12\n"
    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\n";

// The file visits b, a, b, so a reader that stored faces by group instead of by material would
// fail here. Only the number after the slashes counts: "f 9//1 9//2 9//3" is kept as {3, 2, 1}
// although there is no ninth position.
TEST(ModelRead, FacesGoToTheirMaterialInFileOrderWithCornersReversed) {
  const Loaded loaded = readBoth(std::string("# marker\nmtllib lib.mtl\n") + kMesh +
                                     "usemtl b\n"
                                     "f 9//1 9//2 9//3\n"
                                     "usemtl a\n"
                                     "f 1//2 2//3 3//4\n"
                                     "f 4//4 1//1 2//2\n"
                                     "usemtl b\n"  // a second group for b is appended
                                     "f 1//3 1//2 1//1\n",
                                 kTwoMaterials);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.log, "");
  const Model& m = loaded.model;
  ASSERT_EQ(m.vertexCount, 4);
  ASSERT_EQ(m.normalCount, 4);
  // Number 4 in the file is index 3 in the vectors; the fourth v line is 10 11 12.
  EXPECT_EQ(m.vertices[3].x, 10.0f);
  EXPECT_EQ(m.vertices[3].z, 12.0f);
  EXPECT_EQ(m.normals[3].z, -1.0f);
  ASSERT_EQ(m.materialCount, 2);
  EXPECT_EQ(m.materials[0].faceCount, 2);
  EXPECT_EQ(facesOf(m.materials[0]), (Faces{{4, 3, 2}, {2, 1, 4}}));
  EXPECT_EQ(m.materials[1].faceCount, 2);
  EXPECT_EQ(facesOf(m.materials[1]), (Faces{{3, 2, 1}, {1, 2, 3}}));
}

// Alpha comes from the material's name and not from the library text. Only front (0.3) and
// redFront (0.2) are translucent; a change of case or a longer name such as frontal gives 1.
TEST(ModelRead, MaterialColoursAndAlphaByExactName) {
  const struct {
    const char* name;
    float alpha;
  } cases[] = {{"front", 0.3f},    {"redFront", 0.2f}, {"Front", 1.0f},
               {"redfront", 1.0f}, {"frontal", 1.0f},  {"other", 1.0f}};
  for (const auto& c : cases) {
    Model m;
    TextStream mtl(std::string("newmtl ") + c.name +
                   "\nKa 0.1 0.2 0.3 0.5\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nNs 10\n");
    m.readMtl(mtl.get());
    ASSERT_EQ(m.materialCount, 1) << c.name;
    const Material& mat = m.materials[0];
    EXPECT_STREQ(mat.name, c.name);
    EXPECT_FLOAT_EQ(mat.alpha, c.alpha) << c.name;
    // The fourth number of Ka is not an alpha: every colour keeps alpha 1.
    EXPECT_EQ(std::vector<float>(mat.ambient, mat.ambient + 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(std::vector<float>(mat.diffuse, mat.diffuse + 4),
              (std::vector<float>{0.4f, 0.5f, 0.6f, 1.0f}));
    EXPECT_EQ(std::vector<float>(mat.specular, mat.specular + 4),
              (std::vector<float>{0.7f, 0.8f, 0.9f, 1.0f}));
    // The text has no emission line, so this is the value a new material starts with.
    EXPECT_EQ(std::vector<float>(mat.emission, mat.emission + 4),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  }
}

// Names may repeat: both x entries are stored, at 0 and 2, but a lookup by name reaches only the
// first.
TEST(ModelRead, FindMaterialReturnsTheFirstExactMatch) {
  Model m;
  EXPECT_EQ(m.findMaterial(""), -1);  // no materials at all
  TextStream mtl("Ka 1 1 1\nnewmtl x\nnewmtl y\nKa 0.5 0.5 0.5\nnewmtl x\nKa 0.25 0 0\n");
  m.readMtl(mtl.get());
  ASSERT_EQ(m.materialCount, 3);
  EXPECT_EQ(m.findMaterial("x"), 0);
  EXPECT_EQ(m.findMaterial("y"), 1);
  EXPECT_EQ(m.findMaterial("X"), -1);
  // The name is compared whole, without trimming, so a trailing space is a different name.
  EXPECT_EQ(m.findMaterial("x "), -1);
  // The Ka before any newmtl went nowhere; each later one to its own material.
  EXPECT_EQ(m.materials[0].ambient[0], 0.0f);
  EXPECT_EQ(m.materials[1].ambient[0], 0.5f);
  // A colour goes to the material opened last, not to the first of that name: 0.25 lands in the
  // second x and the first stays at 0.
  EXPECT_EQ(m.materials[2].ambient[0], 0.25f);
}

// Malformed or unusual OBJ text, each read with the two-material library.
struct MalformedCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  std::string obj;
  int vertexCount;
  int normalCount;
  // Expected corners in stored order, the reverse of the order in obj.
  Faces facesOfA;
  Faces facesOfB;
  // Compared exactly. The message about an unknown material carries no line end, so two of them
  // run together.
  std::string log;
  // Last and with a default, so that a row which expects none can leave it out.
  int skippedFaceLines = 0;  // face lines in a form not read
};

// GoogleTest finds this by argument lookup and prints the case's short name instead of the whole
// structure.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

class ModelReadMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(ModelReadMalformed, StaysWithinItsLinesAndBounds) {
  const MalformedCase& c = GetParam();
  const Loaded loaded = readBoth(c.obj, kTwoMaterials);
  // Odd lines are dropped or filled up with zeros, but they never make the read as a whole fail.
  ASSERT_TRUE(loaded.ok);
  const Model& m = loaded.model;
  EXPECT_EQ(m.vertexCount, c.vertexCount);
  EXPECT_EQ(m.normalCount, c.normalCount);
  EXPECT_EQ(static_cast<int>(m.vertices.size()), m.vertexCount);
  EXPECT_EQ(static_cast<int>(m.normals.size()), m.normalCount);
  // With no mtllib line the supplied library is not read and there are no materials. Such a row
  // must expect no faces, or the other branch fails it; a count other than 0 or 2 fails there too.
  if (m.materialCount == 2) {
    EXPECT_EQ(facesOf(m.materials[0]), c.facesOfA);
    EXPECT_EQ(facesOf(m.materials[1]), c.facesOfB);
    EXPECT_EQ(m.materials[0].faceCount, static_cast<int>(c.facesOfA.size()));
    EXPECT_EQ(m.materials[1].faceCount, static_cast<int>(c.facesOfB.size()));
  } else {
    EXPECT_EQ(m.materialCount, 0);
    EXPECT_TRUE(c.facesOfA.empty() && c.facesOfB.empty());
  }
  EXPECT_EQ(loaded.log, c.log);
  // A count kept apart from the log: the row with nine skipped lines still expects an empty log
  // from readObj.
  EXPECT_EQ(m.skippedFaceLines, c.skippedFaceLines);
}

// Gives four positions and four normals, so a position added by a row is number 5.
const std::string kHead = std::string("mtllib lib.mtl\n") + kMesh;
// Longer than the 127 characters that are kept of a name.
const std::string kLongName(200, 'n');

// A face can be lost in two ways. A line in another form is counted: of the ten face lines in
// OtherFaceFormsAreSkippedAndNotCounted nine are counted and one is read. A well-formed line with
// a number out of range is dropped uncounted. The number must fit the normals as well as the
// positions: with three positions and two normals, 3//3 drops its face, and in the vt and vp row
// 6//6 fits the six positions but not the four normals.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelReadMalformed,
    testing::Values(
        MalformedCase{"FacesBeforeAnyUsemtlAreSkipped",
                      kHead + "f 1//1 2//2 3//3\nusemtl a\nf 1//1 2//2 4//4\n",
                      4,
                      4,
                      {{4, 2, 1}},
                      {},
                      ""},
        MalformedCase{"UnknownMaterialLogsInBothPassesAndItsFacesAreSkipped",
                      kHead + "usemtl a\nf 1//1 2//2 3//3\nusemtl zz\nf 2//2 3//3 4//4\n",
                      4,
                      4,
                      {{3, 2, 1}},
                      {},
                      "Material zz not in storageMaterial zz not in storage"},
        MalformedCase{"NoLibraryMeansNoMaterials",
                      std::string(kMesh) + "usemtl a\nf 1//1 2//2 3//3\n",
                      4,
                      4,
                      {},
                      {},
                      "Material a not in storageMaterial a not in storage"},
        MalformedCase{"OutOfRangeNumbersDropTheFace",
                      kHead + "usemtl a\nf 1//0 2//2 3//3\nf 1//1 2//5 3//3\nf 1//-1 2//2 3//3\n"
                              "f 1//1 2//2 3//99999999999\nf 1//1 2//2 3//3\n",
                      4,
                      4,
                      {{3, 2, 1}},
                      {},
                      ""},
        MalformedCase{"FewerNormalsThanPositionsBoundTheNumbers",
                      "mtllib l\nv 1 1 1\nv 2 2 2\nv 3 3 3\nvn 0 0 1\nvn 0 1 0\n"
                      "usemtl b\nf 1//1 2//2 3//3\nf 2//2 1//1 2//2\n",
                      3,
                      2,
                      {},
                      {{2, 1, 2}},
                      ""},
        MalformedCase{"OtherFaceFormsAreSkippedAndNotCounted",
                      kHead + "usemtl a\nf 1/1/1 2/2/2 3/3/3\nf 1 2 3\nf 1//1 2//2\n"
                              "f 1//1 2//2 3//3 4//4\nf 1//12//23//3\nf 1//1 2//2 3//3 -4//4\n"
                              "f\nf 2//2 3//3 4//4\nf 1//1 2//2 3//3/1\nf 1//1 2//2 3//3x\n",
                      4,
                      4,
                      {{4, 3, 2}},
                      {},
                      "",
                      9},
        // The face form is the three corners; what follows them is no form.
        MalformedCase{"TextAfterTheThirdCornerIsDiscarded",
                      kHead + "usemtl a\nf 1//1 2//2 3//3 # tip\nf 2//2 3//3 4//4 x\n"
                              "f 1//1 2//2 4//4#c\nf 3//3 2//2 1//1 \t word 5\n",
                      4,
                      4,
                      {{3, 2, 1}, {4, 3, 2}, {4, 2, 1}, {1, 2, 3}},
                      {},
                      ""},
        MalformedCase{"ShortVertexLinesNeverReadTheNextLine",
                      "mtllib l\nv 5\nusemtl a\nvn\nv 1 2\nvn 0 0 1\nf 1//1 2//2 2//2\n",
                      2,
                      2,
                      {{2, 2, 1}},
                      {},
                      ""},
        MalformedCase{"TextureAndParameterLinesCountAsPositions",
                      kHead + "vt 0.5 0.5 0\nvp 1 2 3\nusemtl b\nf 6//6 5//5 1//1\n",
                      6,
                      4,
                      {},
                      {},
                      ""},
        MalformedCase{"CrLfLineEndingsAndBlankLines",
                      "mtllib l\r\n\r\n\n  v 1 2 3\r\nv 1 2 3\r\nv 1 2 3\r\nvn 1 0 0\r\n"
                      "vn 1 0 0\r\nvn 1 0 0\r\nusemtl b\r\nf 1//1 2//2 3//3\r\n",
                      3,
                      3,
                      {},
                      {{3, 2, 1}},
                      ""},
        MalformedCase{"LongWordsAreCutAndLongLinesDoNotSpill",
                      kHead + "usemtl " + kLongName + "\nf 1//1 2//2 3//3\n" + "g " +
                          std::string(5000, 'x') + " v 1 1 1\nusemtl a\nf 1//1 2//2 3//3\n",
                      4,
                      4,
                      {{3, 2, 1}},
                      {},
                      "Material " + kLongName.substr(0, 127) + " not in storage" + "Material " +
                          kLongName.substr(0, 127) + " not in storage"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// Missing numbers become 0 and a fourth is ignored. Even "v nonsense" takes a place, so the
// positions after such a line keep their numbers.
TEST(ModelRead, ShortPositionLinesKeepZeros) {
  const Loaded loaded = readBoth("v 5\nv 1 2\nv 1 2 3 4\nv nonsense\n", "");
  ASSERT_EQ(loaded.model.vertexCount, 4);
  const std::vector<Vector3>& v = loaded.model.vertices;
  EXPECT_EQ(std::vector<float>({v[0].x, v[0].y, v[0].z}), (std::vector<float>{5, 0, 0}));
  EXPECT_EQ(std::vector<float>({v[1].x, v[1].y, v[1].z}), (std::vector<float>{1, 2, 0}));
  EXPECT_EQ(std::vector<float>({v[2].x, v[2].y, v[2].z}), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(std::vector<float>({v[3].x, v[3].y, v[3].z}), (std::vector<float>{0, 0, 0}));
}

// The name is cut once when the library is read and once at usemtl. If the two cuts differed, the
// lookup would miss, the face would be lost and the log would not be empty.
TEST(ModelRead, LongMaterialNamesAreCutTheSameWayOnBothSides) {
  const Loaded loaded =
      readBoth(std::string("mtllib l\n") + kMesh + "usemtl " + kLongName + "\nf 1//1 2//2 3//3\n",
               "newmtl " + kLongName + "\n");
  ASSERT_EQ(loaded.model.materialCount, 1);
  EXPECT_EQ(std::string(loaded.model.materials[0].name), kLongName.substr(0, 127));
  EXPECT_EQ(loaded.model.materials[0].faceCount, 1);
  EXPECT_EQ(loaded.log, "");
}

// The one library stream serves both mtllib lines, so the materials are a, b, a, b. The usemtl
// after the second library still finds the b at index 1.
TEST(ModelRead, EachMtllibLineAppendsItsLibrary) {
  const Loaded loaded = readBoth(std::string("mtllib one\n") + kMesh +
                                     "usemtl b\nf 1//1 2//2 3//3\nmtllib two\n"
                                     "usemtl b\nf 2//2 3//3 4//4\n",
                                 kTwoMaterials);
  const Model& m = loaded.model;
  ASSERT_EQ(m.materialCount, 4);
  EXPECT_STREQ(m.materials[2].name, "a");
  // The first "b" keeps both groups; its copy from the second library none.
  EXPECT_EQ(facesOf(m.materials[1]), (Faces{{3, 2, 1}, {4, 3, 2}}));
  EXPECT_TRUE(m.materials[3].faces.empty());
}

// A library that cannot be read leaves the model empty after one line that
// names the file and the reason.
TEST(ModelRead, UnreadableLibraryEmptiesTheModel) {
  // The second case needs a directory that exists, and the temporary one will do.
  const char* dir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  // Each name fails for a different reason: it does not exist, it is a directory, or it is a
  // device whose zeros would never come to an end.
  const struct {
    std::string library;
    std::string reason;
  } cases[] = {{"/nonexistent-quivel-dir/lib.mtl", "No such file or directory"},
               {dir, "Is a directory"},
               {"/dev/zero", "a character device, not a regular file"}};
  for (const auto& c : cases) {
    Model m;
    // The positions stand before the mtllib line, so a reader that kept what it had already read
    // would fail the zero counts below.
    TextStream obj(std::string(kMesh) + "mtllib " + c.library + "\nusemtl a\nf 1//1 2//2 3//3\n");
    const quivel_test::MemoryLog log;
    m.log = log.file();
    // Without a second stream, readObj opens the library by the name in the text.
    EXPECT_FALSE(m.readObj(obj.get()));
    // The exact match also shows that the usemtl after the failure adds no message about a missing
    // material.
    EXPECT_EQ(log.text(), "Can't open " + c.library + ": " + c.reason + "\n");
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.normalCount, 0);
    EXPECT_EQ(m.materialCount, 0);
    EXPECT_TRUE(m.vertices.empty() && m.normals.empty() && m.materials.empty());
  }
}

// Nothing to read counts as success, unlike a library that cannot be opened.
TEST(ModelRead, EmptyInputGivesAnEmptyModel) {
  const Loaded loaded = readBoth("", "");
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.model.vertexCount + loaded.model.normalCount + loaded.model.materialCount, 0);
}

}  // namespace
