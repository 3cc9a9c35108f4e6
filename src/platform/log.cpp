/*
 * Echoes each line to stderr when asked, then moves it into the list.
 */
#include "platform/log.h"

#include <cstdio>

namespace engine {

void Log::write(std::string line) {
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  lines_.push_back(std::move(line));
}

}  // namespace engine
