// Shows a model from an OBJ file (with its MTL materials and textures): the camera is fitted to
// the model's bounds at any size (seen from the front right and above, lit from the camera's
// side), and the triangles are clipped at a near plane in front of the model, projected and
// filled with a depth buffer, Gouraud lighting and perspective-correct texture mapping; its lines
// and points are drawn over them. A file of vertices alone shows them as points. Left and Right
// (held) or a drag with the left button orbit the camera (up and down too); a drag with the right
// button moves the model along; Up and Down or the wheel zoom. --up z shows a model whose file has
// z up.
//
//   model [--frames N --save FILE] [--record DIR] [--up z] [FILE.obj]
//
// Without a file it shows a Cornell box, written from the box's published measurements, whose
// tall block wears a texture this program makes. A file the loader refuses ends the program with
// the loader's message (file and line) and status 1; so does a file with no vertices.

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <drawing/Colour.h>
#include <drawing/DrawingCanvas.h>
#include <drawing/DrawingDepthBuffer.h>
#include <drawing/DrawingFrame.h>
#include <drawing/DrawingModel.h>
#include <drawing/DrawingModelError.h>
#include <drawing/DrawingPngEncoder.h>
#include <drawing/DrawingScaledWindow.h>
#include <drawing/DrawingTextureSampler.h>

#include "ExampleOptions.h"
#include "renderer/Projection.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kFocalLength = 300.0f;  // in pixels
constexpr float kAmbient = 0.25f;
constexpr uint32_t kBackground = 0xFF000000;

// The Cornell box in millimetres: floor, ceiling, back, left (red) and right (green) walls, the
// light, a short white block and a tall block that wears the "crate" texture. The open side
// faces -z, where the camera stands.
const char* const kCornellObj = R"(# The Cornell box, from its published measurements
mtllib cornell.mtl
v 552.8 0 0
v 0 0 0
v 0 0 559.2
v 549.6 0 559.2
v 556 548.8 0
v 556 548.8 559.2
v 0 548.8 559.2
v 0 548.8 0
v 343 548.7 227
v 343 548.7 332
v 213 548.7 332
v 213 548.7 227
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl white
f 1 2 3 4
f 5 6 7 8
f 4 3 7 6
usemtl red
f 1 4 6 5
usemtl green
f 3 2 8 7
usemtl light
f 9 10 11 12
o short block
usemtl white
v 130 165 65
v 82 165 225
v 240 165 272
v 290 165 114
v 130 0 65
v 82 0 225
v 240 0 272
v 290 0 114
f -8 -7 -6 -5
f -1 -5 -6 -2
f -4 -8 -5 -1
f -3 -7 -8 -4
f -2 -6 -7 -3
o tall block
usemtl crate
v 423 330 247
v 265 330 296
v 314 330 456
v 472 330 406
v 423 0 247
v 265 0 296
v 314 0 456
v 472 0 406
f -8/1 -7/2 -6/3 -5/4
f -4/1 -1/2 -5/3 -8/4
f -1/1 -2/2 -6/3 -5/4
f -2/1 -3/2 -7/3 -6/4
f -3/1 -4/2 -8/3 -7/4
)";

const char* const kCornellMtl = R"(newmtl white
Kd 0.73 0.73 0.73
newmtl red
Kd 0.63 0.065 0.05
newmtl green
Kd 0.14 0.45 0.091
newmtl light
Kd 1 1 0.9
newmtl crate
Kd 1 1 1
map_Kd crate.png
)";

// Planks with dark seams and a cross brace: the texture of the tall block.
DrawingFrame makeCrateTexture() {
  DrawingFrame texture(64, 64);
  for (size_t y = 0; y < 64; ++y) {
    for (size_t x = 0; x < 64; ++x) {
      const bool seam = y % 16 == 0 || x < 3 || x > 60 || y > 60;
      const bool brace = std::abs(static_cast<int>(x) - static_cast<int>(y)) < 4;
      const size_t plank = y / 16;  // each plank's grain starts elsewhere
      const float grain =
          0.85f + 0.15f * std::sin(static_cast<float>(x) * 0.7f + 2.0f * static_cast<float>(plank));
      const float shade = seam ? 0.35f : brace ? 0.7f : grain;
      texture.setPixelColour(x, y, Colour::packUnit(0.80f * shade, 0.55f * shade, 0.30f * shade));
    }
  }
  return texture;
}

// Writes the built-in scene into a fresh folder and loads it through the same loader a file
// given on the command line goes through.
DrawingModel loadCornellBox() {
  // Loaded from memory: the OBJ text, and its MTL file and texture by the paths they resolve to.
  const DrawingFrame crate = makeCrateTexture();
  const std::vector<unsigned char> png = DrawingPngEncoder::encode(crate);
  return DrawingModel::loadText(kCornellObj, "cornell.obj",
                                [&png](const std::string& path) -> std::optional<std::string> {
                                  if (path == "cornell.mtl") return std::string(kCornellMtl);
                                  if (path == "crate.png")
                                    return std::string(png.begin(), png.end());
                                  return std::nullopt;
                                });
}

struct Camera {
  glm::vec3 centre{0.0f};
  float radius = 1.0f;  // of a sphere around the model's bounds
  float distance = 1.0f;
  float yaw = 0.0f;    // radians; 0 looks along +z from the -z side
  float pitch = 0.0f;  // radians above the horizontal
  glm::vec3 light{0.0f};
  bool headlight = false;  // the light follows the camera, above it

  // The built-in Cornell box is seen from its open side (-z), lit from inside near its ceiling;
  // a model from a file from the front right and above (OBJ models face +z), lit from the
  // camera's side, at whatever size it is: the sphere around its bounds fills the frame's height.
  static Camera fittedTo(const DrawingModel& model, bool cornellBox) {
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const glm::vec3& v : model.positions) {
      low = glm::min(low, v);
      high = glm::max(high, v);
    }
    Camera camera;
    if (model.positions.empty()) return camera;
    camera.centre = (low + high) / 2.0f;
    // A model of one point still gets a size to be seen at.
    const float extent = glm::length(high - low) / 2.0f;
    camera.radius = extent > 0 ? extent : std::max(1e-3f, glm::length(camera.centre) * 1e-3f);
    const float halfView = std::atan(static_cast<float>(kHeight) / 2.0f / kFocalLength);
    if (cornellBox) {
      camera.distance = camera.radius / std::sin(halfView) * 0.8f;
      camera.light = glm::vec3(camera.centre.x, high.y - (high.y - low.y) * 0.05f, camera.centre.z);
    } else {
      camera.distance = camera.radius / std::sin(halfView) * 1.02f;
      camera.yaw = glm::pi<float>() * 0.75f;
      camera.pitch = 0.45f;
      camera.headlight = true;
    }
    return camera;
  }

  glm::vec3 eye() const {
    return centre + distance * glm::vec3(std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                                         -std::cos(yaw) * std::cos(pitch));
  }
  glm::vec3 lightPosition() const {
    return headlight ? eye() + glm::vec3(0.0f, distance * 0.5f, 0.0f) : light;
  }
  // Where clipping starts: the front of the model's sphere, or very near the eye inside it; so a
  // model of any size is clipped only where it really comes close.
  float nearPlane() const { return std::max(distance - radius * 1.01f, distance * 1e-3f); }

  // Moves the centre across the view by a number of frame pixels (a drag).
  void pan(float right, float down) {
    const glm::vec3 forward = glm::normalize(centre - eye());
    const glm::vec3 across = glm::normalize(glm::cross(forward, glm::vec3(0, 1, 0)));
    const glm::vec3 up = glm::cross(across, forward);
    const float unitsPerPixel = distance / kFocalLength;
    centre += (-right * across + down * up) * unitsPerPixel;
  }
};

// A z-up model turned to y up: (x, y, z) becomes (x, z, -y), positions, triangles and normals.
void turnZUp(DrawingModel& model) {
  const auto turn = [](glm::vec3& v) { v = glm::vec3(v.x, v.z, -v.y); };
  for (glm::vec3& p : model.positions) turn(p);
  for (glm::vec3& n : model.normals) turn(n);
  for (ModelTriangle& t : model.triangles) {
    for (glm::vec3& v : t.vertices) turn(v);
  }
}

// The file's lines and points, over its faces (lines are not depth-tested); a file of vertices
// alone shows each vertex as a point. Lines are clipped at the near plane.
void drawLinesAndPoints(DrawingCanvas& canvas, const DrawingModel& model, const glm::mat4& view,
                        float near) {
  constexpr uint32_t kInk = 0xFFE0E0E0;
  const auto toCanvas = [&](const glm::vec3& inCamera, int& x, int& y) {
    const CanvasPoint at = projection::project(inCamera, kFocalLength, kWidth, kHeight);
    if (!(std::abs(at.x) < 1e6f && std::abs(at.y) < 1e6f)) return false;
    x = static_cast<int>(std::floor(at.x));
    y = static_cast<int>(std::floor(at.y));
    return true;
  };
  const auto dot = [&](const glm::vec3& position) {
    const glm::vec3 q = glm::vec3(view * glm::vec4(position, 1.0f));
    int x = 0, y = 0;
    if (-q.z >= near && toCanvas(q, x, y)) canvas.fillRectangle(x - 1, y - 1, 3, 3, kInk);
  };
  for (const auto& [first, second] : model.lines) {
    glm::vec3 a = glm::vec3(view * glm::vec4(model.positions[static_cast<size_t>(first)], 1.0f));
    glm::vec3 b = glm::vec3(view * glm::vec4(model.positions[static_cast<size_t>(second)], 1.0f));
    const float da = -a.z - near, db = -b.z - near;  // positive in front of the near plane
    if (da < 0 && db < 0) continue;
    if (da < 0) a += (b - a) * (da / (da - db));
    if (db < 0) b += (a - b) * (db / (db - da));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (toCanvas(a, x0, y0) && toCanvas(b, x1, y1)) canvas.line(x0, y0, x1, y1, kInk);
  }
  for (const int32_t point : model.points) dot(model.positions[static_cast<size_t>(point)]);
  if (model.triangles.empty() && model.lines.empty() && model.points.empty()) {
    for (const glm::vec3& position : model.positions) dot(position);
  }
}

void draw(DrawingWindow& window, const DrawingModel& model, const Camera& camera) {
  DrawingDepthBuffer depthBuffer(window.width, window.height);
  DrawingCanvas canvas(window, depthBuffer);
  canvas.fill(kBackground);
  const glm::vec3 eye = camera.eye();
  const glm::mat4 view = glm::lookAt(eye, camera.centre, glm::vec3(0, 1, 0));
  const float near = camera.nearPlane();
  for (size_t t = 0; t < model.triangles.size(); ++t) {
    const ModelTriangle& triangle = model.triangles[t];
    // A file's vertex colours, blended across a triangle that has no material.
    const bool vertexColoured = !model.vertexColours.empty() && model.materialOf[t] < 0;
    std::array<glm::vec3, 3> cornerColour{};
    for (size_t i = 0; vertexColoured && i < 3; ++i) {
      const auto position = static_cast<size_t>(model.corners[3 * t + i].position);
      cornerColour[i] = glm::clamp(model.vertexColours[position], 0.0f, 1.0f) * 255.0f;
    }
    const auto found = model.textures.find(model.textureOf[t]);
    const DrawingFrame* texture = found != model.textures.end() ? &found->second : nullptr;
    // Textures repeat beyond 0–1, as OBJ models expect, and are blended between pixels.
    const DrawingTextureSampler sampler(DrawingTextureSampler::Wrap::repeat,
                                        DrawingTextureSampler::Filter::bilinear);
    glm::vec3 normal = glm::cross(triangle.vertices[1] - triangle.vertices[0],
                                  triangle.vertices[2] - triangle.vertices[0]);
    if (glm::length(normal) == 0.0f) continue;
    normal = glm::normalize(normal);
    if (glm::dot(normal, eye - triangle.vertices[0]) < 0) normal = -normal;
    std::array<glm::vec3, 3> inCamera;
    glm::vec3 brightness;
    const glm::vec3 light = camera.lightPosition();
    for (int i = 0; i < 3; ++i) {
      const glm::vec3& v = triangle.vertices[static_cast<size_t>(i)];
      inCamera[static_cast<size_t>(i)] = glm::vec3(view * glm::vec4(v, 1.0f));
      // The file's own normal where the corner has one (smooth shading), turned to the same side
      // as the face's; else the face's.
      glm::vec3 shading = normal;
      const int32_t index = model.corners[3 * t + static_cast<size_t>(i)].normal;
      if (index >= 0 && glm::length(model.normals[static_cast<size_t>(index)]) > 0.0f) {
        shading = glm::normalize(model.normals[static_cast<size_t>(index)]);
        if (glm::dot(shading, normal) < 0) shading = -shading;
      }
      const float diffuse = std::max(0.0f, glm::dot(shading, glm::normalize(light - v)));
      brightness[i] = kAmbient + (1 - kAmbient) * diffuse;
    }
    for (const projection::ClippedTriangle& piece :
         projection::projectClipped(inCamera, kFocalLength, kWidth, kHeight, near)) {
      // Each corner's values, carried across the clip; the canvas interpolates them
      // perspective-correctly (the canvas points carry 1 / depth as their depth).
      std::array<float, 3> light;
      std::array<glm::vec3, 3> tint;  // the corners' own colours, 0-255, carried the same way
      std::array<TexturePoint, 3> texturePoint;
      for (size_t k = 0; k < 3; ++k) {
        const glm::vec3& w = piece.weights[k];
        light[k] = glm::dot(w, brightness);
        tint[k] = w.x * cornerColour[0] + w.y * cornerColour[1] + w.z * cornerColour[2];
        texturePoint[k] = w.x * triangle.texturePoints[0] + w.y * triangle.texturePoints[1] +
                          w.z * triangle.texturePoints[2];
      }
      canvas.fillTriangle(piece.canvas, [&](float l0, float l1, float l2) {
        const float shade = l0 * light[0] + l1 * light[1] + l2 * light[2];
        Colour colour = triangle.colour;
        if (vertexColoured) {
          const glm::vec3 mixed = l0 * tint[0] + l1 * tint[1] + l2 * tint[2];
          colour = Colour(static_cast<int32_t>(mixed.x), static_cast<int32_t>(mixed.y),
                          static_cast<int32_t>(mixed.z));
        }
        if (texture != nullptr) {
          const TexturePoint uv =
              l0 * texturePoint[0] + l1 * texturePoint[1] + l2 * texturePoint[2];
          const Colour texel = Colour::unpack(sampler.sample(*texture, uv));
          colour = Colour(texel.red * colour.red / 255, texel.green * colour.green / 255,
                          texel.blue * colour.blue / 255);
        }
        return Colour::packUnit(static_cast<float>(colour.red) * shade / 255.0f,
                                static_cast<float>(colour.green) * shade / 255.0f,
                                static_cast<float>(colour.blue) * shade / 255.0f);
      });
    }
  }
  drawLinesAndPoints(canvas, model, view, near);
}

}  // namespace

int main(int argc, char* argv[]) {
  // --up z turns a model whose files say z is up; the other options are the examples' own.
  bool upZ = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--up" && i + 1 < argc &&
        (std::string(argv[i + 1]) == "z" || std::string(argv[i + 1]) == "y")) {
      upZ = std::string(argv[++i]) == "z";
    } else {
      rest.push_back(argv[i]);
    }
  }
  // The usage line reads "... [--up z] [FILE.obj]".
  ExampleOptions options =
      ExampleOptions::parse(static_cast<int>(rest.size()), rest.data(), "--up z] [FILE.obj");
  DrawingModel model;
  try {
    model = options.file.empty() ? loadCornellBox() : DrawingModel::load(options.file);
  } catch (const DrawingModelError& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  // What the loader assumed (an undefined material, a texture it could not read, ...).
  constexpr size_t kShownWarnings = 5;
  for (size_t i = 0; i < model.warnings.size() && i < kShownWarnings; ++i) {
    std::cerr << "warning: " << model.warnings[i].what() << "\n";
  }
  if (model.warnings.size() > kShownWarnings) {
    std::cerr << "and " << model.warnings.size() - kShownWarnings << " more warnings\n";
  }
  // A file without vertices would show an empty frame: say so instead. One with vertices but no
  // faces (points or lines) shows its vertices as points.
  if (model.positions.empty()) {
    std::cerr << options.file << ": nothing to draw: the file has no vertices\n";
    return 1;
  }
  if (model.triangles.empty() && model.lines.empty() && model.points.empty()) {
    std::cerr << options.file << ": no faces, lines or points: its " << model.positions.size()
              << " vertices are drawn as points\n";
  }
  if (upZ) turnZUp(model);
  Camera camera = Camera::fittedTo(model, options.file.empty());
  DrawingScaledWindow window(kWidth, kHeight, options.scale);
  for (long frame = 0; options.keepGoing(frame); ++frame) {
    const DrawingInputState& input = options.takeInput(window);
    if (input.scancodeHeld(SDL_SCANCODE_LEFT)) camera.yaw -= 0.03f;
    if (input.scancodeHeld(SDL_SCANCODE_RIGHT)) camera.yaw += 0.03f;
    if (input.scancodeHeld(SDL_SCANCODE_UP)) camera.distance *= 0.98f;
    if (input.scancodeHeld(SDL_SCANCODE_DOWN)) camera.distance *= 1.02f;
    // Dragging with the left button orbits (a frame's width is a turn, its height half of one,
    // short of looking straight down or up); with the right button it moves the model along;
    // the wheel zooms.
    if (input.buttonHeld(SDL_BUTTON_LEFT)) {
      camera.yaw += 2.0f * glm::pi<float>() * static_cast<float>(input.mouseMotionX()) /
                    static_cast<float>(kWidth);
      camera.pitch =
          std::clamp(camera.pitch + glm::pi<float>() * static_cast<float>(input.mouseMotionY()) /
                                        static_cast<float>(kHeight),
                     -1.5f, 1.5f);
    }
    if (input.buttonHeld(SDL_BUTTON_RIGHT)) {
      camera.pan(static_cast<float>(input.mouseMotionX()),
                 static_cast<float>(input.mouseMotionY()));
    }
    camera.distance *= std::pow(0.9f, input.wheelY());
    draw(window, model, camera);
    options.present(window);
    options.endFrame(window);
  }
  return options.finish(window);
}
