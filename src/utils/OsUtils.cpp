/*
 * Turns the platform layer's answers about the machine into wxString values, read as UTF-8, and
 * whole MiB counts.
 */
#include "utils/OsUtils.h"

#include "base/KvLogger.h"
#include "platform/Platform.h"

namespace KvDownloader {

wxString GetCPUName() {
    return wxString::FromUTF8(Platform::ProcessorName());
}

std::uint64_t GetDiskTotalMB() {
    const DiskSpace space = Platform::QueryDiskSpace(std::string());
    return space.ok ? space.totalBytes / 1048576 : 0;
}

std::uint32_t GetMemoryMB() {
    // Shifting before narrowing keeps large sizes intact: 8 GiB is 8589934592 bytes, too big for
    // 32 bits, but becomes 8192.
    return static_cast<std::uint32_t>(Platform::TotalMemoryBytes() >> 20);
}

wxString getSysUUID() {
    KV_LOG_DEBUG("getSysUUID: start");
    const wxString uuid = wxString::FromUTF8(Platform::MachineUuid(
        [](const std::string& step) { KV_LOG(wxString("[DEBUG] ") + wxString::FromUTF8(step)); }));
    KV_LOG_DEBUG("getSysUUID: done, uuid=%s", uuid);
    wxString trimmed = uuid;
    return trimmed.Trim(true);
}

}  // namespace KvDownloader
