// What the rhythm model's tests share: a test with the exercise services in
// place and the seeded random source of the generated rhythms.
#pragma once

#include <gtest/gtest.h>

#include <random>

#include "ExerciseTestSupport.h"
#include "data/Seams.h"
#include "exercises/Rytme.h"

namespace rytmetest {

// A Mersenne twister: a seed gives the same rhythms on every platform.
class SeededRandom : public IRandomSource {
 public:
  explicit SeededRandom(unsigned seed) : gen(seed) {}
  int Next(int n) override { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(gen); }
  std::mt19937 gen;
};

// A test with the kernel, sound and pictures of the exercise services in place.
class RytmeTest : public ::testing::Test {
 protected:
  exercisetest::TestKernel kernel;
  exercisetest::TestSound sound;
  exercisetest::TestPictures pictures;
  exercisetest::ServiceScope scope{&kernel, &sound, &pictures};
};

}  // namespace rytmetest
