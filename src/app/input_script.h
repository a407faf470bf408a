#pragma once
#include <istream>
#include <string>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

// A scripted run's events, one a line ('#' starts a comment; T is seconds since the start):
//   T press X Y | T move X Y | T release X Y | T swipe X0 Y0 X1 Y1
//   T click OBJECTNAME | T call CLASS.OPERATION [ARG]
//   T type OBJECTNAME TEXT   (a name with spaces in double quotes; TEXT is the rest of the line)
class InputScript {
 public:
  struct Event {
    enum class Kind { Press, Move, Release, Click, Call, Type };
    Kind kind = Kind::Press;
    double time = 0.0;
    int line = 0;
    Vector2 position;
    std::string target;     // click, type: the object; call: the class
    std::string operation;  // call
    std::string arg;        // call, may be empty; type: the text
  };

  // Throws std::invalid_argument("input line N: ...") for a line it cannot read. A swipe
  // becomes a press at T, a move and a release at the end point in the next frame (`dt`).
  static InputScript Parse(std::istream& in, double dt);

  // Events in time order (stable for equal times).
  const std::vector<Event>& Events() const { return events_; }

 private:
  std::vector<Event> events_;
};

}  // namespace sky
