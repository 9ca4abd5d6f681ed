#pragma once
// Waiting in tests for something that happens in another process or on the X server.

#include <functional>

namespace tw::test {

// Polls `condition` every 10 ms for up to `timeoutMs`; returns its last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace tw::test
