// voxelmain as its users meet it: a process that writes nothing and ends with status 0, linked
// against nothing but the standard runtime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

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
  const ChildResult result = runChild({"readelf", "-d", VOXELMAIN_PATH});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("(NEEDED)"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("SDL"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("drawing"), std::string::npos) << result.out;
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
