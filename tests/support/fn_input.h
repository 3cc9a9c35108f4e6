// Input written as a function of the frame number, for tests that script presses and keys.
#pragma once

#include <functional>

#include "platform/input.h"

namespace testing_support {

struct FnInput : engine::InputSource {
  std::function<void(int, engine::InputFrame&)> fn;
  void poll(int frame, engine::InputFrame& out) override {
    if (fn) fn(frame, out);
  }
};

}  // namespace testing_support
