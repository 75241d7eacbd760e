// Writes the fuzz target's seed corpus into a folder: small valid files of each kind the readers
// take, made with the library itself (PNG, binary PPM, BMP) and by hand (text PPM, 16-bit PPM,
// TGA raw, run-length and colour-mapped; PFM and HDR light), and in model/ a small OBJ for the
// model loader. scripts/fuzz adds a JPEG made by netpbm.

#include <filesystem>
#include <fstream>
#include <string>

#include "DrawingFrame.h"
#include "DrawingLightFrame.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir + "/model");
  DrawingFrame frame(5, 3);
  for (size_t i = 0; i < frame.pixelBuffer.size(); ++i) {
    frame.pixelBuffer[i] = 0x80000000u | static_cast<uint32_t>(i * 0x1F3D5B);
  }
  bool saved = frame.savePNG(dir + "/seed.png") && frame.savePPM(dir + "/seed.ppm") &&
               frame.saveBMP(dir + "/seed.bmp");
  std::ofstream(dir + "/seed-plain.ppm") << "P3\n# seed\n2 2\n15\n0 1 2 3 4 5 6 7 8 9 10 15\n";
  std::ofstream(dir + "/seed-deep.ppm", std::ios::binary)
      << std::string("P6 1 2 65535\n\x01\x02\x03\x04\x05\x06\xFF\xFF\x00\x00\x7F\x7F", 25);
  // TGA: 2 x 2 true colour from the top, the same run-length encoded, and 8-bit indices into a
  // map of two 24-bit colours.
  const std::string tga(
      "\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\x20"
      "\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF",
      30);
  std::ofstream(dir + "/seed.tga", std::ios::binary) << tga;
  std::ofstream(dir + "/seed-rle.tga", std::ios::binary) << std::string(
      "\0\0\x0A\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\x20\x82\0\0\xFF\0\xFF\xFF\xFF", 26);
  std::ofstream(dir + "/seed-mapped.tga", std::ios::binary) << std::string(
      "\0\x01\x01\0\0\x02\0\x18\0\0\0\0\x02\0\x01\0\x08\0\xFF\0\0\0\0\xFF\x01\0", 26);
  // The model loader's seed: an OBJ that is also, line by line, the MTL it names.
  std::ofstream(dir + "/model/seed.obj")
      << "mtllib fuzz.mtl\nnewmtl m\nKd 0.5 0.25 1\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
         "vt 0 0\nvt 1 1\nvn 0 0 1\nusemtl m\nf 1/1/1 2/2/1 3/1/1 4//1\nf -1 -2 -3\n";
  // Light: PFM, and Radiance HDR with run-length encoded rows (a width of 8 or more) and flat.
  DrawingLightFrame light(9, 2);
  for (size_t i = 0; i < 18; ++i) {
    light.addSample(i % 9, i / 9, glm::vec3(float(i) / 4, i < 5 ? 1.0f : 0.0f, 3.0f));
  }
  saved = saved && light.savePFM(dir + "/seed.pfm") && light.saveHDR(dir + "/seed.hdr") &&
          light.saveFilm(dir + "/seed.npy");
  std::ofstream(dir + "/seed-flat.hdr", std::ios::binary)
      << std::string("#?RGBE\nEXPOSURE=2\n\n+Y 1 +X 2\n\x80\x40\0\x81\0\0\0\0", 37);
  return saved ? 0 : 1;
}
