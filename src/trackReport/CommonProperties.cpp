/*
 * Gathers figures about the machine, the application and the display into one value, turning wide
 * strings into UTF-8 on the way.
 */
#include "trackReport/CommonProperties.h"

#include <wx/gdicmn.h>
#include <wx/utils.h>

#include "filemanager/ConfigManager.h"
#include "utils/OsUtils.h"

namespace KvDownloader {

namespace {

std::string OsName() {
    const wxOperatingSystemId id = wxGetOsVersion();
    if (id & wxOS_WINDOWS) {
        return "Windows";
    }
    // A system that is neither Windows nor macOS gets an empty name.
    return (id & wxOS_MAC) ? "macOS" : "";
}

}  // namespace

// Fills a fresh value on each call; app_id is not set here and stays empty.
CommonProperties CommonProperties::Collect() {
    ConfigManager* config = ConfigManager::GetInstance();
    CommonProperties p;
    p.app = "pilvo_downloader";
    p.app_type = config->GetPlatformName();
    p.app_version = ConfigManager::GetExecutableName().utf8_string();
    p.app_device_id = getSysUUID().utf8_string();
    p.data_source = "Client";
    p.device_language = config->GetLanguageCodeWide().utf8_string();
    p.device_type = "Desktop";
    p.manufacturer = "Microsoft";
    p.os = OsName();
    p.os_version = wxGetOsDescription().utf8_string();
    p.ram_size = static_cast<std::int32_t>(GetMemoryMB());
    p.hdd_size = static_cast<std::int32_t>(GetDiskTotalMB());
    p.cpu_name = GetCPUName().utf8_string();
    // The client rectangle leaves out the taskbar or menu bar, so 1920 by 1040 usable pixels give
    // "1920&1040".
    const wxRect work = wxGetClientDisplayRect();
    p.screen_resolution = wxString::Format("%d&%d", work.width, work.height).utf8_string();
    return p;
}

}  // namespace KvDownloader
