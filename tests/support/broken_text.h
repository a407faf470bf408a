#pragma once
// A table case for the text formats: a broken input and where and what its error must say.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/base/load_error.h"

namespace sky::test {

struct BrokenText {
  const char* name;
  const char* text;
  const char* where;  // "file:line:column:"
  const char* says;
};

// Failures show the case name rather than the struct's bytes.
inline void PrintTo(const BrokenText& c, std::ostream* out) { *out << c.name; }

// `parse(text)` must throw a LoadError that starts with c.where and mentions c.says.
template <class Parse>
void ExpectLoadErrorAt(const BrokenText& c, Parse parse) {
  try {
    parse(c.text);
    ADD_FAILURE() << "no error for: " << c.text;
  } catch (const LoadError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

}  // namespace sky::test
