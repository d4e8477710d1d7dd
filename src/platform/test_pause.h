#pragma once
// Points where the program can be made to stop and wait to be killed, for the tests that end it
// with SIGKILL in the middle of a write: GLEANWRIGHT_TEST_PAUSE names the point. Unset (always,
// outside those tests) a point costs one comparison.
namespace gw::platform {

// When GLEANWRIGHT_TEST_PAUSE equals name: prints "test pause: " + name on standard output and
// waits until the process is killed. Otherwise returns at once.
void TestPausePoint(const char* name);

}  // namespace gw::platform
