// The simulator's `call` lines: their argument text becomes what the operation takes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/simulator.h"

namespace sky {
namespace {

// Checks how the text after a `call` line becomes an OperationArg. Each case builds an operation
// that does nothing but declares one argument kind, then compares what Simulator::CallArgument
// returns or the message it throws.
OperationInfo Taking(OperationInfo::ArgKind kind) { return {[](const OperationArg&) {}, kind}; }

TEST(SimulatorCall, TheArgumentTakesTheOperationsKind) {
  using Kind = OperationInfo::ArgKind;
  EXPECT_EQ(Simulator::CallArgument(Taking(Kind::Float), "R.SetLevel", "0.5"), OperationArg(0.5f));
  EXPECT_EQ(Simulator::CallArgument(Taking(Kind::Float), "R.SetLevel", "-2e1"),
            OperationArg(-20.0f));
  EXPECT_EQ(Simulator::CallArgument(Taking(Kind::String), "R.SetName", "ウサギ 2"),
            OperationArg(std::string("ウサギ 2")));
  EXPECT_EQ(Simulator::CallArgument(Taking(Kind::None), "R.Ping", ""), OperationArg());
  // 1e99 is a finite double, but above a float's largest value of about 3.4e38, so it must be
  // refused like nan and inf.
  for (const char* bad : {"", "half", "0.5x", "nan", "inf", "1e99"}) {
    try {
      Simulator::CallArgument(Taking(Kind::Float), "R.SetLevel", bad);
      ADD_FAILURE() << "took '" << bad << "'";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("R.SetLevel takes a number, not '") + bad + "'");
    }
  }
}

}  // namespace
}  // namespace sky
