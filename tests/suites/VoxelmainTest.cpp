// voxelmain as its users meet it: a process that writes nothing and ends with status 0, linked
// against nothing but the standard runtime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestFiles.h"

namespace {

TEST(Voxelmain, EndsWithZeroAndWritesNothingWhateverItIsGiven) {
  struct Case {
    std::vector<std::string> argv;
    bool closeStdout;
  };
  const std::vector<Case> cases = {
      {{VOXELMAIN_PATH}, false},
      {{VOXELMAIN_PATH, "--help", "a b", ""}, false},
      {{VOXELMAIN_PATH, "x"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size());
    ChildOptions options;
    options.closeStdout = c.closeStdout;
    const ChildResult result = runChild(c.argv, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST(Voxelmain, LinksNeitherSdlNorTheLibrary) {
  // Shared libraries it needs at run time: the standard runtime only.
  const ChildResult result = runChild({"readelf", "-d", VOXELMAIN_PATH});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("(NEEDED)"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("SDL"), std::string::npos) << result.out;
  // The static library leaves no trace in the program, so the link command itself is read.
  const std::string link = readFile(VOXELMAIN_LINK_COMMAND);
  ASSERT_NE(link.find("voxelmain"), std::string::npos) << link;
  EXPECT_EQ(link.find("drawing"), std::string::npos) << link;
  EXPECT_EQ(link.find("SDL"), std::string::npos) << link;
  EXPECT_NE(link.find("--as-needed"), std::string::npos) << link;
}

TEST(Voxelmain, ChunkIndicesAreModifiableData) {
  // Initialised data for solidIndex, zero-initialised data for emptyIndex; read-only data would
  // mean they had been made const.
  const ChildResult symbols = runChild({"nm", "-C", VOXELMAIN_OBJECT_PATH});
  ASSERT_EQ(symbols.exitStatus, 0) << symbols.err;
  EXPECT_NE(symbols.out.find(" D vx::Debug_Voxel_Chunk::solidIndex\n"), std::string::npos)
      << symbols.out;
  EXPECT_NE(symbols.out.find(" B vx::Debug_Voxel_Chunk::emptyIndex\n"), std::string::npos)
      << symbols.out;
}

TEST(Voxelmain, ChunkIndicesNeedNoStartupCode) {
  // Another unit reads both members from its own static initialisation.
  const ChildResult probe = runChild({VOXEL_PROBE_PATH});
  EXPECT_EQ(probe.out, "solidIndex 1 emptyIndex 0\n");
  EXPECT_EQ(probe.exitStatus, 0);
  // The program's own unit registers no initialisation code of its own.
  const ChildResult symbols = runChild({"nm", VOXELMAIN_OBJECT_PATH});
  ASSERT_EQ(symbols.exitStatus, 0) << symbols.err;
  EXPECT_NE(symbols.out.find("solidIndex"), std::string::npos) << symbols.out;
  EXPECT_EQ(symbols.out.find("_GLOBAL__sub_I"), std::string::npos) << symbols.out;
}

}  // namespace
