// The compiled display list, executed in feedback mode, and the loading of
// files by name.
#include <GL/gl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/gl_context.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"
#include "world/model.h"

namespace {

using quivel_test::captureFeedback;
using quivel_test::FeedbackPrimitive;

class ModelGl : public quivel_test::GlContextTest {
 protected:
  // Window coordinates equal object x and y, so fed-back vertices read as
  // the model's positions. Both windings pass.
  void usePixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, quivel_test::kWindowWidth, 0, quivel_test::kWindowHeight, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
  }

  static void read(Model& model, const std::string& obj, const std::string& mtl) {
    std::FILE* objStream = fmemopen(const_cast<char*>(obj.data()), obj.size(), "r");
    std::FILE* mtlStream = fmemopen(const_cast<char*>(mtl.data()), mtl.size(), "r");
    ASSERT_TRUE(model.readObj(objStream, mtlStream));
    std::fclose(objStream);
    std::fclose(mtlStream);
  }

  std::vector<FeedbackPrimitive> run(const Model& model) {
    return captureFeedback([&] { glCallList(model.displayList); });
  }
};

// Positions 1..4 are distinct points on the screen; normal k is numbered
// with position k.
const char* const kObj =
    "mtllib lib\n"
    "v 100 100 0\nv 300 100 0\nv 300 300 0\nv 100 300 0\n"
    "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
    "usemtl b\nf 9//1 9//2 9//4\n"
    "usemtl front\nf 1//1 2//2 3//3\n"
    "usemtl b\nf 5//4 6//3 7//2\n";
const char* const kMtl =
    "newmtl front\nKa 1 0 0\nKd 0 0 0\nKs 0 0 0\n"
    "newmtl b\nKa 0 0 1\nKd 0 0 0\nKs 0 0 0\n"
    "newmtl redFront\nKa 0 1 0\n";

TEST_F(ModelGl, ListSendsEachMaterialThenItsTrianglesWithCornersReversed) {
  Model model;
  read(model, kObj, kMtl);
  model.compile();
  ASSERT_NE(glIsList(model.displayList), GL_FALSE);

  // With no light on and a white ambient, a lit vertex's colour is its
  // material's Ka: it shows which material calls came before the triangle.
  const float white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  usePixelProjection();
  const std::vector<FeedbackPrimitive> out = run(model);
  // Materials in library order, each group's faces in file order. Only the
  // number after the slashes is kept: "f 9//1 9//2 9//4" is the triangle 1, 2, 4.
  ASSERT_EQ(out.size(), 3u);
  const std::array<std::array<float, 2>, 3> expected[3] = {
      {{{300, 300}, {300, 100}, {100, 100}}},  // front: f 1 2 3 sent as 3, 2, 1
      {{{100, 300}, {300, 100}, {100, 100}}},  // b: f 1 2 4 sent as 4, 2, 1
      {{{300, 100}, {300, 300}, {100, 300}}},  // b, appended group: f 4 3 2 sent as 2, 3, 4
  };
  const float expectedColour[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
  for (int t = 0; t < 3; ++t) {
    ASSERT_EQ(out[t].token, static_cast<unsigned>(GL_POLYGON_TOKEN));
    ASSERT_EQ(out[t].vertices.size(), 3u);
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(out[t].vertices[v].x, expected[t][v][0], 1e-3) << t << "," << v;
      EXPECT_NEAR(out[t].vertices[v].y, expected[t][v][1], 1e-3) << t << "," << v;
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(out[t].vertices[v].colour[c], expectedColour[t][c], 1e-3);
      }
    }
  }
}

TEST_F(ModelGl, MaterialAlphaIsSentOnlyWhenAskedBeforeCompiling) {
  const std::string obj = std::string(kObj) + "usemtl redFront\nf 1//1 3//3 4//4\n";
  for (const bool useAlpha : {false, true}) {
    Model model;
    read(model, obj, kMtl);
    model.useMaterialAlpha = useAlpha;
    model.compile();
    usePixelProjection();
    glDisable(GL_LIGHTING);  // the current colour reaches the vertices
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    const std::vector<FeedbackPrimitive> out = run(model);
    ASSERT_EQ(out.size(), 4u);
    const float alphas[4] = {0.3f, 1.0f, 1.0f, 0.2f};  // front, b, b, redFront
    for (int t = 0; t < 4; ++t) {
      const float* colour = out[t].vertices[0].colour;
      EXPECT_NEAR(colour[0], useAlpha ? 1.0f : 0.5f, 1e-3);
      EXPECT_NEAR(colour[3], useAlpha ? alphas[t] : 0.5f, 1e-3) << t;
    }
  }
}

// Each test in an empty working directory of its own; the previous one
// comes back at the end, after a test that moved on to data/ too.
class ModelFiles : public ModelGl {
 private:
  quivel_test::ScratchDir dir_{"/tmp/quivel-model-XXXXXX"};
};

TEST_F(ModelFiles, MissingFileLeavesAnEmptyModelAndOneLogLine) {
  const quivel_test::MemoryLog log;
  Model model("explosion.obj", log.file());
  EXPECT_EQ(log.text(),
            "explosion.obj init...Can't open explosion.obj: No such file or directory\n"
            "finished\n");
  EXPECT_EQ(model.vertexCount + model.normalCount + model.materialCount, 0);
  ASSERT_NE(glIsList(model.displayList), GL_FALSE);
  usePixelProjection();
  EXPECT_TRUE(run(model).empty());
}

// A model written in other face forms, as most from elsewhere are: the line
// after the model's line says how many face lines were skipped and which
// form is read, and the faces that are in that form still reach the list.
TEST_F(ModelFiles, FaceLinesInOtherFormsAreCountedInOneMoreLine) {
  const struct {
    const char* faces;
    const char* extraLine;
  } cases[] = {
      {"f 1/1/1 2/2/2 3/3/3\nf 1 2 3 4\nf 1//1 2//2 3//3 # tip\n",
       "explosion.obj: 2 face lines skipped; the one face form read is three corners v//vn, as "
       "in \"f 1//1 2//2 3//3\"\n"},
      {"f 1/1 2/2 3/3\nf 3//3 2//2 1//1\n",
       "explosion.obj: 1 face line skipped; the one face form read is three corners v//vn, as in "
       "\"f 1//1 2//2 3//3\"\n"},
      {"f 1//1 2//2 3//3\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faces);
    std::FILE* obj = std::fopen("explosion.obj", "w");
    std::fprintf(obj, "mtllib explosion.mtl\n%susemtl front\n%s",
                 kObj + std::strlen("mtllib lib\n"), c.faces);
    std::fclose(obj);
    std::FILE* mtl = std::fopen("explosion.mtl", "w");
    std::fputs(kMtl, mtl);
    std::fclose(mtl);
    const quivel_test::MemoryLog log;
    Model model("explosion.obj", log.file());
    EXPECT_EQ(log.text(), std::string("explosion.obj init...finished\n") + c.extraLine);
    usePixelProjection();
    EXPECT_EQ(run(model).size(), 3u + 1u);  // kObj's own three and the one read here
  }
}

// The marker model shipped with the program: a clean one-line log, two
// materials, and every triangle as sent by the list facing away from the
// burst's centre (counter-clockwise seen from outside).
TEST_F(ModelFiles, MarkerModelLoadsCleanlyAndFacesOutward) {
  ASSERT_EQ(chdir(QUIVEL_DATA_DIR), 0);
  const quivel_test::MemoryLog log;
  Model model("explosion.obj", log.file());
  EXPECT_EQ(log.text(), "explosion.obj init...finished\n");
  ASSERT_GE(model.materialCount, 2);
  EXPECT_GE(model.findMaterial("front"), 0);
  int triangles = 0;
  for (const Material& material : model.materials) {
    EXPECT_GT(material.faceCount, 0) << material.name;
    for (const ModelFace& face : material.faces) {
      const Vector3 a = model.vertices[face.corners[0] - 1];
      const Vector3 b = model.vertices[face.corners[1] - 1];
      const Vector3 c = model.vertices[face.corners[2] - 1];
      const Vector3 normal = Vector3::cross(Vector3::subtract(b, a), Vector3::subtract(c, a));
      const Vector3 centroid = Vector3::add(Vector3::add(a, b), c);
      EXPECT_GT(Vector3::dot(normal, centroid), 0.0) << material.name;
      ++triangles;
    }
  }
  // Every triangle is in the list (scaled to stay inside the depth range, so
  // that none is clipped).
  usePixelProjection();
  glTranslatef(400, 300, 0);
  glScalef(20, 20, 20);
  EXPECT_EQ(static_cast<int>(run(model).size()), triangles);
}

}  // namespace
