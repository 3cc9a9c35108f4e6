#include "platform/services.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {

void Haptics::setEnabled(bool on) {
  enabled_ = on;
  if (store_) store_->setInt(kSettingKey, on ? 1 : 0);
}

bool Haptics::enabled() const { return store_ ? store_->getInt(kSettingKey, 1) != 0 : enabled_; }

std::string newGuid() {
  // The device's entropy and the clock together, in case random_device is deterministic.
  static std::mt19937_64 source = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       static_cast<unsigned>(std::chrono::high_resolution_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  unsigned char b[16];
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t v = source();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char buf[37];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return buf;
}

void Analytics::initialize() {
  records_.push_back({Record::Kind::Initialize, {}});
  if (log_) log_->write("analytics: initialize");
}

void Analytics::setCustomDimension1(std::string text) {
  if (log_) log_->write("analytics: custom dimension 1 = " + text);
  records_.push_back({Record::Kind::CustomDimension1, std::move(text)});
}

void ScreenCapture::note(const std::string& line) {
  if (log_) log_->write("screen capture: " + line);
}

void ScreenCapture::requestCapture(std::filesystem::path pngPath) {
  ++requests_;
  pending_.push_back(std::move(pngPath));
}

void ScreenCapture::endOfFrame() {
  // A backend may request another capture while writing; that one waits for the next frame.
  std::vector<std::filesystem::path> queue;
  queue.swap(pending_);
  for (const auto& path : queue) {
    if (!backend_) {
      note("no renderer in headless mode, skipped " + path.string());
    } else if (backend_(path)) {
      ++written_;
    } else {
      note("failed to write " + path.string());
    }
  }
}

float Random::value() {
  // Dividing by 2^32 - 1 makes both 0 and 1 reachable, as the game's ranges expect.
  double v = static_cast<double>(next()) / 4294967295.0;
  return static_cast<float>(v);
}

float Random::range(float min, float max) {
  double v = static_cast<double>(next()) / 4294967295.0;
  double r = static_cast<double>(min) + (static_cast<double>(max) - min) * v;
  float lo = std::min(min, max), hi = std::max(min, max);
  // Rounding to float must not step past the bounds.
  return std::clamp(static_cast<float>(r), lo, hi);
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Rejection keeps every outcome equally likely; at most half the draws are ever rejected.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t u;
  do {
    u = next();
  } while (u >= limit);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(u % span));
}

}  // namespace engine
