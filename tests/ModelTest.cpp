// Loading OBJ models with their MTL materials: every face form, quads, relative indices, two
// materials and a texture; and each kind of bad input, reported with its file and line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DrawingFrame.h"
#include "DrawingModel.h"
#include "DrawingModelError.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line endings as the tests spell them, so the "\r\n" in one model reaches
// the loader unchanged on any platform. The temporary stream closes at the end of the statement,
// so the file is complete before a load opens it.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The first name holds a space, so a name has to run to the end of its line. The texture line puts
// an option with three numbers before the file name, which the loader has to step over.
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
  // Runs before each test on a fresh fixture, so changes one test makes to these files don't reach
  // the next.
  void SetUp() override {
    writeFile(dir / "scene.mtl", kMaterials);
    DrawingFrame texture(4, 2);
    // Row by row, four pixels a row: pixel (3, 1) is entry 1 * 4 + 3 = 7, which holds 8. The
    // values leave the top byte at zero.
    texture.pixelBuffer = {1, 2, 3, 4, 5, 6, 7, 8};
    // A fatal failure here keeps the test body from running, so a texture that was not written
    // isn't mistaken for a loader error.
    ASSERT_TRUE(texture.savePNG(dir / "crate.png"));
  }

  // Reuses one file name, so a second call in a test replaces the first model, and messages can be
  // compared against the fixed path of scene.obj.
  DrawingModel load(const std::string& obj, const DrawingModel::Options& options = {}) {
    writeFile(dir / "scene.obj", obj);
    return DrawingModel::load((dir / "scene.obj").string(), options);
  }
  // Textures are keyed by the file they resolve to.
  std::string crate() const { return (dir / "crate.png").string(); }

  TempDir dir;
};

TEST_F(ModelLoading, ReadsEveryFaceFormQuadsAndRelativeIndices) {
  // The fourth vertex ends in "\r\n" to show that a carriage return doesn't spoil its last number.
  // With four vertices and four texture points, -4, -3 and -1 mean the first, second and fourth.
  const DrawingModel model = load(
      "mtllib scene.mtl\n"
      "o room\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\r\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 1\n"
      "usemtl red wall\n"
      "f 1 2 3 4\n"         // a quad: two triangles
      "f 1/1 2/2 3/3\n"     // v/vt
      "f 1//1 2//1 3//1\n"  // v//vn
      "usemtl crate\n"
      "f 1/1/1 2/2/1 3/3/1  # trailing comment\n"  // v/vt/vn
      "f -4/-4 -3/-3 -1/-1\n"                      // counted back from the last
      "s off\ng group\n");
  // The quad gives triangles 0 and 1; the four faces after it give 2 to 5. The checks below index
  // by these numbers, so a wrong count has to stop the test.
  ASSERT_EQ(model.triangles.size(), 6u);
  EXPECT_EQ(model.triangles[0].vertices[2], glm::vec3(1, 1, 0));
  // The quad is cut as a fan from its first corner: 1 2 3, then 1 3 4. The second triangle
  // therefore starts at vertex 1 and ends at vertex 4.
  EXPECT_EQ(model.triangles[1].vertices[0], glm::vec3(0, 0, 0));
  EXPECT_EQ(model.triangles[1].vertices[2], glm::vec3(0, 1, 0));
  EXPECT_EQ(model.triangles[2].texturePoints[1].x, 1.0f);
  // Taking the position index 3 for the texture point would give x = 1 here, so the zero shows
  // that the empty middle field was respected.
  EXPECT_EQ(model.triangles[3].texturePoints[2].x, 0.0f) << "v//vn has no texture point";
  EXPECT_EQ(model.triangles[5].vertices[2], glm::vec3(0, 1, 0));
  EXPECT_EQ(model.triangles[5].texturePoints[2].y, 1.0f);

  EXPECT_EQ(model.triangles[0].colour.name, "red wall");
  // Channels are scaled by 255 and rounded to nearest: 0.8 gives 204, 0.1 gives 25.5 and so 26,
  // 0.05 gives 12.75 and so 13. Truncating would give 25 and 12 for the last two.
  EXPECT_EQ(model.triangles[0].colour.red, 204);
  EXPECT_EQ(model.triangles[0].colour.green, 26);
  EXPECT_EQ(model.triangles[0].colour.blue, 13);
  EXPECT_EQ(model.textureOf[0], "");
  EXPECT_EQ(model.triangles[4].colour.name, "crate");
  EXPECT_EQ(model.textureOf[4], crate());
  // Has to hold before the next line, because at() throws on a key that isn't there.
  ASSERT_EQ(model.textures.count(crate()), 1u);
  // The pixel was written as 8 with a zero top byte and comes back with that byte at 0xFF.
  EXPECT_EQ(model.textures.at(crate()).getPixelColour(3, 1), 0xFF000008u);
  // Comments and the o, g and s statements must not count as unknown.
  EXPECT_TRUE(model.skipped.empty());
}

TEST_F(ModelLoading, UnknownStatementsAreSkippedAndListed) {
  const DrawingModel model = load("v 0 0 0\nv 1 0 0\nv 0 1 0\ncurv 0 1 2\nf 1 2 3\nbevel on\n");
  EXPECT_EQ(model.triangles.size(), 1u);
  const std::string obj = (dir / "scene.obj").string();
  EXPECT_EQ(model.skipped, (std::vector<std::string>{obj + ":4: curv", obj + ":6: bevel"}));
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
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 9\n",
       obj + ":4: the face refers to vertex 9, but 3 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 0\n",
       obj + ":4: the face refers to vertex 0, but 3 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 -4\n",
       obj + ":4: the face refers to vertex -4, but 3 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2/1 3/1\n",
       obj + ":4: the face refers to texture point 1, but 0 are defined"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 x\n", obj + ":4: 'x' is not a vertex index"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", obj + ":3: 'f' needs 3 values"},
      {"usemtl nowhere\n", obj + ":1: the material 'nowhere' is not defined"},
      {"\n\nmtllib missing.mtl\n",
       obj + ":3: cannot read " + (dir / "missing.mtl").string() + ": No such file or directory"},
      {"mtllib broken.mtl\n", (dir / "broken.mtl").string() + ":2: 'lots' is not a number"},
      {"mtllib notexture.mtl\n", (dir / "notexture.mtl").string() +
                                     ":2: the texture cannot be read: " +
                                     (dir / "gone.png").string() + ": No such file or directory"},
  };
  writeFile(dir / "broken.mtl", "newmtl a\nKd 1 lots 1\n");
  writeFile(dir / "notexture.mtl", "newmtl a\nmap_Kd gone.png\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objText);
    try {
      DrawingModel::Options strict;
      // All the cases in this table run in strict mode, including the absent material file and the
      // absent texture.
      strict.strict = true;
      load(c.objText, strict);
      // Reached only if load returned. The failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "loaded a bad model";
    } catch (const DrawingModelError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  try {
    // Calls the loader directly, since the fixture's load would create the file first. No line was
    // read, so the message has a path but no line number.
    DrawingModel::load((dir / "absent.obj").string());
    ADD_FAILURE() << "loaded a missing file";
  } catch (const DrawingModelError& error) {
    EXPECT_EQ(std::string(error.what()),
              (dir / "absent.obj").string() + ": No such file or directory");
  }
}

// What a material gives a triangle when the MTL leaves something out, and materials spread over
// several MTL files named on one line.
TEST_F(ModelLoading, MaterialsFromSeveralFilesAndTheirDefaults) {
  writeFile(dir / "a.mtl", "newmtl plain\nKd 0 0.5 1\n");
  writeFile(dir / "b.mtl", "newmtl textured\nmap_Kd crate.png\nnewmtl bare\n");
  // Each face repeats the same three vertices under another material, so triangle i belongs to row
  // i of the table below. In the first row, 0.5 * 255 = 127.5 rounds to 128.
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

// The mesh beside the triangles: the lists as the file gives them, three corners a triangle with
// -1 for what a corner lacks, a material index a triangle, the materials' values, and the groups
// with their triangle ranges.
TEST_F(ModelLoading, TheMeshKeepsIndicesNormalsMaterialsAndGroups) {
  // Materials are numbered across files in the order they are read: scene.mtl gives 0 and 1, this
  // file gives 2 and 3. The second material here has malformed Ks and Ns values, which must not
  // make the load fail.
  writeFile(dir / "shiny.mtl",
            "newmtl shiny\nKd 0.5 0.25 1\nKs 0.1 0.2 0.3\nNs 96\nd 0.5\n"
            "newmtl sloppy\nKs a b c\nNs x\n");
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
  // Turning triangles off must leave the mesh lists unchanged, so the same expectations hold in
  // both passes and only the checks at the end depend on the flag.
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
    // Zero-based indices for position, texture point and normal, where the file counts from 1:
    // 3/1/1 becomes {2, 0, 0}.
    struct C {
      int32_t p, t, n;
    };
    // Four triangles of three corners. In the last face, -4//-1 resolves against four positions
    // and two normals to position 0 and normal 1.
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
    ASSERT_EQ(model.materials.size(), 4u);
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
    // One entry a triangle, not a face, so the quad puts its material 2 in twice. The face before
    // any usemtl gets -1.
    EXPECT_EQ(model.materialOf, (std::vector<int32_t>{-1, 2, 2, 1}));
    ASSERT_EQ(model.groups.size(), 4u);
    // Name, then first triangle and count. Triangles before the first o or g fall into an unnamed
    // group, and both statements open a new one. A group without faces is kept: it starts at 4,
    // the number of triangles so far, with a count of 0.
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
    // Opening a directory for reading can succeed on Linux and fail only at the first read, so
    // this case is separate from the absent file.
    DrawingModel::load(dir.path().string());
    ADD_FAILURE() << "loaded a directory";
  } catch (const DrawingModelError& error) {
    EXPECT_EQ(std::string(error.what()), dir.path().string() + ": Is a directory");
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
    // Gives 301 * 201 = 60501 vertices, with as many texture points and normals, and 300 * 200 =
    // 60000 triangles. The vertices take well under half of the text, so the middle of the file
    // falls among the faces.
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
        // Indices count from 1 and a row holds 301 vertices: the first cell uses 1, 2 and 303, the
        // last one ends at 60501. One index serves all three fields because the three lists have
        // equal length.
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
      // Inserted once, after the faces of row 150 of 200, which is well past the middle of the
      // file.
      if (y == kRows * 3 / 4) faces += middle;
    }
    return text + faces;
  };
  struct Case {
    const char* what;
    std::string early, middle;
  };
  // Messages and skipped entries hold line numbers, so the second part has to count on from the
  // lines of the first. When both parts have an error, the one reported must be the earlier, which
  // a single thread meets first.
  const std::vector<Case> cases = {
      {"geometry only", "", ""},
      {"materials, groups and skipped statements", "",
       "usemtl crate\no second\ncurv 1 2\ng third\nusemtl red wall\ns 1\n"},
      {"negative indices", "", "f -1/-1/-1 -2/-2/-2 -3/-3/-3\n"},
      {"a material file", "", "mtllib scene.mtl\nusemtl crate\n"},
      {"an error", "", "f 1 2 99999999\n"},
      {"a malformed number", "", "vt 0.5 x\n"},
      {"an undefined material", "", "usemtl nowhere\n"},
      {"errors in both parts", "v 1 2 oops\n", "f 1 2 99999999\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "big.obj", bigObj(c.early, c.middle));
    // Guards the premise of the test: a file that came out too small might not be split, and the
    // comparison would then show nothing about two threads.
    ASSERT_GT(fs::file_size(dir / "big.obj"), size_t{4} << 20);
    std::string messages[2];
    // Slot 0 is the run with one thread, slot 1 the run with two. When a load throws, the
    // assignment doesn't happen and the model stays as constructed, so for bad input the messages
    // carry the comparison.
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
    // The loop below indexes both lists by one size, so they have to agree first.
    ASSERT_EQ(two.corners.size(), one.corners.size());
    for (size_t i = 0; i < one.corners.size(); ++i) {
      if (two.corners[i].position != one.corners[i].position ||
          two.corners[i].texturePoint != one.corners[i].texturePoint ||
          two.corners[i].normal != one.corners[i].normal) {
        // One report and a break, because a shifted index could otherwise produce a failure for
        // each of about 180000 corners.
        ADD_FAILURE() << "corner " << i << " differs";
        break;
      }
    }
    EXPECT_EQ(two.materialOf, one.materialOf);
    EXPECT_EQ(two.skipped, one.skipped);
    // Ranges count from the start of the whole file. In the case with groups, the inserted text
    // follows 151 * 300 = 45300 triangles, so "second" is empty at 45300 and "third" starts there
    // too, with the remaining 14700.
    ASSERT_EQ(two.groups.size(), one.groups.size());
    for (size_t g = 0; g < one.groups.size(); ++g) {
      EXPECT_EQ(two.groups[g].name, one.groups[g].name);
      EXPECT_EQ(two.groups[g].firstTriangle, one.groups[g].firstTriangle);
      EXPECT_EQ(two.groups[g].triangleCount, one.groups[g].triangleCount);
    }
    EXPECT_EQ(two.triangles.size(), one.triangles.size());
  }
}

}  // namespace
