#pragma once
// The console report of a benchmark run that also remembers each benchmark's time per
// iteration, so that a bench's main can print the ratios it is about.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace sky::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;  // by full benchmark name
};

}  // namespace sky::bench
