// Bad input at the readers: quivel.cfg, OBJ and MTL text that a user edited
// by hand or downloaded. Whatever the text, the readers finish, write nothing
// out of bounds, and leave a configuration or a model that the rest of
// start-up can use. What the program as a whole does with these inputs is
// checked end to end in bad_input.py.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/fuzz/fuzz_stream.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"
#include "world/model.h"

namespace {

std::unique_ptr<FuzzStream> streamOf(const std::string& text) {
  return std::make_unique<FuzzStream>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size());
}

ConfigRead readText(const std::string& text) {
  std::unique_ptr<FuzzStream> in = streamOf(text);
  const ConfigRead read = readConfig(in->get());
  EXPECT_EQ(std::fgetc(in->get()), EOF) << "the reader stopped before the end";
  return read;
}

// Deterministic binary noise: control characters (NUL, tabs and line ends
// among them) and bytes above 127, never a letter or a digit, so that no
// piece of it is a key, a keyword or a number.
std::string garbage(std::size_t size, std::uint32_t seed) {
  std::string bytes;
  while (bytes.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    const unsigned char c = static_cast<unsigned char>(seed >> 24);
    if (c < 0x20 || c >= 0x80) {
      bytes.push_back(static_cast<char>(c));
    }
  }
  return bytes;
}

// ---- quivel.cfg -------------------------------------------------------------

struct ConfigCase {
  const char* name;
  std::string text;
  SphereConfig expected;
  std::string problem = {};  // what readConfig reports; empty when nothing
};

// The refusal of an integer that an int cannot hold.
std::string outsideInt(const std::string& keyAndValue) {
  return keyAndValue + " is outside the range of an int (-2147483648 to 2147483647)";
}

SphereConfig with(void (*change)(SphereConfig&)) {
  SphereConfig config;
  change(config);
  return config;
}

std::vector<ConfigCase> configCases() {
  const SphereConfig defaults;
  const std::string longLine(10000, 'x');
  return {
      {"Empty", "", defaults},
      {"BinaryGarbage", garbage(4096, 1), defaults},
      {"BinaryGarbageWithNulBytes", std::string("\0\0\0\x01\xff", 5) + garbage(300, 2), defaults},
      {"GarbageThenAKeyLine", garbage(3000, 3) + "\nNZ 5\n",
       with([](SphereConfig& c) { c.nz = 5; })},
      // A word longer than 127 characters is read in pieces, so a 10 000-
      // character comment word takes many rounds and ends at its line end.
      {"TenThousandCharacterWord", "#" + longLine + "\nNXY 7\n",
       with([](SphereConfig& c) { c.nxy = 7; })},
      // The rest of a line is skipped 127 characters at a time; what lies
      // beyond is read on as words, so here FD counts.
      {"RestOfLinePast127CharactersIsReadOn", "# " + std::string(126, 'y') + " FD 3\n",
       with([](SphereConfig& c) { c.forceDamp = 3.0f; })},
      // Integers past the int range never wrap (glibc's "%d" would keep the
      // low 32 bits: 4294967306 would pass as 10). The field keeps its value
      // and the first such value is reported; the rest is still read.
      {"TenThousandDigitValue", "NZ " + std::string(10000, '9') + "\nNXY 5\n",
       with([](SphereConfig& c) { c.nxy = 5; }),
       outsideInt("NZ " + std::string(24, '9') + "... (10000 digits)")},
      {"LargestInt", "NZ 2147483647\nNXY 2147483647\n",
       with([](SphereConfig& c) { c.nz = c.nxy = 2147483647; })},
      {"SmallestInt", "NZ -2147483648\nSTMM +2147483647\n", with([](SphereConfig& c) {
         c.nz = -2147483647 - 1;
         c.stretchedToMaxMode = 2147483647;
       })},
      {"IntPastTheRange", "NZ 2147483648\n", defaults, outsideInt("NZ 2147483648")},
      {"IntBelowTheRange", "NXY -2147483649\n", defaults, outsideInt("NXY -2147483649")},
      {"WouldWrapToTen", "NZ 4294967306\nNXY -4294967286\n", defaults, outsideInt("NZ 4294967306")},
      {"ElevenDigits", "NZ 99999999999\n", defaults, outsideInt("NZ 99999999999")},
      {"PastTheRangeOnALaterLine", "STMM\n\n  -99999999999 # far\nNZ 4\n",
       with([](SphereConfig& c) { c.nz = 4; }), outsideInt("STMM -99999999999")},
      {"LeadingZerosStayInRange", "NZ " + std::string(40, '0') + "7.9\n",
       with([](SphereConfig& c) { c.nz = 7; })},
      // "%d" reads no hex: 0x10 is 0, and x10 is skipped with the line.
      // "%f" reads C99 hex floats, and 1e-400 underflows to 0.
      {"HexAndTinyValues", "NZ 0x10\nKS 0x1p-2\nKD 1e-400\n", with([](SphereConfig& c) {
         c.nz = 0;
         c.ks = 0.25f;
         c.kd = 0.0f;
       })},
      {"CrlfLineEnds", "NZ 5\r\nNXY 6\r\nKS 0.2\r\n# note\r\nDRAG 0.9\r\n",
       with([](SphereConfig& c) {
         c.nz = 5;
         c.nxy = 6;
         c.ks = 0.2f;
         c.drag = 0.9f;
       })},
      // UTF-16 puts a NUL after every ASCII letter, so no word starts with
      // a whole key: the defaults stay.
      {"Utf16Text",
       std::string("\xff\xfeN\0Z\0 \0"
                   "5\0\n\0K\0S\0 \0"
                   "1\0\n\0",
                   20),
       defaults},
      {"ZeroAndNegative", "NZ 0\nNXY -3\nMLF 0\nFD 0\nSTMM -1\n", with([](SphereConfig& c) {
         c.nz = 0;
         c.nxy = -3;
         c.maxLengthFactor = 0.0f;
         c.forceDamp = 0.0f;
         c.stretchedToMaxMode = -1;
       })},
      {"ConstantsMissingKeepTheirDefaults", "NZ 4\nNXY 4\n", with([](SphereConfig& c) {
         c.nz = 4;
         c.nxy = 4;
       })},
      {"ConstantsNegative", "KS -1\nKD -2\nDRAG -0.5\nMLF -4\n", with([](SphereConfig& c) {
         c.ks = -1.0f;
         c.kd = -2.0f;
         c.drag = -0.5f;
         c.maxLengthFactor = -4.0f;
       })},
      {"ConstantsHugeBecomeInfinite", "KS 1e39\nKD 3e38\nDRAG -1e300\nSTMM 7\n",
       with([](SphereConfig& c) {
         c.ks = INFINITY;
         c.kd = 3e38f;
         c.drag = -INFINITY;
         c.stretchedToMaxMode = 7;
       })},
      {"KeyWithNoValueAtTheEnd", "NZ 3\nKS", with([](SphereConfig& c) { c.nz = 3; })},
      {"ValueThatIsNoNumber", "KS abc\nKD --1\nNZ x7\n", defaults},
  };
}

class BadConfigText : public testing::TestWithParam<ConfigCase> {};

TEST_P(BadConfigText, ReadsToTheEndAndKeepsWhatItCouldParse) {
  const ConfigCase& c = GetParam();
  const ConfigRead read = readText(c.text);
  EXPECT_EQ(read.values.ok(), c.problem.empty());
  EXPECT_EQ(read.values.reason(), c.problem);
  const SphereConfig& got = read.config;
  EXPECT_EQ(got.nz, c.expected.nz);
  EXPECT_EQ(got.nxy, c.expected.nxy);
  EXPECT_EQ(got.forceDamp, c.expected.forceDamp);
  EXPECT_EQ(got.ks, c.expected.ks);
  EXPECT_EQ(got.kd, c.expected.kd);
  EXPECT_EQ(got.maxLengthFactor, c.expected.maxLengthFactor);
  EXPECT_EQ(got.stretchedToMaxMode, c.expected.stretchedToMaxMode);
  EXPECT_EQ(got.drag, c.expected.drag);
}

INSTANTIATE_TEST_SUITE_P(Robustness, BadConfigText, testing::ValuesIn(configCases()),
                         [](const testing::TestParamInfo<ConfigCase>& info) {
                           return std::string(info.param.name);
                         });

// NaN in the configuration must not reach the log as anything but text.
TEST(BadConfigLog, NanAndInfinityAreLoggedAsText) {
  const SphereConfig config = readText("KS nan\nKD inf\nDRAG -inf\n").config;
  EXPECT_TRUE(std::isnan(config.ks));
  char buffer[512] = {};
  std::FILE* log = fmemopen(buffer, sizeof buffer - 1, "w");
  ASSERT_NE(log, nullptr);
  logConfig(log, config);
  std::fclose(log);
  EXPECT_NE(std::strstr(buffer, "KS = nan\nKD = inf\n"), nullptr) << buffer;
  EXPECT_NE(std::strstr(buffer, "DRAG = -inf\n\n"), nullptr) << buffer;
}

// ---- the lattice counts that the configuration may ask for ------------------

struct LatticeCase {
  const char* name;
  int nz;
  int nxy;
  const char* reason;  // a fragment of the refusal; nullptr when it is built
};

class LatticeCounts : public testing::TestWithParam<LatticeCase> {};

TEST_P(LatticeCounts, AreRefusedWithOneLineOrBuilt) {
  const LatticeCase& c = GetParam();
  const std::string problem = latticeProblem(c.nz, c.nxy);
  if (c.reason == nullptr) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << "not one line: " << problem;
    EXPECT_LT(problem.size(), 200u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, LatticeCounts,
    testing::Values(LatticeCase{"NzZero", 0, 10, "NZ is 0"},
                    LatticeCase{"NzNegative", -3, 10, "NZ is -3"},
                    LatticeCase{"NzOne", 1, 10, nullptr}, LatticeCase{"NxyOne", 10, 1, nullptr},
                    LatticeCase{"NxyTwo", 10, 2, nullptr},
                    LatticeCase{"NxyZero", 10, 0, "NXY is 0"},
                    LatticeCase{"NzLargestInt", 2147483647, 10, "too large"},
                    LatticeCase{"ProductOverflows32Bits", 65536, 65536, "too large"},
                    LatticeCase{"TooLargeForMemory", 100000, 100000, "too large"},
                    LatticeCase{"LargestIntBoth", 2147483647, 2147483647, "too large"},
                    LatticeCase{"SmallestIntBoth", -2147483647 - 1, -2147483647 - 1, "NZ is"}),
    [](const testing::TestParamInfo<LatticeCase>& info) { return std::string(info.param.name); });

// Nonsense constants still build a lattice that steps without fault: the
// ball may fill with NaN or fly apart, but every spring end and triangle
// corner stays inside the lists. The program-level runs show it keeps
// drawing and answering its keys.
TEST(NonsenseConstants, LatticeStepsWithoutFault) {
  struct Constants {
    float forceDamp, ks, kd, maxLengthFactor;
    int stmm;
    float drag;
  };
  const Constants cases[] = {
      {0.0f, 0.15f, 0.18f, 4.0f, 2, 0.95f},      // FD 0: the push divides by zero
      {100.0f, 0.15f, 0.18f, 0.0f, 2, 0.95f},    // MLF 0: every spring over-stretched
      {100.0f, 0.15f, 0.18f, -4.0f, -1, 0.95f},  // negative MLF and STMM
      {100.0f, 0.15f, 0.18f, 4.0f, 7, 0.95f},    // STMM with bits beyond the two used
      {100.0f, -1.0f, -1.0f, 4.0f, 2, -1.0f},    // negative constants and drag
      {100.0f, 1e30f, 1e30f, 4.0f, 3, 1e30f},    // huge: overflows to infinity
      {100.0f, NAN, INFINITY, 4.0f, 1, NAN},     // what "%f" makes of nan and inf
  };
  for (const Constants& k : cases) {
    const SphereConfig config{3, 4, k.forceDamp, k.ks, k.kd, k.maxLengthFactor, k.stmm, k.drag};
    const std::unique_ptr<SoftSphere> ball = makeSphere(config).ball;
    ASSERT_NE(ball, nullptr);
    SoftSphere& sphere = *ball;
    for (int tick = 0; tick < 200; ++tick) {
      sphere.steer(0, 0, 0, 1.4f, 0.0f, 0.0f);  // a held keypad key
      sphere.step();
    }
    for (int i = 0; i < sphere.springCount; ++i) {
      const Spring& s = sphere.spring(i);
      ASSERT_TRUE(s.massA >= sphere.masses().begin() && s.massA < sphere.masses().end());
      ASSERT_TRUE(s.massB >= sphere.masses().begin() && s.massB < sphere.masses().end());
    }
  }
}

// ---- OBJ and MTL -------------------------------------------------------------

// The promises a model keeps whatever its files held.
void expectConsistent(const Model& m) {
  ASSERT_EQ(static_cast<std::size_t>(m.vertexCount), m.vertices.size());
  ASSERT_EQ(static_cast<std::size_t>(m.normalCount), m.normals.size());
  ASSERT_EQ(static_cast<std::size_t>(m.materialCount), m.materials.size());
  for (const Material& material : m.materials) {
    ASSERT_NE(std::memchr(material.name, '\0', sizeof material.name), nullptr);
    ASSERT_EQ(static_cast<std::size_t>(material.faceCount), material.faces.size());
    for (const ModelFace& face : material.faces) {
      for (int number : face.corners) {
        ASSERT_GE(number, 1);
        ASSERT_LE(number, m.vertexCount);
        ASSERT_LE(number, m.normalCount);
      }
    }
  }
}

struct ModelCase {
  const char* name;
  std::string obj;
  std::string mtl;
  int vertexCount;
  int normalCount;
  std::vector<int> faceCounts;  // per material
};

const std::string kMesh =
    "v 1 2 3\nv 4 5 6\nv 7 8 9\nv 10 11 12\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\n";
const std::string kLibrary = "newmtl a\nKa 0.1 0.2 0.3\nnewmtl b\n";

std::string manyFaces(int count) {
  std::string text = "mtllib l\n" + kMesh + "usemtl a\n";
  for (int i = 0; i < count; ++i) {
    text += "f 1//1 2//2 3//3\n";
  }
  return text;
}

std::vector<ModelCase> modelCases() {
  const std::string longName(10000, 'n');
  return {
      {"EmptyObj", "", "", 0, 0, {}},
      {"EmptyObjAndLibrary", "mtllib l\n", "", 0, 0, {}},
      {"FaceBeforeAnyUsemtl",
       "mtllib l\n" + kMesh + "f 1//1 2//2 3//3\nusemtl b\nf 1//1 2//2 4//4\n",
       kLibrary,
       4,
       4,
       {0, 1}},
      {"FaceAfterAnUnknownUsemtl",
       "mtllib l\n" + kMesh + "usemtl zz\nf 1//1 2//2 3//3\n",
       kLibrary,
       4,
       4,
       {0, 0}},
      {"FaceNumbersOutOfRangeZeroOrNegative",
       "mtllib l\n" + kMesh +
           "usemtl a\nf 1//0 2//2 3//3\nf 1//1 2//5 3//3\nf -1//-1 2//2 3//3\n"
           "f 1//1 2//2 3//2147483647\nf 1//1 2//2 3//99999999999\nf 1//1 2//2 3//3\n",
       kLibrary,
       4,
       4,
       {1, 0}},
      // Only the b of a//b is kept; it must not pass the normals either.
      {"FaceNumberPastTheNormals",
       "mtllib l\nv 1 1 1\nv 2 2 2\nv 3 3 3\nvn 0 0 1\n"
       "usemtl a\nf 1//1 1//1 1//1\nf 3//3 3//3 3//3\n",
       kLibrary,
       3,
       1,
       {1, 0}},
      {"OtherFaceForms",
       "mtllib l\n" + kMesh +
           "usemtl a\nf 1/1/1 2/2/2 3/3/3\nf 1 2 3\nf 1/1 2/2 3/3\nf 1//1 2//2\n"
           "f 1//1 2//2 3//3 4//4\nf\nf 1//1 2//2 3//3\n",
       kLibrary,
       4,
       4,
       {1, 0}},
      // A v line with one or two numbers keeps 0 for the rest and never takes
      // the next line's numbers.
      {"VectorLinesWithOneOrTwoNumbers",
       "mtllib l\nv 5\nv 1 2\nv\nvn 1\nvn 0 1\nvn 0 0 1\nusemtl a\nf 3//3 2//2 1//1\n",
       kLibrary,
       3,
       3,
       {1, 0}},
      {"HundredThousandFaces", manyFaces(100000), kLibrary, 4, 4, {100000, 0}},
      {"TenThousandCharacterMaterialName",
       "mtllib l\n" + kMesh + "usemtl " + longName + "\nf 1//1 2//2 3//3\n",
       "newmtl " + longName + "\n",
       4,
       4,
       {1}},
      {"TenThousandCharacterLines",
       "# " + std::string(10000, 'c') + "\nmtllib l\n" + kMesh + "g " + longName +
           "\nusemtl a\nf 1//1 2//2 3//3 " + std::string(10000, ' ') + "\n",
       "# " + longName + "\n" + kLibrary,
       4,
       4,
       {1, 0}},
      // Each mtllib line appends its library's materials; usemtl finds the
      // first of a name.
      {"TwoMtllibLines",
       "mtllib one\n" + kMesh +
           "usemtl b\nf 1//1 2//2 3//3\nmtllib two\nusemtl b\nf 2//2 3//3 4//4\n",
       kLibrary,
       4,
       4,
       {0, 2, 0, 0}},
      {"BinaryGarbage", garbage(8192, 7), garbage(2048, 8), 0, 0, {}},
  };
}

class BadModelText : public testing::TestWithParam<ModelCase> {};

TEST_P(BadModelText, LeavesAConsistentModel) {
  const ModelCase& c = GetParam();
  std::unique_ptr<FuzzStream> obj = streamOf(c.obj);
  std::unique_ptr<FuzzStream> mtl = streamOf(c.mtl);
  Model model;  // no log: what a hostile file makes the reader say is not checked here
  const bool loaded = model.readObj(obj->get(), mtl->get());
  EXPECT_TRUE(loaded);
  expectConsistent(model);
  EXPECT_EQ(model.vertexCount, c.vertexCount);
  EXPECT_EQ(model.normalCount, c.normalCount);
  ASSERT_EQ(model.materials.size(), c.faceCounts.size());
  for (std::size_t i = 0; i < c.faceCounts.size(); ++i) {
    EXPECT_EQ(model.materials[i].faceCount, c.faceCounts[i]) << "material " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, BadModelText, testing::ValuesIn(modelCases()),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                           return std::string(info.param.name);
                         });

// A long material name is cut to 127 characters in both readers, so the two
// cut names still find each other.
TEST(BadModelNames, LongNamesAreCutTo127Characters) {
  const std::string longName(10000, 'n');
  std::unique_ptr<FuzzStream> mtl = streamOf("newmtl " + longName + "\n");
  Model model;
  model.readMtl(mtl->get());
  ASSERT_EQ(model.materialCount, 1);
  EXPECT_EQ(std::strlen(model.materials[0].name), 127u);
  EXPECT_EQ(model.findMaterial(std::string(127, 'n').c_str()), 0);
}

// Files named by an mtllib line that cannot be read: one line naming the
// file and the reason, and an empty model.
class LibraryFiles : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir((dir_ + "/lib.mtl").c_str(), 0700), 0); }

  // Reads the OBJ text with its library looked up by name; returns the log.
  std::string load(const std::string& library, Model& model, bool& loaded) {
    std::unique_ptr<FuzzStream> obj =
        streamOf(kMesh + "mtllib " + library + "\nusemtl a\nf 1//1 2//2 3//3\n");
    const quivel_test::MemoryLog log;
    model.log = log.file();
    loaded = model.readObj(obj->get());
    model.log = nullptr;  // the log closes here
    return log.text();
  }

 private:
  quivel_test::ScratchDir scratch_{"/tmp/quivel-robustness-XXXXXX"};

 protected:
  const std::string dir_ = scratch_.path().string();
};

TEST_F(LibraryFiles, ADirectoryIsRefusedWithOneLine) {
  Model model;
  bool loaded = true;
  const std::string path = dir_ + "/lib.mtl";
  const std::string log = load(path, model, loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(log, "Can't open " + path + ": Is a directory\n");
  expectConsistent(model);
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.materialCount, 0);
}

TEST_F(LibraryFiles, AMissingFileIsRefusedWithOneLine) {
  Model model;
  bool loaded = true;
  const std::string path = dir_ + "/missing.mtl";
  const std::string log = load(path, model, loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(log, "Can't open " + path + ": No such file or directory\n");
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.materialCount, 0);
}

// Found by hand while fuzzing the OBJ reader: every mtllib line read its
// library again and appended all of it, so 5000 lines naming one library of
// 5000 materials (170 KB of text) made 25 million materials per model, 15 GB
// and most of a minute at start-up. A library is now read once.
std::string repeatedLibrary(const std::string& name, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += "mtllib " + name + "\n";
  }
  return text;
}

std::string numberedMaterials(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "newmtl m" + std::to_string(i) + "\n";
  }
  return text;
}

TEST(RepeatedLibrary, AStreamNamedAgainAddsNothing) {
  std::unique_ptr<FuzzStream> obj =
      streamOf(repeatedLibrary("l", 1000) + kMesh + "usemtl m999\nf 1//1 2//2 3//3\nmtllib l\n");
  std::unique_ptr<FuzzStream> mtl = streamOf(numberedMaterials(1000));
  Model model;
  ASSERT_TRUE(model.readObj(obj->get(), mtl->get()));
  EXPECT_EQ(model.materialCount, 1000);
  EXPECT_EQ(model.materials[999].faceCount, 1);
}

TEST_F(LibraryFiles, AFileNamedAgainUnderAnyPathAddsNothing) {
  const std::string path = dir_ + "/real.mtl";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(numberedMaterials(3).c_str(), file);
  std::fclose(file);
  // The same file by three names, then once more by its first name.
  const std::string names[] = {path, dir_ + "/./real.mtl", dir_ + "//real.mtl", path};
  std::string text = kMesh;
  for (const std::string& name : names) {
    text += "mtllib " + name + "\n";
  }
  std::unique_ptr<FuzzStream> obj = streamOf(text + "usemtl m2\nf 1//1 2//2 3//3\n");
  Model model;
  const quivel_test::MemoryLog memory;
  model.log = memory.file();
  const bool loaded = model.readObj(obj->get());
  const std::string log = memory.text();
  model.log = nullptr;
  std::remove(path.c_str());
  ASSERT_TRUE(loaded) << log;
  EXPECT_EQ(log, "");
  EXPECT_EQ(model.materialCount, 3);
  EXPECT_EQ(model.materials[2].faceCount, 1);
}

// The usemtl lookup by name, which replaced a scan of every material per
// line, still finds the first material of a name, across libraries too.
TEST(ManyMaterials, EveryUsemtlFindsTheFirstOfItsName) {
  const int count = 2000;
  std::string obj = "mtllib one\n" + kMesh;
  for (int i = count - 1; i >= 0; --i) {
    obj += "usemtl m" + std::to_string(i) + "\nf 1//1 2//2 3//3\n";
  }
  obj += "mtllib two\nusemtl m5\nf 1//1 2//2 3//3\nusemtl m1999\nf 1//1 2//2 3//3\n";
  std::unique_ptr<FuzzStream> objStream = streamOf(obj);
  std::unique_ptr<FuzzStream> mtl = streamOf(numberedMaterials(count));
  Model model;
  ASSERT_TRUE(model.readObj(objStream->get(), mtl->get()));
  ASSERT_EQ(model.materialCount, 2 * count);  // "two" is another name: read again
  for (int i = 0; i < count; ++i) {
    const int expected = (i == 5 || i == count - 1) ? 2 : 1;
    ASSERT_EQ(model.materials[i].faceCount, expected) << "material " << i;
    ASSERT_EQ(model.materials[count + i].faceCount, 0) << "copy of material " << i;
  }
}

}  // namespace
