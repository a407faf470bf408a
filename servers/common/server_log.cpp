#include "servers/common/server_log.h"

#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sky::ops {

namespace {

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The length of the UTF-8 sequence at `i` and its code point, or 0 when it is no character.
size_t Decode(const std::string& s, size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool Unsafe(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
         cp == 0x200F || cp == 0x061C;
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
  if (out_ && out_ != stdout) std::fclose(out_);
  else if (out_) std::fflush(out_);
}

void ServerLog::Reopen() {
  if (file_.empty()) return;
  std::FILE* next = std::fopen(file_.c_str(), "a");
  if (!next) throw std::runtime_error("cannot open the log file " + file_.string());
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
    const size_t n = Decode(text, i, cp);
    char hex[16];
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += hex;
      ++i;
      continue;
    }
    if (Unsafe(cp)) {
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
    for (const auto& [key, value] : fields) line[Escape(key)] = Escape(value);
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  std::string text = Stamp() + " " + Escape(message);
  for (const auto& [key, value] : fields) {
    std::string quoted;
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
