#pragma once

#include <wx/string.h>

#include <cstdint>

namespace KvDownloader {

// What telemetry reports about the machine. Every failure gives an empty or zero result.

// The processor's name.
wxString GetCPUName();
// Total size in MiB of the volume holding the current directory.
std::uint64_t GetDiskTotalMB();
// Installed physical memory in MiB, rounded down.
std::uint32_t GetMemoryMB();
// The machine's hardware UUID without trailing white space; each step is logged.
wxString getSysUUID();

}  // namespace KvDownloader
