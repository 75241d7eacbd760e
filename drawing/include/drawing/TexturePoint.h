#pragma once

// A point in the two-dimensional space of a texture: two single-precision coordinates with
// component-wise arithmetic and a text form ("x: 0.5 y: 1"). A plain, trivially copyable value.

#include <ostream>

class TexturePoint {
 public:
  float x;
  float y;

  // Inline: every model triangle builds three.
  TexturePoint() : x(0), y(0) {}
  TexturePoint(float xPos, float yPos) : x(xPos), y(yPos) {}
};

// Component-wise, in single precision; s * p gives exactly p * s.
TexturePoint operator+(const TexturePoint& a, const TexturePoint& b);
TexturePoint operator-(const TexturePoint& a, const TexturePoint& b);
TexturePoint operator*(const TexturePoint& p, float s);
TexturePoint operator*(float s, const TexturePoint& p);

// Writes "x: " x " y: " y under the stream's own float format; no line break, no flush.
std::ostream& operator<<(std::ostream& os, const TexturePoint& point);
