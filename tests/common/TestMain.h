#pragma once

#include <functional>

namespace KvTest {

// Entry points of the test binaries. Both give the process private folders first.
// Toolkit base only (no windows).
int RunUnitTests(int argc, char** argv);
// Full GUI toolkit, initialised once, for tests that build real windows or need an event loop.
int RunGuiTests(int argc, char** argv);

// How often code under test asked the application to end its main loop (GUI tests).
int ExitMainLoopRequests();

// Runs the toolkit's pending events for about ms milliseconds.
void PumpEvents(int ms);
// Runs pending events until done() holds (true) or timeoutMs has passed (false).
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Runs events until none is pending, so input the X server has already sent is handled
// (false when events kept coming for timeoutMs).
bool PumpPending(int timeoutMs);

}  // namespace KvTest
