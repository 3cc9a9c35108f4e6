// The engine's debug log: diagnostic lines kept in order in memory so tests and headless runs
// can read them back, optionally echoed to stderr. Owned by whoever runs the world; no globals.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Log {
 public:
  void write(std::string line);
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

  // Echo every new line to stderr as well (off by default so tests stay quiet).
  void setEcho(bool echo) { echo_ = echo; }
  bool echo() const { return echo_; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
};

}  // namespace engine
