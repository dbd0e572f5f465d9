/*
 * Turns a list of plans into one text and reads such a text back. The reader cuts the text into
 * lines, then walks them with one index that moves on past each accepted line; the first line that
 * does not fit makes it return an empty list, dropping plans already read.
 */
#include "spectral/fft/fft_alternatives.h"

#include <charconv>

#include "spectral/fft/fft.h"

std::string FFTAlternativesText(const std::vector<FFTAlternative>& plans) {
  std::string text = std::string(kFFTAlternativesHeader) + "\n";
  for (const FFTAlternative& p : plans) {
    text += std::to_string(p.n) + (p.forward ? " forward\n" : " inverse\n") + p.wisdom;
    // Wisdom without a final newline gets one here, or the next plan's length line would run on
    // from it.
    if (!p.wisdom.empty() && p.wisdom.back() != '\n') text += '\n';
  }
  return text;
}

namespace {

// "<n> forward" or "<n> inverse", n a length the transform has.
bool ReadLength(std::string_view line, FFTAlternative& to) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view direction = line.substr(space + 1);
  if (direction != "forward" && direction != "inverse") return false;
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + space, n);
  if (ec != std::errc() || end != line.data() + space) return false;
  // A power of two shares no bit with the number below it: 1024 & 1023 is 0, while 1000 & 999 is
  // 992 and is refused.
  if (n < 2 || n > kMaxRealFFTSize || (n & (n - 1)) != 0) return false;
  to.n = n;
  to.forward = direction == "forward";
  return true;
}

}  // namespace

std::vector<FFTAlternative> ReadFFTAlternatives(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    // Without a closing newline find gives npos, so the minimum ends the last line at the text's
    // end.
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty() || lines[0] != kFFTAlternativesHeader) return {};
  std::vector<FFTAlternative> plans;
  for (size_t i = 1; i < lines.size();) {
    FFTAlternative plan;
    if (!ReadLength(lines[i++], plan)) return {};
    if (i == lines.size() || !lines[i].starts_with("(fftw")) return {};
    plan.wisdom.append(lines[i++]).append("\n");
    for (;; ++i) {
      if (i == lines.size()) return {};
      if (lines[i] == ")") break;
      if (!lines[i].starts_with("  (")) return {};
      plan.wisdom.append(lines[i]).append("\n");
    }
    plan.wisdom.append(")\n");
    ++i;
    plans.push_back(std::move(plan));
  }
  return plans;
}
