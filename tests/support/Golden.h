#pragma once

// Golden pictures kept in tests/golden: a frame compared with its picture there, within a
// tolerance. With DRAWING_TEST_UPDATE_GOLDEN=1 in the environment the frame is written as the
// picture instead (check it by eye before committing it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DrawingFrame.h"
#include "DrawingFrameComparison.h"

inline void expectGolden(const DrawingFrame& frame, const std::string& name, int tolerance,
                         size_t maxDiffering) {
  const std::string golden = std::string(GOLDEN_DIR) + "/" + name;
  if (const char* update = std::getenv("DRAWING_TEST_UPDATE_GOLDEN");
      update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(frame.savePNG(golden));
    return;
  }
  const DrawingFrameComparison comparison =
      DrawingFrameComparison::compare(DrawingFrame::read(golden), frame, tolerance, maxDiffering);
  EXPECT_TRUE(comparison.matches) << name << ": " << comparison.summary();
}
