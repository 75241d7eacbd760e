#pragma once

// Finishes what must not be lost when the process ends through exit() (the window's quit path,
// printMessageAndQuit): a recorder registers its finishing step while it records and removes it
// when it finishes. The steps run once, newest first, before static objects are destroyed.

#include <functional>

class DrawingExitFinisher {
 public:
  // `owner` identifies the step for remove(); one step per owner.
  static void add(const void* owner, std::function<void()> finish);
  static void remove(const void* owner);
};
