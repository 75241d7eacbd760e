// Linked into a copy of voxelmain: reads the chunk indices while this unit is being initialised,
// before main and in no guaranteed order relative to the program's own unit.

#include <cstdint>
#include <cstdio>

namespace vx {
class Debug_Voxel_Chunk {
 public:
  static std::uint16_t solidIndex;
  static std::uint16_t emptyIndex;
};
}  // namespace vx

namespace {
const int reported = std::printf("solidIndex %d emptyIndex %d\n",
                                 static_cast<int>(vx::Debug_Voxel_Chunk::solidIndex),
                                 static_cast<int>(vx::Debug_Voxel_Chunk::emptyIndex));
}  // namespace
