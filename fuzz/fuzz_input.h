// Helpers the fuzz harnesses share: a private scratch folder per process, and splitting one
// fuzz input into several named files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

// A folder under the temp folder for this process, emptied by clear() between inputs.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "airport-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ::abort();
    path_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void clear() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) std::filesystem::remove_all(e.path(), ec);
  }

 private:
  std::filesystem::path path_;
};

inline void write(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits an input into a first part and named parts: every line "@@ NAME" starts a part called
// NAME. An input without such lines is one part.
struct Parts {
  std::string first;
  std::vector<std::pair<std::string, std::string>> named;
};

inline Parts split(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Parts out;
  std::string* current = &out.first;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (line.substr(0, 3) == "@@ ") {
      out.named.emplace_back(std::string(line.substr(3)), std::string());
      current = &out.named.back().second;
    } else {
      current->append(line);
      if (end < text.size()) current->push_back('\n');
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace fuzz
