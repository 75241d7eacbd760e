#include <cstdint>

namespace vx {

// Block indices of the debug voxel chunk. Both are constant-initialised as part of the program
// image, so any unit can read them, even from its own static initialisation.
class Debug_Voxel_Chunk {
 public:
  static std::uint16_t solidIndex;
  static std::uint16_t emptyIndex;
};

std::uint16_t Debug_Voxel_Chunk::solidIndex = 1;
std::uint16_t Debug_Voxel_Chunk::emptyIndex;

}  // namespace vx

int main() {
  return 0;
}
