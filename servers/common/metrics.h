#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sky::ops {

// The figures a server serves on /metrics, in Prometheus's text format: counters and gauges by
// label values, and histograms of seconds over fixed buckets. Every call is safe from any
// thread; a family is declared once with its help text before its first figure.
class Metrics {
 public:
  enum class Kind { Counter, Gauge, Histogram };
  using Labels = std::vector<std::pair<std::string, std::string>>;

  // Buckets of a histogram of seconds, from a millisecond to ten seconds.
  static const std::vector<double>& SecondBuckets();

  // Throws std::invalid_argument for a name that is not a metric name, or declared twice.
  void Declare(const std::string& name, Kind kind, const std::string& help);
  void Add(const std::string& name, double by = 1.0, const Labels& labels = {});
  void Set(const std::string& name, double value, const Labels& labels = {});
  void Observe(const std::string& name, double seconds, const Labels& labels = {});
  // A figure as it stands (0 for one never written); for histograms, the count of observations.
  double Value(const std::string& name, const Labels& labels = {}) const;

  std::string Text() const;

 private:
  struct Series {
    double value = 0.0;               // counters and gauges
    std::vector<uint64_t> buckets;    // histograms: observations at or below each bound
    double sum = 0.0;
    uint64_t count = 0;
  };
  struct Family {
    Kind kind;
    std::string help;
    std::map<std::string, Series> series;  // by the rendered label set
  };
  Series& At(const std::string& name, Kind kind, const Labels& labels);
  static std::string LabelText(const Labels& labels);

  mutable std::mutex mutex_;
  std::map<std::string, Family> families_;
};

}  // namespace sky::ops
