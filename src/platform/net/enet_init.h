#pragma once

namespace sky {

// ENet's process-wide start-up, done once before the first host is made.
void EnsureEnetStarted();

}  // namespace sky
