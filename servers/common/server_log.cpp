/*
 * Renders each log line in full before taking the lock, then writes it with one call under the
 * mutex, so lines of different threads do not mix. Reopen swaps the stream under the same mutex,
 * so a line goes to the old file or the new one.
 */
#include "servers/common/server_log.h"

#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/utf8_text.h"

namespace sky::ops {

namespace {

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the caller's buffer; gmtime's shared one would be a race, since stamps are made
  // outside the lock.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

ServerLog::Format ServerLog::ParseFormat(const std::string& name) {
  if (name == "text") return Format::Text;
  if (name == "json") return Format::Json;
  throw std::invalid_argument("--log-format must be text or json, not '" + Escape(name) + "'");
}

ServerLog::ServerLog(std::string server, Format format, std::filesystem::path file)
    : server_(std::move(server)), format_(format), file_(std::move(file)) {
  if (file_.empty()) {
    out_ = stdout;
  } else {
    Reopen();
  }
}

ServerLog::~ServerLog() {
  std::lock_guard lock(mutex_);
  // Standard output belongs to the process, so it is flushed but not closed.
  if (out_ && out_ != stdout) std::fclose(out_);
  else if (out_) std::fflush(out_);
}

void ServerLog::Reopen() {
  if (file_.empty()) return;
  // The new file is opened before the old one is closed, so when this throws, logging goes on to
  // the old stream.
  std::FILE* next = std::fopen(file_.c_str(), "a");
  if (!next) throw std::runtime_error("cannot open the log file " + file_.string());
  // Line buffering hands each line to the system as it ends, without a Flush.
  std::setvbuf(next, nullptr, _IOLBF, 0);
  std::lock_guard lock(mutex_);
  if (out_ && out_ != stdout) std::fclose(out_);
  out_ = next;
}

std::string ServerLog::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Text::Next(text, i, cp);
    char hex[16];
    // A byte that does not decode is written alone, 0xff as \xff, and decoding resumes at the next
    // byte.
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += hex;
      ++i;
      continue;
    }
    if (Utf8Text::Unprintable(cp)) {
      if (cp < 0x100) std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(cp));
      else std::snprintf(hex, sizeof hex, "\\u{%04X}", static_cast<unsigned>(cp));
      out += hex;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

std::string ServerLog::Render(const std::string& message, const Fields& fields) const {
  if (format_ == Format::Json) {
    nlohmann::ordered_json line;
    line["time"] = Stamp();
    line["server"] = server_;
    line["msg"] = Escape(message);
    // Assigning by key means a field named time, server or msg replaces the value set above, and a
    // repeated key keeps its last value.
    for (const auto& [key, value] : fields) line[Escape(key)] = Escape(value);
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  std::string text = Stamp() + " " + Escape(message);
  for (const auto& [key, value] : fields) {
    std::string quoted;
    // Escape leaves quotes alone because the JSON form has dump for them; here a value such as a
    // "b" must become "a \"b\"" to stay within its quotes.
    for (char c : Escape(value)) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    text += " " + Escape(key) + "=\"" + quoted + "\"";
  }
  return text;
}

void ServerLog::Line(const std::string& message, const Fields& fields) {
  const std::string line = Render(message, fields) + "\n";
  std::lock_guard lock(mutex_);
  if (out_) std::fwrite(line.data(), 1, line.size(), out_);
}

void ServerLog::Flush() {
  std::lock_guard lock(mutex_);
  if (out_) std::fflush(out_);
}

}  // namespace sky::ops
