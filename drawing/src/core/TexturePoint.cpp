// Texture point arithmetic, and how a texture point prints (its constructors are inline in the
// header).

#include "TexturePoint.h"

TexturePoint operator+(const TexturePoint& a, const TexturePoint& b) {
  return TexturePoint(a.x + b.x, a.y + b.y);
}

TexturePoint operator-(const TexturePoint& a, const TexturePoint& b) {
  return TexturePoint(a.x - b.x, a.y - b.y);
}

TexturePoint operator*(const TexturePoint& p, float s) {
  return TexturePoint(p.x * s, p.y * s);
}

TexturePoint operator*(float s, const TexturePoint& p) {
  return p * s;
}

std::ostream& operator<<(std::ostream& os, const TexturePoint& point) {
  return os << "x: " << point.x << " y: " << point.y;
}
