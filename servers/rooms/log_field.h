#pragma once
#include <cstddef>
#include <string>

namespace sky {

// A value that came from a peer, made safe for one line of the server's log and for a reason
// sent back: quoted, with quotes, backslashes, control characters (C0, DEL, C1), line and
// paragraph separators, direction overrides and bytes that are not UTF-8 written as escapes, so
// that no value can end a line, forge another or drive a terminal. Past `maxBytes` of the value
// it is cut, and the mark says how long it was. Unquoted, it fits inside a sentence of ours.
std::string LogField(const std::string& value, size_t maxBytes = 64, bool quoted = true);

}  // namespace sky
