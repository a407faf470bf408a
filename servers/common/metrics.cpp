/*
 * Keeps metric families in one map under one mutex and renders them as Prometheus text. A family
 * must be declared before Add, Set or Observe can write to it; these go through At, which checks
 * the kind and creates a series on its first use. A series is keyed by its rendered label text, so
 * Text copies the key straight into the output.
 */
#include "servers/common/metrics.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace sky::ops {

namespace {

bool IsMetricName(const std::string& name) {
  // The casts matter: isdigit and isalnum are undefined for a negative char, which a byte above
  // 0x7f can be.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ':') return false;
  return true;
}

bool IsLabelName(const std::string& name) {
  // Unlike metric names, label names take no colon, and Prometheus reserves a leading "__" for
  // itself. The search is pinned to position 0, so "a__b" passes and "__a" does not.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || name.rfind("__", 0) == 0)
    return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Label values and help texts escape backslashes, quotes (values only) and line ends.
std::string Escape(const std::string& text, bool quotes) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '"' && quotes) out += "\\\"";
    else out += c;
  }
  return out;
}

std::string Number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // The shortest form that reads back as the same number.
  char text[64];
  // 0.0025 reads back at the first try, while 1234567 gives 1.23457e+06 at six digits and is right
  // at seven. Seventeen digits are enough for every finite double, so the loop ends with an exact
  // text.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

const char* KindName(Metrics::Kind kind) {
  switch (kind) {
    case Metrics::Kind::Counter: return "counter";
    case Metrics::Kind::Gauge: return "gauge";
    default: return "histogram";
  }
}

}  // namespace

const std::vector<double>& Metrics::SecondBuckets() {
  static const std::vector<double> buckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                              0.1,   0.25,   0.5,   1.0,  2.5,   5.0, 10.0};
  return buckets;
}

void Metrics::Declare(const std::string& name, Kind kind, const std::string& help) {
  if (!IsMetricName(name)) throw std::invalid_argument("not a metric name: " + name);
  std::lock_guard lock(mutex_);
  // emplace leaves an existing family alone, so a second declaration throws without touching its
  // figures.
  if (!families_.emplace(name, Family{kind, help, {}}).second)
    throw std::invalid_argument("metric declared twice: " + name);
}

// Keeps the order given: {a,1},{b,2} becomes a="1",b="2", and the same labels in another order
// name another series. Callers must keep to one order.
std::string Metrics::LabelText(const Labels& labels) {
  std::string text;
  for (const auto& [key, value] : labels) {
    if (!IsLabelName(key)) throw std::invalid_argument("not a label name: " + key);
    text += (text.empty() ? "" : ",") + key + "=\"" + Escape(value, true) + "\"";
  }
  return text;
}

// The caller must hold mutex_, which is not recursive, and use the reference only while holding
// it.
Metrics::Series& Metrics::At(const std::string& name, Kind kind, const Labels& labels) {
  auto it = families_.find(name);
  if (it == families_.end()) throw std::invalid_argument("metric not declared: " + name);
  if (it->second.kind != kind) throw std::invalid_argument("metric of another kind: " + name);
  // The label text is built before the map is touched, so a bad label name throws without leaving
  // an empty series behind.
  Series& s = it->second.series[LabelText(labels)];
  if (kind == Kind::Histogram && s.buckets.empty()) s.buckets.assign(SecondBuckets().size(), 0);
  return s;
}

void Metrics::Add(const std::string& name, double by, const Labels& labels) {
  std::lock_guard lock(mutex_);
  auto it = families_.find(name);
  // An unknown name or a histogram counts as a counter here, so that At throws the fitting error;
  // a negative amount is refused before that.
  const Kind kind = it != families_.end() && it->second.kind == Kind::Gauge ? Kind::Gauge : Kind::Counter;
  if (kind == Kind::Counter && by < 0) throw std::invalid_argument("a counter only grows: " + name);
  At(name, kind, labels).value += by;
}

void Metrics::Set(const std::string& name, double value, const Labels& labels) {
  std::lock_guard lock(mutex_);
  At(name, Kind::Gauge, labels).value = value;
}

void Metrics::Observe(const std::string& name, double seconds, const Labels& labels) {
  std::lock_guard lock(mutex_);
  Series& s = At(name, Kind::Histogram, labels);
  const auto& bounds = SecondBuckets();
  // Buckets are cumulative: 0.03 s raises the 0.05 bucket and every larger one. An observation
  // above 10 s raises none of them and shows only in the count and the sum.
  for (size_t i = 0; i < bounds.size(); ++i)
    if (seconds <= bounds[i]) ++s.buckets[i];
  s.sum += seconds;
  ++s.count;
}

// Looks up with find rather than At, so reading creates no series and an undeclared name gives 0
// instead of throwing.
double Metrics::Value(const std::string& name, const Labels& labels) const {
  std::lock_guard lock(mutex_);
  auto it = families_.find(name);
  if (it == families_.end()) return 0.0;
  auto s = it->second.series.find(LabelText(labels));
  if (s == it->second.series.end()) return 0.0;
  return it->second.kind == Kind::Histogram ? static_cast<double>(s->second.count) : s->second.value;
}

std::string Metrics::Text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& [name, family] : families_) {
    out += "# HELP " + name + " " + Escape(family.help, false) + "\n";
    out += "# TYPE " + name + " " + KindName(family.kind) + "\n";
    // A counter or gauge not yet written shows as 0 from the first scrape. The bare line goes once
    // a series exists, and an unused histogram has only its two header lines.
    if (family.series.empty() && family.kind != Kind::Histogram) out += name + " 0\n";
    for (const auto& [labels, s] : family.series) {
      const std::string braces = labels.empty() ? "" : "{" + labels + "}";
      if (family.kind != Kind::Histogram) {
        out += name + braces + " " + Number(s.value) + "\n";
        continue;
      }
      // The bound joins the series' own labels in one pair of braces, as in {route="a",le="0.1"},
      // so the comma is needed only when there are labels.
      const std::string sep = labels.empty() ? "" : labels + ",";
      const auto& bounds = SecondBuckets();
      for (size_t i = 0; i < bounds.size(); ++i)
        out += name + "_bucket{" + sep + "le=\"" + Number(bounds[i]) + "\"} " + std::to_string(s.buckets[i]) + "\n";
      // The +Inf bucket holds every observation, so it is the count itself.
      out += name + "_bucket{" + sep + "le=\"+Inf\"} " + std::to_string(s.count) + "\n";
      out += name + "_sum" + braces + " " + Number(s.sum) + "\n";
      out += name + "_count" + braces + " " + std::to_string(s.count) + "\n";
    }
  }
  return out;
}

}  // namespace sky::ops
