// Wrapping a long text: the font measures how much of a line fits a piece at a time, so the
// cost follows the length of the text, not the width of its box. The baseline beside it wraps
// by measuring the growing line once per character, whose cost grows with the line's length.
// Prints, for a narrow box (about 6 characters a line) and a wide one (about 60), the ratio of
// the painter's layout to the baseline, and each one's ratio of wide to narrow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/base/utf8_text.h"
#include "platform/sdl/font_finder.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/software_canvas.h"
#include "platform/sdl/text_painter.h"
#include "ratio_reporter.h"

namespace {

constexpr int kPixelSize = 32;
constexpr int kNarrow = 200;
constexpr int kWide = 2000;

std::string LongText() {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "ランキングに登録するなまえを入力 ";
  return text;  // 1,700 characters
}

// Breaks between any two characters, measuring the line with each character added.
size_t GrowingLineWrap(sky::TextPainter& painter, const std::string& text, int maxWidth) {
  size_t lines = 1;
  std::string current;
  for (const std::string_view ch : sky::Utf8Text::Characters(text)) {
    std::string longer = current;
    longer += ch;
    if (!current.empty() && painter.Measure(longer, kPixelSize).x > maxWidth) {
      ++lines;
      longer = std::string(ch);
    }
    current = std::move(longer);
  }
  return lines;
}

template <bool kBaseline>
void Layout(benchmark::State& state) {
  sky::SdlLibrary library(0);
  sky::SoftwareCanvas canvas(64, 64);
  sky::TextPainter painter(canvas.Renderer(), sky::FontFinder::Find(std::string(SKYHOP_SOURCE_DIR) + "/assets"));
  const std::string text = LongText();
  const int width = static_cast<int>(state.range(0));
  size_t lines = 0;
  for (auto _ : state) {
    lines = kBaseline ? GrowingLineWrap(painter, text, width) : painter.Layout(text, kPixelSize, width).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void PainterLayout(benchmark::State& state) { Layout<false>(state); }
void GrowingLine(benchmark::State& state) { Layout<true>(state); }

BENCHMARK(PainterLayout)->Arg(kNarrow)->Arg(kWide)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(GrowingLine)->Arg(kNarrow)->Arg(kWide)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  sky::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const char* name, int width) {
    auto it = reporter.times.find(std::string(name) + "/" + std::to_string(width) + "/min_time:0.500");
    return it == reporter.times.end() ? 0.0 : it->second;
  };
  const double ours[] = {time("PainterLayout", kNarrow), time("PainterLayout", kWide)};
  const double base[] = {time("GrowingLine", kNarrow), time("GrowingLine", kWide)};
  if (ours[0] > 0 && ours[1] > 0 && base[0] > 0 && base[1] > 0) {
    std::printf("ratio painter layout / growing-line baseline, %d px box: %.2f\n", kNarrow, ours[0] / base[0]);
    std::printf("ratio painter layout / growing-line baseline, %d px box: %.2f\n", kWide, ours[1] / base[1]);
    std::printf("ratio %d px box / %d px box: painter %.2f, baseline %.2f\n", kWide, kNarrow,
                ours[1] / ours[0], base[1] / base[0]);
  }
  benchmark::Shutdown();
  return 0;
}
