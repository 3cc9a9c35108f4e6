// The game's sound on the desktop's OpenAL device. A machine with no sound card (CI) can still
// hear it: OpenAL Soft's "wave" driver writes the real mix into a file, which these tests read.
// Without a device the game says so once and plays on silent. Needs a display (Xvfb in
// scripts/test.sh); without one the tests are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class WindowedSound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    dir = fs::temp_directory_path() / ("airport_sound_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs the game in a small window; its exit code, with what it printed in `output`.
  int run(const std::string& env, const std::string& flags) {
    const std::string cmd = env + " " + AIRPORT_EXE + " --screen 270x480 --quality low --data-dir " +
                            (dir / "data").string() + " " + flags + " > " + (dir / "out.txt").string() + " 2>&1";
    const int code = std::system(cmd.c_str());
    std::ifstream in(dir / "out.txt");
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  }
  int count(const std::string& needle) const {
    int n = 0;
    for (auto at = output.find(needle); at != std::string::npos; at = output.find(needle, at + 1)) ++n;
    return n;
  }

  fs::path dir;
  std::string output;
};

// The samples of a WAV file's data chunk as floats (16-bit or 32-bit float, any channels).
std::vector<float> wavSamples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> d((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> out;
  int bits = 0;
  bool isFloat = false;
  for (std::size_t i = 12; i + 8 <= d.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, &d[i + 4], 4);
    if (std::memcmp(&d[i], "fmt ", 4) == 0 && i + 24 <= d.size()) {
      std::uint16_t format = 0, b = 0;
      std::memcpy(&format, &d[i + 8], 2);
      std::memcpy(&b, &d[i + 22], 2);
      bits = b;
      // 3 is float; 0xFFFE (extensible) keeps its kind in a sub-format the wave driver sets to
      // float for 32 bits.
      isFloat = format == 3 || (format == 0xFFFE && bits == 32);
    }
    if (std::memcmp(&d[i], "data", 4) == 0) {
      const std::size_t end = std::min(d.size(), i + 8 + size);
      for (std::size_t k = i + 8; k + bits / 8 <= end; k += bits / 8) {
        if (bits == 16) {
          std::int16_t s = 0;
          std::memcpy(&s, &d[k], 2);
          out.push_back(s / 32768.0f);
        } else if (bits == 32 && isFloat) {
          float s = 0.0f;
          std::memcpy(&s, &d[k], 4);
          out.push_back(s);
        }
      }
      break;
    }
    i += 8 + size;
  }
  return out;
}

}  // namespace

TEST_F(WindowedSound, the_device_opens_and_plays_the_music_and_effects_without_clipping) {
  const fs::path wav = dir / "mix.wav", conf = dir / "alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav.string() << "\n";
  ASSERT_EQ(run("ALSOFT_CONF=" + conf.string(), "--frames 240"), 0) << output;
  EXPECT_EQ(count("audio: OpenAL on"), 1) << output;
  const auto samples = wavSamples(wav);
  ASSERT_GT(samples.size(), 44100u) << "no mix was written";
  double sum = 0.0;
  float peak = 0.0f;
  for (float s : samples) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, std::abs(s));
  }
  const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
  EXPECT_GT(rms, 0.005) << "the mix is silent";
  EXPECT_LT(peak, 0.99f) << "the mix clips";
}

TEST_F(WindowedSound, without_a_sound_device_it_says_so_once_and_plays_on_silent) {
  const fs::path shot = dir / "shot.png";
  ASSERT_EQ(run("ALSOFT_CONF=/dev/null ALSOFT_DRIVERS=none-here", "--frames 30 --screenshot " + shot.string()), 0) << output;
  EXPECT_EQ(count("audio: no sound device"), 1) << output;
  EXPECT_EQ(count("the game goes on silent"), 1) << output;
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(WindowedSound, muted_it_opens_no_device_at_all) {
  const fs::path wav = dir / "mix.wav", conf = dir / "alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav.string() << "\n";
  ASSERT_EQ(run("ALSOFT_CONF=" + conf.string(), "--frames 30 --mute"), 0) << output;
  EXPECT_EQ(count("audio:"), 0) << output;
  EXPECT_FALSE(fs::exists(wav));
}
