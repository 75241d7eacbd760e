// Ending the process with a message line.

#include "DrawingProcessEnd.h"

#include <iostream>

#include "DrawingPlatform.h"

// Relies on endProcess not returning: otherwise a null detail would fall through to the second
// line and be streamed.
void DrawingProcessEnd::withMessage(const std::string& message, const char* detail) {
  if (detail == nullptr) {
    std::cout << message << std::endl;
    DrawingPlatform::endProcess(0);
  }
  std::cout << message << " " << detail << std::endl;
  DrawingPlatform::endProcess(1);
}
