// loudness FILE.wav [--from S] [--to S]: how loud a mix is, as a loudness meter reads it
// (integrated LUFS, K-weighted and gated per ITU-R BS.1770-4), its true peak, the share of its
// energy below 400 Hz and its clipped samples. Made for `airport --audio-out`'s files; reads any
// 16/24/32-bit PCM or 32-bit float WAV. Exit 2 on a bad argument or an unreadable file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/loudness.h"

int main(int argc, char** argv) {
  std::string file;
  double from = 0.0, to = 0.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    char* end = nullptr;
    if ((a == "--from" || a == "--to") && i + 1 < argc) {
      const double v = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(v >= 0.0)) {
        std::fprintf(stderr, "loudness: %s: expected seconds, got \"%s\"\n", a.c_str(), argv[i]);
        return 2;
      }
      (a == "--from" ? from : to) = v;
    } else if (file.empty() && a.rfind("--", 0) != 0) {
      file = a;
    } else {
      std::fprintf(stderr, "usage: loudness FILE.wav [--from SECONDS] [--to SECONDS]\n");
      return 2;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: loudness FILE.wav [--from SECONDS] [--to SECONDS]\n");
    return 2;
  }
  std::string error;
  const auto wave = audio::readWav(file, &error);
  if (!wave) {
    std::fprintf(stderr, "loudness: %s\n", error.c_str());
    return 2;
  }
  const auto r = audio::measureLoudness(*wave, from, to);
  std::printf("file            %s\n", file.c_str());
  std::printf("seconds         %.2f (%d Hz, %d channel%s)\n", r.seconds, wave->rate, wave->channels, wave->channels == 1 ? "" : "s");
  std::printf("integrated      %.2f LUFS\n", r.integratedLufs);
  std::printf("true peak       %.2f dBTP\n", r.truePeakDb);
  std::printf("below 400 Hz    %.1f%%\n", 100.0 * r.lowShare);
  std::printf("clipped         %lld samples\n", r.clipped);
  return 0;
}
