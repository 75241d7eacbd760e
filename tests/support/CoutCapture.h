#pragma once

// Collects what is written to std::cout while it lives, and counts how often it was flushed, for
// checking the library's messages (each ends with std::endl, so each flushes).

#include <iostream>
#include <sstream>
#include <string>

class CoutCapture {
 public:
  CoutCapture() : previous_(std::cout.rdbuf(&captured_)) {}
  ~CoutCapture() { std::cout.rdbuf(previous_); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;

  std::string text() const { return captured_.str(); }
  int flushes() const { return captured_.syncs; }

 private:
  struct CountingBuffer : std::stringbuf {
    int syncs = 0;
    int sync() override {
      ++syncs;
      return std::stringbuf::sync();
    }
  };
  CountingBuffer captured_;
  std::streambuf* previous_;
};
