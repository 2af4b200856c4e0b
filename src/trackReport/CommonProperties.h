#pragma once

#include <cstdint>
#include <string>

namespace KvDownloader {

// The machine and application figures every telemetry event carries, collected once. UTF-8.
struct CommonProperties {
    std::string app;
    std::string app_id;
    std::string app_type;
    std::string app_version;
    std::string app_device_id;
    std::string data_source;
    std::string device_language;
    std::string device_type;
    std::string manufacturer;
    std::string os;
    std::string os_version;
    std::int32_t ram_size = 0;
    std::int32_t hdd_size = 0;
    std::string cpu_name;
    std::string screen_resolution;

    // Reads the machine, the configuration store and the primary display.
    static CommonProperties Collect();
};

}  // namespace KvDownloader
