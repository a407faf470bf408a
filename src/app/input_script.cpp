/*
 * Reads a text script line by line into a list of timed events. Each line gives a time and a verb,
 * and the verb's branch reads the remaining words from the same stream, so the order of the reads
 * is the grammar. Bad input leaves through Fail with its line number, and no partial script is
 * returned. The list is sorted by time at the end, so lines may stand in any order.
 */
#include "app/input_script.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "app/option_values.h"

namespace sky {

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::invalid_argument("input line " + std::to_string(line) + ": " + what);
}

// Times up to a day after the start; pointer positions within a million pixels of the screen.
constexpr double kLastTime = 24 * 3600;
constexpr double kFarthest = 1e6;

// Takes the next word and has OptionValues check it against lo and hi; its invalid_argument is
// caught and thrown again with the line number in front.
double ReadNumber(std::istringstream& words, int line, const char* what, double lo, double hi) {
  std::string w;
  if (!(words >> w)) Fail(line, std::string("missing ") + what);
  try {
    return OptionValues::Number(what, w, lo, hi);
  } catch (const std::invalid_argument& e) {
    Fail(line, e.what());
  }
}

Vector2 ReadPoint(std::istringstream& words, int line) {
  const double x = ReadNumber(words, line, "x", -kFarthest, kFarthest);
  const double y = ReadNumber(words, line, "y", -kFarthest, kFarthest);
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Refuses leftovers, so "1 press 10 20 30" is an error instead of quietly losing the 30.
void ExpectEnd(std::istringstream& words, int line) {
  std::string extra;
  if (words >> extra) Fail(line, "unexpected '" + extra + "'");
}

}  // namespace

InputScript InputScript::Parse(std::istream& in, double dt) {
  InputScript script;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    // Cut before any parsing, quotes included, so neither an object name nor typed text can hold a
    // '#'.
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    std::string first;
    // Blank and comment-only lines are skipped but were already counted, so error messages match
    // the file.
    if (!(words >> first)) continue;
    std::istringstream timeWord(first);
    Event e;
    e.line = line;
    e.time = ReadNumber(timeWord, line, "time", 0, kLastTime);
    std::string verb;
    if (!(words >> verb)) Fail(line, "missing event after the time");
    if (verb == "press" || verb == "move" || verb == "release") {
      e.kind = verb == "press" ? Event::Kind::Press
               : verb == "move" ? Event::Kind::Move : Event::Kind::Release;
      e.position = ReadPoint(words, line);
      ExpectEnd(words, line);
      script.events_.push_back(e);
    } else if (verb == "swipe") {
      const Vector2 from = ReadPoint(words, line);
      const Vector2 to = ReadPoint(words, line);
      ExpectEnd(words, line);
      e.kind = Event::Kind::Press;
      e.position = from;
      script.events_.push_back(e);
      // The same event is altered and pushed again, each push storing a copy. With dt 0.02, "2
      // swipe 0 0 100 50" gives a press at 2 on (0, 0), then a move and a release at 2.02 on (100,
      // 50).
      e.time += dt;
      e.kind = Event::Kind::Move;
      e.position = to;
      script.events_.push_back(e);
      e.kind = Event::Kind::Release;
      script.events_.push_back(e);
    } else if (verb == "click") {
      e.kind = Event::Kind::Click;
      // The rest of the line: object names may hold spaces.
      std::getline(words, e.target);
      e.target.erase(0, e.target.find_first_not_of(" \t"));
      // For an empty name find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase is
      // harmless. The \r goes too, for files with Windows line ends.
      e.target.erase(e.target.find_last_not_of(" \t\r") + 1);
      if (e.target.empty()) Fail(line, "click needs an object name");
      script.events_.push_back(e);
    } else if (verb == "call") {
      e.kind = Event::Kind::Call;
      std::string what;
      if (!(words >> what)) Fail(line, "call needs CLASS.OPERATION");
      // The first dot splits, so "A.B.C" is class A with operation "B.C"; a dot at either end is
      // refused.
      const auto dot = what.find('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == what.size())
        Fail(line, "call needs CLASS.OPERATION, not '" + what + "'");
      e.target = what.substr(0, dot);
      e.operation = what.substr(dot + 1);
      std::getline(words, e.arg);
      e.arg.erase(0, e.arg.find_first_not_of(" \t"));
      e.arg.erase(e.arg.find_last_not_of(" \t\r") + 1);
      script.events_.push_back(e);
    } else if (verb == "type") {
      e.kind = Event::Kind::Type;
      words >> std::ws;
      if (words.peek() == '"') {
        words.get();
        if (!std::getline(words, e.target, '"')) Fail(line, "type: the quoted name has no end");
        // Drops just the one separating space; further spaces belong to the text, which unlike a
        // click's name or a call's argument is not trimmed.
        if (words.peek() == ' ') words.get();
      } else if (!(words >> e.target)) {
        Fail(line, "type needs an object name");
      } else if (words.peek() == ' ') {
        words.get();
      }
      // Only a quoted empty name gets this far, as an unquoted read yields at least one character.
      if (e.target.empty()) Fail(line, "type needs an object name");
      std::getline(words, e.arg);
      e.arg.erase(e.arg.find_last_not_of("\r") + 1);
      script.events_.push_back(e);
    } else {
      Fail(line, "unknown event '" + verb + "'");
    }
  }
  // Stability matters for a swipe, whose move and release share one time and have to stay in that
  // order.
  std::stable_sort(script.events_.begin(), script.events_.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  return script;
}

}  // namespace sky
