// Loading OBJ models with their MTL materials: every face form, quads, relative indices, two
// materials and a texture; and each kind of bad input, reported with its file and line.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Colour.h"
#include "DrawingFrame.h"
#include "DrawingModel.h"
#include "DrawingModelError.h"
#include "ModelTriangle.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TexturePoint.h"

namespace {

// The warnings' messages ("file:line: reason"), in order.
std::vector<std::string> warningTexts(const std::vector<DrawingModelError>& warnings) {
  std::vector<std::string> texts;
  texts.reserve(warnings.size());
  for (const DrawingModelError& warning : warnings) texts.emplace_back(warning.what());
  return texts;
}

std::array<int32_t, 3> rgbOf(const Colour& colour) {
  return {colour.red, colour.green, colour.blue};
}

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const char* const kMaterials =
    "# two materials, one textured\n"
    "newmtl red wall\n"
    "Kd 0.8 0.1 0.05\n"
    "Ks 0 0 0\n"
    "newmtl crate\n"
    "Kd 1 1 1\n"
    "map_Kd -s 1 1 1 crate.png\n";

class ModelLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir / "scene.mtl", kMaterials);
    DrawingFrame texture(4, 2);
    texture.pixelBuffer = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(texture.savePNG(dir / "crate.png"));
  }

  DrawingModel load(const std::string& obj, const DrawingModel::Options& options = {}) {
    writeFile(dir / "scene.obj", obj);
    return DrawingModel::load((dir / "scene.obj").string(), options);
  }
  // Textures are keyed by the file they resolve to.
  std::string crate() const { return (dir / "crate.png").string(); }

  TempDir dir;
};

TEST_F(ModelLoading, ReadsEveryFaceFormQuadsAndRelativeIndices) {
  const DrawingModel model = load(
      "mtllib scene.mtl\n"
      "o room\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\r\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 1\n"
      "usemtl red wall  # a comment after a statement's words\n"
      "f 1 2 3 4\n"         // a quad: two triangles
      "f 1/1 2/2 3/3\n"     // v/vt
      "f 1//1 2//1 3//1\n"  // v//vn
      "usemtl crate\n"
      "f 1/1/1 2/2/1 3/3/1  # trailing comment\n"  // v/vt/vn
      "f -4/-4 -3/-3 -1/-1\n"                      // counted back from the last
      "s off\ng group\n");
  ASSERT_EQ(model.triangles.size(), 6u);
  EXPECT_EQ(model.triangles[0].vertices[2], glm::vec3(1, 1, 0));
  EXPECT_EQ(model.triangles[1].vertices[0], glm::vec3(0, 0, 0));
  EXPECT_EQ(model.triangles[1].vertices[2], glm::vec3(0, 1, 0));
  EXPECT_EQ(model.triangles[2].texturePoints[1].x, 1.0f);
  EXPECT_EQ(model.triangles[3].texturePoints[2].x, 0.0f) << "v//vn has no texture point";
  EXPECT_EQ(model.triangles[5].vertices[2], glm::vec3(0, 1, 0));
  EXPECT_EQ(model.triangles[5].texturePoints[2].y, 1.0f);

  EXPECT_EQ(model.triangles[0].colour.name, "red wall");
  EXPECT_EQ(model.triangles[0].colour.red, 204);
  EXPECT_EQ(model.triangles[0].colour.green, 26);
  EXPECT_EQ(model.triangles[0].colour.blue, 13);
  EXPECT_EQ(model.textureOf[0], "");
  EXPECT_EQ(model.triangles[4].colour.name, "crate");
  EXPECT_EQ(model.textureOf[4], crate());
  ASSERT_EQ(model.textures.count(crate()), 1u);
  EXPECT_EQ(model.textures.at(crate()).getPixelColour(3, 1), 0xFF000008u);
  EXPECT_TRUE(model.skipped.empty());
}

// Three numbers after a position are its colour; any other extra words are not (a fourth number
// alone is a weight). Without a material a triangle takes its corners' mean colour; vertices
// without a colour are white, as are all when the file gives none.
TEST_F(ModelLoading, VertexColoursAreReadWhereAFileGivesThem) {
  const auto noFiles = [](const std::string&) -> std::optional<std::string> { return {}; };
  const DrawingModel model = DrawingModel::loadText(
      "v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 0 0 1 0.5\nv 0 0 1 0.2 0.4 0.6\nv 1 1 1 0.5\n"
      "v 2 2 2 0 1 x\nf 1 4 3\nf 2 3 4\n",
      "colours.obj", noFiles);
  EXPECT_EQ(model.vertexColours,
            (std::vector<glm::vec3>{glm::vec3(1, 0, 0), glm::vec3(1), glm::vec3(1),
                                    glm::vec3(0.2f, 0.4f, 0.6f), glm::vec3(1), glm::vec3(1)}));
  ASSERT_EQ(model.triangles.size(), 2u);
  // (1 + 0.2 + 1) / 3 × 255 = 187, (0 + 0.4 + 1) / 3 × 255 = 119, (0 + 0.6 + 1) / 3 × 255 = 136.
  EXPECT_EQ(rgbOf(model.triangles[0].colour), (std::array<int32_t, 3>{187, 119, 136}));
  EXPECT_EQ(rgbOf(model.triangles[1].colour), (std::array<int32_t, 3>{187, 204, 221}));
  EXPECT_TRUE(DrawingModel::loadText("v 0 0 0\nv 1 0 0 2\nv 0 1 0\nf 1 2 3\n", "plain.obj", noFiles)
                  .vertexColours.empty());
  // A material's colour wins over the vertices'.
  const DrawingModel withMaterial = DrawingModel::loadText(
      "mtllib m.mtl\nusemtl blue\nv 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0 1 0 0\nf 1 2 3\n",
      "material.obj", [](const std::string&) -> std::optional<std::string> {
        return std::string("newmtl blue\nKd 0 0 1\n");
      });
  ASSERT_EQ(withMaterial.triangles.size(), 1u);
  EXPECT_EQ(rgbOf(withMaterial.triangles[0].colour), (std::array<int32_t, 3>{0, 0, 255}));
}

// Lines join their vertices in order (v or v/vt, negative indices counting back) and points mark
// theirs, as position indices.
TEST_F(ModelLoading, LinesAndPointsKeepTheirVertices) {
  const DrawingModel model =
      load("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nl 1 2/1 3\nl -1 -4\np 2 4\np -3\n");
  EXPECT_EQ(model.lines, (std::vector<std::array<int32_t, 2>>{{0, 1}, {1, 2}, {3, 0}}));
  EXPECT_EQ(model.points, (std::vector<int32_t>{1, 3, 1}));
  EXPECT_TRUE(model.triangles.empty());
  EXPECT_TRUE(model.skipped.empty());
}

// In an OBJ and in its MTL: statements the loader knows and does not use are passed over in
// silence, the others listed.
TEST_F(ModelLoading, UnknownStatementsAreSkippedAndListed) {
  writeFile(dir / "known.mtl",
            "newmtl a\nKa 1 1 1\nillum 2\nmap_Ks x.png\nbump b.png\nsheen 0.5\nNi 1.5\n");
  const DrawingModel model =
      load("mtllib known.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\ncurv 0 1 2\nf 1 2 3\nbevel on\n");
  EXPECT_EQ(model.triangles.size(), 1u);
  const std::string obj = (dir / "scene.obj").string();
  const std::string mtl = (dir / "known.mtl").string();
  EXPECT_EQ(model.skipped,
            (std::vector<std::string>{mtl + ":6: sheen", obj + ":5: curv", obj + ":7: bevel"}));
}

TEST_F(ModelLoading, BadInputNamesTheFileAndTheLine) {
  const std::string obj = (dir / "scene.obj").string();
  const std::string mtl = (dir / "scene.mtl").string();
  struct Case {
    std::string objText;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"v 0 0 0\nv 1 zz 0\n", obj + ":2: 'zz' is not a number"},
      {"v 0 0 1e999\n", obj + ":1: '1e999' is not a number"},
      {"v 0 0\n", obj + ":1: 'v' needs 3 values"},
      // A geometry keyword alone on its line.
      {"v\n", obj + ":1: 'v' needs 3 values"},
      {"vt\n", obj + ":1: 'vt' needs 1 values"},
      {"f\n", obj + ":1: 'f' needs 3 values"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 9\n",
       obj + ":4: the face refers to vertex 9, but 3 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 0\n",
       obj + ":4: the face refers to vertex 0, but 3 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 -4\n",
       obj + ":4: the face refers to vertex -4, but 3 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2/1 3/1\n",
       obj + ":4: the face refers to texture point 1, but 0 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 x\n", obj + ":4: 'x' is not a vertex index"},
      // An index followed by more than a slash is no index, in every place of a corner.
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3x\n", obj + ":4: '3x' is not a vertex index"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2/1 3/1x\n",
       obj + ":5: '1x' is not a texture point index"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1-\n",
       obj + ":5: '1-' is not a normal index"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", obj + ":3: 'f' needs 3 values"},
      {"v 0 0 0\nv 1 0 0\nl 1 3\n", obj + ":3: the line refers to vertex 3, but 2 are defined"},
      {"v 0 0 0\np 0\n", obj + ":2: the point refers to vertex 0, but 1 are defined"},
      {"v 0 0 0\nl 1\n", obj + ":2: 'l' needs 2 values"},
      {"v 0 0 0\np x\n", obj + ":2: 'x' is not a vertex index"},
      {"usemtl nowhere\n", obj + ":1: the material 'nowhere' is not defined"},
      {"\n\nmtllib missing.mtl\n",
       obj + ":3: cannot read " + (dir / "missing.mtl").string() + ": No such file or directory"},
      {"mtllib broken.mtl\n", (dir / "broken.mtl").string() + ":2: 'lots' is not a number"},
      {"mtllib kd0.mtl\n", (dir / "kd0.mtl").string() + ":2: 'Kd' needs 1 values"},
      {"mtllib kd2.mtl\n", (dir / "kd2.mtl").string() + ":2: 'Kd' needs 3 values"},
      {"mtllib notexture.mtl\n", (dir / "notexture.mtl").string() +
                                     ":2: the texture cannot be read: " +
                                     (dir / "gone.png").string() + ": No such file or directory"},
  };
  writeFile(dir / "broken.mtl", "newmtl a\nKd 1 lots 1\n");
  writeFile(dir / "kd0.mtl", "newmtl a\nKd\n");
  writeFile(dir / "kd2.mtl", "newmtl a\nKd 1 0\n");
  writeFile(dir / "notexture.mtl", "newmtl a\nmap_Kd gone.png\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objText);
    try {
      DrawingModel::Options strict;
      strict.strict = true;
      load(c.objText, strict);
      ADD_FAILURE() << "loaded a bad model";
    } catch (const DrawingModelError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  try {
    DrawingModel::load((dir / "absent.obj").string());
    ADD_FAILURE() << "loaded a missing file";
  } catch (const DrawingModelError& error) {
    EXPECT_EQ(std::string(error.what()),
              (dir / "absent.obj").string() + ": No such file or directory");
  }
}

// Every form of corner gives the same corner whether the quick reader takes it (indices of at
// most nine digits that exist) or leaves it to the general one (here: positions written with ten
// digits, or a texture point or normal past its list, a warning that leaves it out).
TEST_F(ModelLoading, EveryCornerFormReadsAlikeOnEitherPath) {
  struct Case {
    std::string corners;  // the corner of vertex N, with N for the position
    int32_t texturePoint, normal;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"N", -1, -1, false},
      {"N/1", 0, -1, false},
      {"N/1/", 0, -1, false},
      {"N//1", -1, 0, false},
      {"N/1/1", 0, 0, false},
      {"000000000N", -1, -1, false},
      {"000000000N/1", 0, -1, false},
      {"000000000N/1/", 0, -1, false},
      {"000000000N//1", -1, 0, false},
      {"000000000N/1/1", 0, 0, false},
      {"N/2/", -1, -1, true},
      {"N/2/1", -1, 0, true},
      {"N/1/2", 0, -1, true},
  };
  for (const Case& c : cases) {
    std::string face = "f";
    for (const char n : {'1', '2', '3'}) {
      std::string corner = c.corners;
      corner[corner.find('N')] = n;
      face += " " + corner;
    }
    SCOPED_TRACE(face);
    const DrawingModel model = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n" + face + "\n");
    ASSERT_EQ(model.corners.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(model.corners[static_cast<size_t>(i)].position, i);
      EXPECT_EQ(model.corners[static_cast<size_t>(i)].texturePoint, c.texturePoint);
      EXPECT_EQ(model.corners[static_cast<size_t>(i)].normal, c.normal);
    }
    EXPECT_EQ(model.warnings.size(), c.warned ? 3u : 0u);
  }
}

// A vertex's, texture point's or normal's number ends where its word ends: at a blank, a newline,
// a comment or the end of the file; the numbers exporters write and every other form read alike,
// and a word that only starts like a number is named whole.
TEST_F(ModelLoading, ANumbersWordEndsWhereTheLineSaysSo) {
  const auto noFiles = [](const std::string&) -> std::optional<std::string> { return {}; };
  struct Read {
    const char* text;
    glm::vec3 value;  // the position, the normal, or the texture point's two and 0
  };
  const std::vector<Read> reads = {
      {"v 0.5 -1.25 3\n", glm::vec3(0.5f, -1.25f, 3)},
      {"v 0.5\t-1.25\v3\r\n", glm::vec3(0.5f, -1.25f, 3)},
      {"v 1 2 3# a comment\n", glm::vec3(1, 2, 3)},
      {"v 1 2 3", glm::vec3(1, 2, 3)},
      {"v 12345678 1e2 +2\n", glm::vec3(12345678, 100, 2)},
      {"vn -0.000001 .5 -.5 \n", glm::vec3(-0.000001f, 0.5f, -0.5f)},
      {"vt 0.25#\n", glm::vec3(0.25f, 0, 0)},
      {"vt 1.5 0.0000001", glm::vec3(1.5f, 0.0000001f, 0)},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.text);
    const DrawingModel model = DrawingModel::loadText(r.text, "numbers.obj", noFiles);
    EXPECT_TRUE(model.warnings.empty());
    glm::vec3 read(-7);
    if (!model.positions.empty()) read = model.positions[0];
    if (!model.normals.empty()) read = model.normals[0];
    if (!model.texturePoints.empty()) {
      read = glm::vec3(model.texturePoints[0].x, model.texturePoints[0].y, 0);
    }
    EXPECT_EQ(read, r.value);
  }
  struct Refused {
    const char* text;
    const char* message;
  };
  const std::vector<Refused> refusals = {
      {"v 1 2 3x\n", "numbers.obj:1: '3x' is not a number"},
      {"v 1.5/2 0 0\n", "numbers.obj:1: '1.5/2' is not a number"},
      {"v 1 2 -", "numbers.obj:1: '-' is not a number"},
      {"vn 0 0 1.\n\nvn 0 1..5 0\n", "numbers.obj:3: '1..5' is not a number"},
      {"vt 0.5 1,5\n", "numbers.obj:1: '1,5' is not a number"},
  };
  DrawingModel::Options strict;
  strict.strict = true;
  for (const Refused& r : refusals) {
    SCOPED_TRACE(r.text);
    try {
      DrawingModel::loadText(r.text, "numbers.obj", noFiles, strict);
      ADD_FAILURE() << "read a word that is no number";
    } catch (const DrawingModelError& error) {
      EXPECT_EQ(std::string(error.what()), r.message);
    }
  }
}

// What a material gives a triangle when the MTL leaves something out, and materials spread over
// several MTL files named on one line.
TEST_F(ModelLoading, MaterialsFromSeveralFilesAndTheirDefaults) {
  writeFile(dir / "a.mtl", "newmtl plain\nKd 0 0.5 1\n");
  writeFile(dir / "b.mtl", "newmtl textured\nmap_Kd crate.png\nnewmtl bare\n");
  const DrawingModel model = load(
      "mtllib a.mtl b.mtl\n"
      "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
      "usemtl plain\nf 1 2 3\n"
      "usemtl textured\nf 1 2 3\n"
      "usemtl bare\nf 1 2 3\n");
  ASSERT_EQ(model.triangles.size(), 3u);
  struct Expected {
    const char* name;
    int red, green, blue;
    std::string texture;
  };
  // A material with a texture and no Kd is white, so the texture shows as it is; one with
  // neither is white too (the format's default diffuse colour is 1 1 1).
  const Expected expected[] = {{"plain", 0, 128, 255, ""},
                               {"textured", 255, 255, 255, crate()},
                               {"bare", 255, 255, 255, ""}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    const Colour& colour = model.triangles[i].colour;
    EXPECT_EQ(colour.name, expected[i].name);
    EXPECT_EQ(colour.red, expected[i].red);
    EXPECT_EQ(colour.green, expected[i].green);
    EXPECT_EQ(colour.blue, expected[i].blue);
    EXPECT_EQ(model.textureOf[i], expected[i].texture);
  }
}

// A model of many more triangles than a few: every triangle, the last as the first, has its own
// corners' positions and texture points ((0, 0) where a corner has none), and its material's
// colour, name and texture, or without a material its corners' mean colour, unnamed.
TEST_F(ModelLoading, EveryTriangleOfALargeModelHasItsOwnCornersAndMaterial) {
  constexpr int kRun = 6000;  // triangles in each of three runs: no material, red wall, crate
  constexpr int kVertices = kRun + 2;
  // Vertex i's colour channels are 0 or 1, so that a mean of three is k × 85 exactly.
  const auto channels = [](int i) { return std::array<int, 3>{i % 2, i / 2 % 2, i % 3 == 0}; };
  std::string text = "mtllib scene.mtl\nvt 0.25 0.5\nvt 0.75 1\n";
  for (int i = 0; i < kVertices; ++i) {
    const std::array<int, 3> c = channels(i);
    text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " " + std::to_string(-i) +
            " " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
            "\n";
  }
  const char* const runs[] = {"", "usemtl red wall\n", "usemtl crate\n"};
  for (const char* run : runs) {
    text += run;
    for (int k = 0; k < kRun; ++k) {
      text += "f " + std::to_string(k + 1) + "/1 " + std::to_string(k + 2) + "/2 " +
              std::to_string(k + 3) + "\n";
    }
  }
  const DrawingModel model = load(text);
  ASSERT_EQ(model.triangles.size(), size_t{3 * kRun});
  ASSERT_EQ(model.textureOf.size(), size_t{3 * kRun});
  const TexturePoint corners[] = {TexturePoint(0.25f, 0.5f), TexturePoint(0.75f, 1),
                                  TexturePoint(0, 0)};
  for (size_t t = 0; t < model.triangles.size(); ++t) {
    SCOPED_TRACE("triangle " + std::to_string(t));
    const ModelTriangle& triangle = model.triangles[t];
    const int run = static_cast<int>(t) / kRun, first = static_cast<int>(t) % kRun;
    std::array<int32_t, 3> rgb{204, 26, 13};
    if (run == 2) rgb = {255, 255, 255};
    if (run == 0) {
      rgb = {0, 0, 0};
      for (int i = first; i < first + 3; ++i) {
        for (size_t c = 0; c < 3; ++c) rgb[c] += 85 * channels(i)[c];
      }
    }
    bool same = triangle.colour.name == (run == 0   ? ""
                                         : run == 1 ? "red wall"
                                                    : "crate") &&
                rgbOf(triangle.colour) == rgb &&
                model.textureOf[t] == (run == 2 ? crate() : std::string());
    for (int i = 0; i < 3; ++i) {
      const int vertex = first + i;
      same = same &&
             triangle.vertices[static_cast<size_t>(i)] == glm::vec3(static_cast<float>(vertex),
                                                                    static_cast<float>(vertex % 7),
                                                                    static_cast<float>(-vertex)) &&
             triangle.texturePoints[static_cast<size_t>(i)].x == corners[i].x &&
             triangle.texturePoints[static_cast<size_t>(i)].y == corners[i].y;
    }
    if (!same) {
      ADD_FAILURE() << triangle << triangle.colour << " " << model.textureOf[t];
      break;
    }
  }
}

// The mesh beside the triangles: the lists as the file gives them, three corners a triangle with
// -1 for what a corner lacks, a material index a triangle, the materials' values, and the groups
// with their triangle ranges.
TEST_F(ModelLoading, TheMeshKeepsIndicesNormalsMaterialsAndGroups) {
  writeFile(dir / "shiny.mtl",
            "newmtl shiny\nKd 0.5 0.25 1\nKs 0.1 0.2 0.3\nNs 96\nd 0.5\n"
            "newmtl sloppy\nKs a b c\nNs x\n"
            // One number too few, and one too many: the rest stay at their defaults, and the
            // fourth is no shininess.
            "newmtl short\nKd 0.5 0.25 1\nKs 0.5\nnewmtl long\nKs 0.1 0.2 0.3 0.4\n");
  const std::string obj =
      "mtllib scene.mtl shiny.mtl\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 1\n"
      "vn 0 0 1\nvn 0 1 0\n"
      "f 1 2 3\n"  // before any group or material
      "o first\nusemtl shiny\n"
      "f 1/1/1 2/2/2 3/1/1 4/2/2\n"  // a quad: two triangles
      "g second\nusemtl crate\n"
      "f -4//-1 -3//-2 -2//-1\n"
      "g empty\n";
  for (const bool triangles : {true, false}) {
    SCOPED_TRACE(triangles ? "with triangles" : "mesh only");
    writeFile(dir / "scene.obj", obj);
    DrawingModel::Options options;
    options.triangles = triangles;
    const DrawingModel model = DrawingModel::load((dir / "scene.obj").string(), options);
    EXPECT_EQ(model.positions.size(), 4u);
    EXPECT_EQ(model.texturePoints.size(), 2u);
    ASSERT_EQ(model.normals.size(), 2u);
    EXPECT_EQ(model.normals[1], glm::vec3(0, 1, 0));
    struct C {
      int32_t p, t, n;
    };
    const std::vector<C> expected = {{0, -1, -1}, {1, -1, -1}, {2, -1, -1},  // f 1 2 3
                                     {0, 0, 0},   {1, 1, 1},   {2, 0, 0},    // the quad's fan
                                     {0, 0, 0},   {2, 0, 0},   {3, 1, 1},    //
                                     {0, -1, 1},  {1, -1, 0},  {2, -1, 1}};  // counted back
    ASSERT_EQ(model.corners.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(model.corners[i].position, expected[i].p) << i;
      EXPECT_EQ(model.corners[i].texturePoint, expected[i].t) << i;
      EXPECT_EQ(model.corners[i].normal, expected[i].n) << i;
    }
    ASSERT_EQ(model.materials.size(), 6u);
    EXPECT_EQ(model.materials[0].name, "red wall");
    EXPECT_EQ(model.materials[1].name, "crate");
    EXPECT_EQ(model.materials[1].texture, crate());
    const DrawingModel::Material& shiny = model.materials[2];
    EXPECT_EQ(shiny.name, "shiny");
    EXPECT_EQ(shiny.diffuse, glm::vec3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(shiny.specular, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(shiny.shininess, 96.0f);
    EXPECT_EQ(shiny.opacity, 0.5f);
    // Values the loader keeps without needing them stay at their defaults when malformed.
    EXPECT_EQ(model.materials[3].specular, glm::vec3(0.0f));
    EXPECT_EQ(model.materials[3].shininess, 0.0f);
    EXPECT_EQ(model.materials[4].specular, glm::vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(model.materials[5].specular, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(model.materials[5].shininess, 0.0f);
    EXPECT_EQ(model.materialOf, (std::vector<int32_t>{-1, 2, 2, 1}));
    ASSERT_EQ(model.groups.size(), 4u);
    const std::pair<std::string, std::pair<size_t, size_t>> groups[] = {
        {"", {0, 1}}, {"first", {1, 2}}, {"second", {3, 1}}, {"empty", {4, 0}}};
    for (size_t g = 0; g < 4; ++g) {
      EXPECT_EQ(model.groups[g].name, groups[g].first);
      EXPECT_EQ(model.groups[g].firstTriangle, groups[g].second.first);
      EXPECT_EQ(model.groups[g].triangleCount, groups[g].second.second);
    }
    EXPECT_EQ(model.triangles.size(), triangles ? 4u : 0u);
    if (triangles) {
      EXPECT_EQ(model.triangles[3].vertices[2], glm::vec3(1, 1, 0));
      EXPECT_EQ(model.triangles[1].colour.red, 128);
      EXPECT_EQ(model.textureOf[3], crate());
    }
  }
}

TEST_F(ModelLoading, ADirectoryIsNotAModel) {
  try {
    DrawingModel::load(dir.path().string());
    ADD_FAILURE() << "loaded a directory";
  } catch (const DrawingModelError& error) {
    // The same reason and code as the image readers give.
    EXPECT_EQ(std::string(error.what()), dir.path().string() + ": is a directory");
    EXPECT_EQ(error.code(), DrawingError::Code::cannotRead);
  }
}

// Two threads read a large file in two parts; whatever the second part holds, the model and every
// message are those of one thread: materials, groups and skipped statements in the second part,
// negative indices and material files there (which it leaves to the serial reader), and errors
// in either part.
TEST_F(ModelLoading, TwoThreadsReadWhatOneReads) {
  // About 5 MB of vertices and faces, so that the file is split; `middle` goes into the second
  // half, `early` into the first.
  const auto bigObj = [](const std::string& early, const std::string& middle) {
    std::string text = "mtllib scene.mtl\nusemtl red wall\n" + early;
    constexpr int kColumns = 300, kRows = 200;
    for (int y = 0; y <= kRows; ++y) {
      for (int x = 0; x <= kColumns; ++x) {
        text +=
            "v " + std::to_string(x) + " " + std::to_string(y) + " 0.5\nvt 0.25 0.75\nvn 0 0 1\n";
      }
    }
    std::string faces;
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        faces += "f";
        for (const int index : {y * (kColumns + 1) + x + 1, y * (kColumns + 1) + x + 2,
                                (y + 1) * (kColumns + 1) + x + 2}) {
          const std::string i = std::to_string(index);
          faces += ' ';
          faces += i;
          faces += '/';
          faces += i;
          faces += '/';
          faces += i;
        }
        faces += '\n';
      }
      if (y == kRows * 3 / 4) faces += middle;
    }
    return text + faces;
  };
  struct Case {
    const char* what;
    std::string early, middle;
  };
  const std::vector<Case> cases = {
      {"geometry only", "", ""},
      {"materials, groups and skipped statements", "",
       "usemtl crate\no second\ncurv 1 2\ng third\nusemtl red wall\ns 1\n"},
      {"negative indices", "", "f -1/-1/-1 -2/-2/-2 -3/-3/-3\n"},
      {"a material change in the second part", "", "usemtl crate\n"},
      // Its fan from the first corner crosses the notch at (1, 1): the triangulator redoes it.
      {"a concave face in the second part", "", "f 5 303 1205 1\n"},
      {"a material file", "", "mtllib scene.mtl\nusemtl crate\n"},
      {"an error", "", "f 1 2 99999999\n"},
      {"a malformed number", "", "vt 0.5 x\n"},
      {"an undefined material", "", "usemtl nowhere\n"},
      {"errors in both parts", "v 1 2 oops\n", "f 1 2 99999999\n"},
      {"a vertex colour in the second part", "", "v 1 2 3 0.1 0.2 0.3\n"},
      {"vertex colours in both parts", "v 0 0 0 1 0 0\n", "v 1 2 3 0.1 0.2 0.3\nf -1 -2 -3\n"},
      {"lines and points in the second part", "", "l 1 2 -1\np 5 -2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "big.obj", bigObj(c.early, c.middle));
    ASSERT_GT(fs::file_size(dir / "big.obj"), size_t{4} << 20);
    std::string messages[2];
    DrawingModel models[2];
    for (unsigned threads : {1u, 2u}) {
      DrawingModel::Options options;
      options.threads = threads;
      try {
        models[threads - 1] = DrawingModel::load((dir / "big.obj").string(), options);
      } catch (const DrawingModelError& error) {
        messages[threads - 1] = error.what();
      }
    }
    EXPECT_EQ(messages[1], messages[0]);
    const DrawingModel &one = models[0], &two = models[1];
    EXPECT_EQ(two.positions, one.positions);
    EXPECT_EQ(two.normals, one.normals);
    ASSERT_EQ(two.corners.size(), one.corners.size());
    for (size_t i = 0; i < one.corners.size(); ++i) {
      if (two.corners[i].position != one.corners[i].position ||
          two.corners[i].texturePoint != one.corners[i].texturePoint ||
          two.corners[i].normal != one.corners[i].normal) {
        ADD_FAILURE() << "corner " << i << " differs";
        break;
      }
    }
    EXPECT_EQ(two.materialOf, one.materialOf);
    EXPECT_EQ(two.vertexColours, one.vertexColours);
    EXPECT_EQ(two.lines, one.lines);
    EXPECT_EQ(two.points, one.points);
    EXPECT_EQ(two.skipped, one.skipped);
    EXPECT_EQ(warningTexts(two.warnings), warningTexts(one.warnings));
    ASSERT_EQ(two.groups.size(), one.groups.size());
    for (size_t g = 0; g < one.groups.size(); ++g) {
      EXPECT_EQ(two.groups[g].name, one.groups[g].name);
      EXPECT_EQ(two.groups[g].firstTriangle, one.groups[g].firstTriangle);
      EXPECT_EQ(two.groups[g].triangleCount, one.groups[g].triangleCount);
    }
    ASSERT_EQ(two.triangles.size(), one.triangles.size());
    for (size_t t = 0; t < one.triangles.size(); ++t) {
      if (rgbOf(two.triangles[t].colour) != rgbOf(one.triangles[t].colour)) {
        ADD_FAILURE() << "triangle " << t << "'s colour differs";
        break;
      }
    }
  }
}

// Files as people download them: by default the loader assumes what the format allows and says
// so in `warnings`; with `strict` each warning is the error instead. Geometry that cannot be read
// stays an error either way.
TEST_F(ModelLoading, WhatDownloadedModelsLeaveOutIsAssumedAndListed) {
  const std::string obj = (dir / "scene.obj").string();
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "other");
  ASSERT_TRUE(DrawingFrame(2, 2).savePNG(dir / "sub" / "my crate.png"));
  DrawingFrame blue(1, 1);
  blue.pixelBuffer = {0xFF0000FF};
  ASSERT_TRUE(blue.savePNG(dir / "other" / "crate.png"));
  writeFile(dir / "lenient.mtl",
            "Kd 1 0 0\n"                    // before any newmtl
            "newmtl grey\nKd 0.5\n"         // one value: a grey
            "newmtl bright\nKd 2 -1 0.5\n"  // clamped to 0-1
            "newmtl windows\nmap_Kd .\\sub\\my crate.png\n"
            "newmtl spaced\nmap_Kd -s 1 1 1 -clamp on sub/my crate.png\n"
            "newmtl missing\nKd 0 1 0\nmap_Kd gone.png\n"
            "newmtl again\nmap_Kd crate.png\nnewmtl again\nKd 0 0 1\n"  // redefined afresh
            "newmtl\n");
  writeFile(dir / "other" / "other.mtl", "newmtl far\nmap_Kd crate.png\n");
  const std::string mtl = (dir / "lenient.mtl").string();
  const std::string text =
      "\xEF\xBB\xBF"  // a UTF-8 byte-order mark, skipped
      "mtllib lenient.mtl other/other.mtl\nmtllib missing.mtl\n" +
      tri +
      "vt x\nvn nan nan nan\nvn 0 0 1\n"
      "usemtl Default\nf 1/1/1 2/1/2 3/1/2\n"  // undefined; bad normal 1
      "usemtl grey\nf 1//3 2//3 3//3\n"        // no third normal
      "usemtl bright\nf 1 2 3\nusemtl windows\nf 1 2 3\n"
      "usemtl spaced\nf 1 2 3\nusemtl missing\nf 1 2 3\n"
      "usemtl again\nf 1 2 3\nusemtl far\nf 1 2 3\n";
  const DrawingModel model = load(text);
  EXPECT_EQ(
      warningTexts(model.warnings),
      (std::vector<std::string>{
          mtl + ":1: 'Kd' before any 'newmtl'",
          mtl + ":12: the texture cannot be read: " + (dir / "gone.png").string() +
              ": No such file or directory",
          mtl + ":17: 'newmtl' needs 1 values",
          obj + ":2: cannot read " + (dir / "missing.mtl").string() + ": No such file or directory",
          obj + ":6: 'x' is not a number", obj + ":7: 'nan' is not a number",
          obj + ":9: the material 'Default' is not defined",
          obj + ":12: the face refers to normal 3, but 2 are defined",
          obj + ":12: the face refers to normal 3, but 2 are defined",
          obj + ":12: the face refers to normal 3, but 2 are defined"}));
  ASSERT_EQ(model.triangles.size(), 8u);
  // Undefined material: white, under its own name; the malformed normal is no normal.
  EXPECT_EQ(model.triangles[0].colour.name, "Default");
  EXPECT_EQ(model.triangles[0].colour.red, 255);
  EXPECT_EQ(model.texturePoints[0].x, 0.0f);
  EXPECT_EQ(model.corners[0].normal, -1);
  EXPECT_EQ(model.corners[1].normal, 1);
  EXPECT_EQ(model.corners[3].normal, -1);
  const auto rgb = [&](size_t t) {
    const Colour& c = model.triangles[t].colour;
    return std::vector<int>{c.red, c.green, c.blue};
  };
  EXPECT_EQ(rgb(1), (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(rgb(2), (std::vector<int>{255, 0, 128}));
  const std::string spaced = (dir / "sub" / "my crate.png").string();
  EXPECT_EQ(model.textureOf[3], spaced) << "backslashes are separators";
  EXPECT_EQ(model.textureOf[4], spaced) << "the name follows the options, spaces and all";
  EXPECT_EQ(model.textureOf[5], "") << "a texture that cannot be read leaves the colour";
  EXPECT_EQ(rgb(5), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(model.textureOf[6], "") << "a redefined material starts afresh";
  EXPECT_EQ(rgb(6), (std::vector<int>{0, 0, 255}));
  // Two MTL files in different folders name crate.png: each gets its own.
  EXPECT_EQ(model.textureOf[7], (dir / "other" / "crate.png").string());
  EXPECT_EQ(model.textures.at(model.textureOf[7]).getPixelColour(0, 0), 0xFF0000FFu);

  // Strictly, the first warning is the error.
  DrawingModel::Options strict;
  strict.strict = true;
  try {
    load(text, strict);
    ADD_FAILURE() << "loaded strictly";
  } catch (const DrawingModelError& error) {
    EXPECT_EQ(std::string(error.what()), mtl + ":1: 'Kd' before any 'newmtl'");
  }

  // Either way: a coordinate that is not a number, a face naming a missing vertex, UTF-16 text,
  // and a file that is not a regular one.
  for (const bool strictly : {false, true}) {
    DrawingModel::Options options;
    options.strict = strictly;
    struct Case {
      std::string text, message;
    };
    for (const Case& c :
         {Case{"v 0 zz 0\n", obj + ":1: 'zz' is not a number"},
          Case{tri + "f 1 2 4\n", obj + ":4: the face refers to vertex 4, but 3 are defined"},
          Case{std::string("\xFF\xFEv\0 \0", 6),
               obj + ": UTF-16 text is not read; save the file as UTF-8"}}) {
      try {
        load(c.text, options);
        ADD_FAILURE() << "loaded " << c.message;
      } catch (const DrawingModelError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
    }
  }
#ifndef _WIN32
  // An endless device is refused as the image readers refuse it, past 256 MiB.
  const DrawingModel device = load("mtllib /dev/zero\n" + tri + "f 1 2 3\n");
  EXPECT_EQ(warningTexts(device.warnings),
            (std::vector<std::string>{obj + ":1: cannot read /dev/zero: not a regular file, and "
                                            "longer than 256 MiB"}));
  EXPECT_EQ(device.warnings.at(0).code(), DrawingError::Code::tooLarge);
  // A model and its materials through pipes, as the image readers read them: whole.
  const std::string objPipe = dir / "piped.obj", mtlPipe = dir / "piped.mtl";
  ASSERT_EQ(mkfifo(objPipe.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(mtlPipe.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream(objPipe) << "mtllib piped.mtl\n" << tri << "usemtl red\nf 1 2 3\n";
    std::ofstream(mtlPipe) << "newmtl red\nKd 1 0 0\n";
  });
  const DrawingModel piped = DrawingModel::load(objPipe);
  writer.join();
  EXPECT_TRUE(piped.warnings.empty()) << warningTexts(piped.warnings).at(0);
  ASSERT_EQ(piped.triangles.size(), 1u);
  EXPECT_EQ(piped.triangles[0].colour.red, 255);
  EXPECT_EQ(piped.triangles[0].colour.green, 0);
#endif
#ifdef __linux__
  // A file is mapped while it is read and let go after: no mapping of it stays in the process.
  ASSERT_EQ(load(tri + "f 1 2 3\n").triangles.size(), 1u);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    EXPECT_EQ(line.find(obj), std::string::npos) << line;
  }
#endif
}

// A concave face is split by ear clipping: the triangles cover the face exactly (their areas add
// up to the face's, and none lies in its notch); a convex one keeps the fan from its first corner.
TEST_F(ModelLoading, ConcaveFacesAreSplitByEarClipping) {
  // An L whose notch is the square from (1, 1) to (2, 2), listed from (1, 2): a fan from there
  // would fold one triangle back over the notch.
  const DrawingModel model = load(
      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
      "v 5 0 0\nv 6 0 0\nv 6 1 0\nv 5 1 0\n"
      "f 5 6 1 2 3 4\nf 7 8 9 10\n");
  ASSERT_EQ(model.triangles.size(), 6u);
  float area = 0;
  for (size_t t = 0; t < 4; ++t) {
    const auto& v = model.triangles[t].vertices;
    const float signedArea =
        ((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x)) / 2;
    EXPECT_GT(signedArea, 0.0f) << "triangle " << t << " keeps the face's winding";
    area += std::fabs(signedArea);
    const glm::vec3 centre = (v[0] + v[1] + v[2]) / 3.0f;
    EXPECT_FALSE(centre.x > 1 && centre.y > 1) << "triangle " << t << " lies in the notch";
  }
  EXPECT_FLOAT_EQ(area, 3.0f);
  // The convex quad: the fan (7, 8, 9), (7, 9, 10).
  EXPECT_EQ(model.corners[12].position, 6);
  EXPECT_EQ(model.corners[14].position, 8);
  EXPECT_EQ(model.corners[15].position, 6);
  EXPECT_EQ(model.corners[17].position, 9);
  // A concave quad (a dart) whose reflex corner is the second: the fan from the first would
  // put a triangle outside it. Its area is 2, listed either way round.
  for (const std::string face : {"f 1 2 3 4\n", "f 4 3 2 1\n"}) {
    SCOPED_TRACE(face);
    const DrawingModel dart = load("v 0 0 0\nv 1 1 0\nv 2 0 0\nv 1 3 0\n" + face);
    ASSERT_EQ(dart.triangles.size(), 2u);
    float dartArea = 0;
    for (const ModelTriangle& t : dart.triangles) {
      const auto& v = t.vertices;
      dartArea +=
          std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x)) /
          2;
    }
    EXPECT_FLOAT_EQ(dartArea, 2.0f);
  }
  // The L again, from a corner in the middle of its bottom edge: a straight corner is no ear, so
  // no triangle of the split is flat.
  const DrawingModel straight =
      load("v 1 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nv 0 0 0\nf 1 2 3 4 5 6 7\n");
  ASSERT_EQ(straight.triangles.size(), 5u);
  float straightArea = 0;
  for (const ModelTriangle& t : straight.triangles) {
    const auto& v = t.vertices;
    const float signedArea =
        ((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x)) / 2;
    EXPECT_GT(signedArea, 0.0f);
    straightArea += signedArea;
  }
  EXPECT_FLOAT_EQ(straightArea, 3.0f);
}

// Each face's corners as position indices from 0, in file order, read here from the text (for
// checking what the loader's triangles cover, face by face). Empty when a face's indices are
// not plain numbers.
std::optional<std::vector<std::vector<size_t>>> objFaces(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<size_t>> faces;
  std::string line, joined;
  long long positions = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '\\') {  // continued on the next line
      joined += line.substr(0, line.size() - 1) + " ";
      continue;
    }
    joined += line;
    std::istringstream words(joined.substr(0, joined.find('#')));
    joined.clear();
    std::string kind, corner;
    words >> kind;
    if (kind == "v") ++positions;
    if (kind != "f") continue;
    std::vector<size_t> face;
    while (words >> corner) {
      long long index = 0;
      try {
        index = std::stoll(corner.substr(0, corner.find('/')));
      } catch (const std::exception&) {
        return std::nullopt;
      }
      face.push_back(static_cast<size_t>(index < 0 ? positions + index : index - 1));
    }
    faces.push_back(face);
  }
  return faces;
}

// Twice the area of a polygon in the plane it mostly lies in (dropping the axis of its Newell
// normal's largest component), by the shoelace formula: signed, by the way it turns there.
double planeArea(const std::vector<glm::vec3>& points, int drop) {
  double sum = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const glm::vec3& a = points[i];
    const glm::vec3& b = points[(i + 1) % points.size()];
    sum += double{a[(drop + 1) % 3]} * b[(drop + 2) % 3] -
           double{b[(drop + 1) % 3]} * a[(drop + 2) % 3];
  }
  return sum;
}

int dropAxis(const std::vector<glm::vec3>& points) {
  glm::dvec3 normal(0.0);
  for (size_t i = 0; i < points.size(); ++i) {
    const glm::dvec3 a = points[i], b = points[(i + 1) % points.size()];
    normal +=
        glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  const glm::dvec3 size(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
  return size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
}

// The triangles of each face cover exactly the face's own area in its plane: their areas add up
// to the face's (so none overlaps another or reaches outside, and a keyhole's hole stays open).
// Returns the faces that differ, as "face N: face area A, triangles T".
std::vector<std::string> uncoveredFaces(const DrawingModel& model,
                                        const std::vector<std::vector<size_t>>& faces) {
  std::vector<std::string> wrong;
  size_t triangle = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    const std::vector<size_t>& face = faces[f];
    if (face.size() < 3) continue;
    std::vector<glm::vec3> points;
    points.reserve(face.size());
    for (size_t index : face) points.push_back(model.positions.at(index));
    const int drop = dropAxis(points);
    const double faceArea = std::fabs(planeArea(points, drop));
    double covered = 0;
    for (size_t t = 0; t + 2 < face.size(); ++t, ++triangle) {
      if (triangle >= model.triangles.size()) return {"fewer triangles than the faces need"};
      std::vector<glm::vec3> corners;
      for (size_t k = 0; k < 3; ++k) {
        const size_t position = static_cast<size_t>(model.corners[3 * triangle + k].position);
        if (std::find(face.begin(), face.end(), position) == face.end()) {
          return {"triangle " + std::to_string(triangle) + " is not of face " + std::to_string(f)};
        }
        corners.push_back(model.positions[position]);
      }
      covered += std::fabs(planeArea(corners, drop));
    }
    if (std::fabs(covered - faceArea) > 1e-4 * (covered + faceArea) + 1e-12) {
      wrong.push_back("face " + std::to_string(f) + ": face area " + std::to_string(faceArea / 2) +
                      ", triangles " + std::to_string(covered / 2));
    }
  }
  return wrong;
}

// A face that reaches its hole over a bridge (a keyhole: the outer square, across to the hole,
// around the hole the other way, back) covers the ring and leaves the hole open, listed turning
// either way and starting anywhere.
TEST_F(ModelLoading, KeyholeFacesLeaveTheirHoleOpen) {
  const std::string positions =
      "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 1 1 0\nv 1 3 0\nv 3 3 0\nv 3 1 0\n";
  // Outer counter-clockwise 1 2 3 4, bridge 1 to 5, hole clockwise 5 6 7 8, back to 5 and 1.
  const std::vector<std::string> keyholes = {
      "f 1 2 3 4 1 5 6 7 8 5\n",  // counter-clockwise
      "f 5 8 7 6 5 1 4 3 2 1\n",  // the same ring turning the other way
      "f 3 4 1 5 6 7 8 5 1 2\n",  // starting elsewhere
  };
  for (const std::string& face : keyholes) {
    SCOPED_TRACE(face);
    const DrawingModel model = load(positions + face);
    ASSERT_EQ(model.triangles.size(), 8u);
    float area = 0;
    for (const ModelTriangle& triangle : model.triangles) {
      const auto& v = triangle.vertices;
      area +=
          std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x)) /
          2;
      const glm::vec3 centre = (v[0] + v[1] + v[2]) / 3.0f;
      EXPECT_FALSE(centre.x > 1 && centre.x < 3 && centre.y > 1 && centre.y < 3) << "in the hole";
    }
    EXPECT_FLOAT_EQ(area, 12.0f);  // 16 less the hole's 4
    fs::path file = dir / "scene.obj";
    const auto faces = objFaces(file);
    ASSERT_TRUE(faces.has_value());
    EXPECT_EQ(uncoveredFaces(model, *faces), std::vector<std::string>());
  }
}

// The OBJ files of Debian's assimp-testmodels, written by many exporters: each loads (warnings
// allowed) with the triangles and positions tinyobjloader reads, except where the table says why
// the two rightly differ.
TEST(AssimpModels, LoadLikeTinyobjloader) {
  const std::string folder = "/usr/share/assimp/models/OBJ/";
  ASSERT_TRUE(fs::exists(folder)) << "install assimp-testmodels";
  const std::map<std::string, std::string> differ = {
      {"box_UTF16BE.obj", "UTF-16 text is refused; tinyobjloader reads no triangle from it"},
      {"box_longline.obj", "tinyobjloader cuts the 1,874-byte face line short"},
      {"concave_polygon.obj", "tinyobjloader drops triangles of the 66-corner face"},
      {"space_in_material_name.obj", "the same 66-corner face"},
      {"number_formats.obj", "'3.1+e2' is not a number (tinyobjloader reads 3.1)"},
  };
  size_t files = 0, coloured = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".obj") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(entry.path().string(), config));
    size_t theirs = 0;
    for (const auto& shape : reader.GetShapes()) theirs += shape.mesh.num_face_vertices.size();
    const auto reason = differ.find(name);
    DrawingModel model;
    try {
      model = DrawingModel::load(entry.path().string());
    } catch (const DrawingModelError& error) {
      EXPECT_NE(reason, differ.end()) << error.what();
      continue;
    }
    if (reason != differ.end()) {
      EXPECT_NE(model.triangles.size(), theirs) << "agrees now: " << reason->second;
      continue;
    }
    EXPECT_EQ(model.triangles.size(), theirs);
    const std::vector<float>& positions = reader.GetAttrib().vertices;
    ASSERT_EQ(model.positions.size() * 3, positions.size());
    for (size_t i = 0; i < model.positions.size(); ++i) {
      EXPECT_EQ(model.positions[i],
                glm::vec3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]))
          << i;
    }
    // Vertex colours as tinyobjloader reads them (it gives white to every vertex of a file
    // without them; the model then has none).
    const std::vector<float>& colours = reader.GetAttrib().colors;
    ASSERT_EQ(colours.size(), positions.size());
    for (size_t i = 0; i < model.positions.size(); ++i) {
      const glm::vec3 theirsColour(colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);
      EXPECT_EQ(model.vertexColours.empty() ? glm::vec3(1) : model.vertexColours[i], theirsColour)
          << i;
    }
    coloured += !model.vertexColours.empty();
  }
  EXPECT_GE(files, 22u);
  EXPECT_EQ(coloured, 2u);  // cube_with_vertexcolors.obj and its _uni twin
}

// Every face of every OBJ file of Debian's assimp-testmodels (exporters of all kinds, a
// LightWave keyhole face among them) is covered exactly by its triangles.
TEST(AssimpModels, EveryFaceIsCoveredExactlyByItsTriangles) {
  const std::string folder = "/usr/share/assimp/models/OBJ/";
  ASSERT_TRUE(fs::exists(folder)) << "install assimp-testmodels";
  size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".obj") continue;
    SCOPED_TRACE(entry.path().filename().string());
    DrawingModel model;
    try {
      model = DrawingModel::load(entry.path().string());
    } catch (const DrawingModelError&) {
      continue;  // the files it refuses (see LoadLikeTinyobjloader)
    }
    const auto faces = objFaces(entry.path());
    if (!faces) continue;
    const std::vector<std::string> wrong = uncoveredFaces(model, *faces);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " faces, the first: " << wrong.front();
    ++checked;
  }
  EXPECT_GE(checked, 20u);
}

// A model from memory: the OBJ text, and the MTL files and textures it names given by a source
// keyed by the path they resolve to. It loads as the same files on disk do; a file the source
// does not have is missing, as on disk.
TEST_F(ModelLoading, FromMemoryAsFromFiles) {
  const std::string obj =
      "mtllib scene.mtl absent.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 1\n"
      "usemtl red wall\nf 1 2 3\nusemtl crate\nf 1/1 2/2 3/1\n";
  const DrawingModel onDisk = load(obj);
  const std::map<std::string, std::string> files = {{(dir / "scene.mtl").string(), kMaterials},
                                                    {crate(), readFile(dir / "crate.png")}};
  std::vector<std::string> asked;
  const DrawingModel inMemory =
      DrawingModel::loadText(obj, (dir / "scene.obj").string(),
                             [&](const std::string& path) -> std::optional<std::string> {
                               asked.push_back(path);
                               const auto found = files.find(path);
                               if (found == files.end()) return std::nullopt;
                               return found->second;
                             });
  EXPECT_EQ(asked, (std::vector<std::string>{(dir / "scene.mtl").string(), crate(),
                                             (dir / "absent.mtl").string()}));
  EXPECT_EQ(warningTexts(inMemory.warnings), warningTexts(onDisk.warnings));
  ASSERT_EQ(inMemory.triangles.size(), 2u);
  EXPECT_EQ(inMemory.textureOf, onDisk.textureOf);
  EXPECT_EQ(inMemory.triangles[0].colour.red, onDisk.triangles[0].colour.red);
  ASSERT_EQ(inMemory.textures.count(crate()), 1u);
  EXPECT_EQ(inMemory.textures.at(crate()).pixelBuffer, onDisk.textures.at(crate()).pixelBuffer);
}

}  // namespace
