#pragma once

#include <functional>

namespace KvDownloader {

// Ends the program through the toolkit's exit call, the one way the pages and the server API
// client end it.
void ExitApplication();

// Puts another ending in place of the toolkit's (an empty function restores it), so tests can
// see the program asked to end without ending themselves.
void SetExitHandler(std::function<void()> handler);

// The code the process ends with (a KvExitCode); the last one set wins. -1 until one is set.
void SetExitCode(int code);
int GetExitCode();

}  // namespace KvDownloader
