// Texture point arithmetic, and how a texture point prints.

#include "TexturePoint.h"

TexturePoint::TexturePoint() : x(0), y(0) {}

TexturePoint::TexturePoint(float xPos, float yPos) : x(xPos), y(yPos) {}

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
