// The demo installer package, built as PilvoSetup_2.1.0_x64.exe. It behaves as the installer
// expects of a real package: silent mode "/S", target folder "/CUSTOM_INSTALL_DIR=<folder>"
// (the folder may arrive still wrapped in double quotes), a few seconds of work, the product
// written into the folder as "Pilvo.exe", exit code 0.
//
// Variants for tests, read from the environment (a package started by the installer inherits
// it): KV_DEMO_INSTALL_MS the duration of the work in ms (default 3000), KV_DEMO_EXIT_CODE the
// exit code after installing, KV_DEMO_HANG=1 installs and then never returns.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace KvDownloader {
namespace Res {
extern const unsigned char demo_product[];
extern const std::uint32_t demo_product_len;
}  // namespace Res
}  // namespace KvDownloader

namespace fs = std::filesystem;
using KvDownloader::Res::demo_product;
using KvDownloader::Res::demo_product_len;

namespace {

const char kVersion[] = "2.1.0";
const std::string kDirSwitch = "/CUSTOM_INSTALL_DIR=";

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::atoi(v) : fallback;
}

std::string Unquote(std::string s) {
    if (!s.empty() && s.front() == '"') {
        s.erase(0, 1);
    }
    if (!s.empty() && s.back() == '"') {
        s.pop_back();
    }
    return s;
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Written under a temporary name and renamed, so a half-written file never carries the
// final name.
bool WriteFile(const fs::path& path, const void* data, std::size_t size, bool executable) {
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code ec;
    if (executable) {
        fs::permissions(part,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ec);
    }
    fs::rename(part, path, ec);
    return !ec;
}

bool WriteText(const fs::path& path, const std::string& text) {
    return WriteFile(path, text.data(), text.size(), false);
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    std::string folder;
    std::string log = "PilvoSetup " + std::string(kVersion) + " (demo)\n";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        log += "arg[" + std::to_string(i) + "]=" + arg + "\n";
        if (arg == "/S") {
            silent = true;
        } else if (arg.compare(0, kDirSwitch.size(), kDirSwitch) == 0) {
            folder = Unquote(arg.substr(kDirSwitch.size()));
        }
    }
    if (!silent || folder.empty()) {
        std::cerr << "usage: " << argv[0] << " /S /CUSTOM_INSTALL_DIR=<folder>\n";
        return 2;
    }

    const int totalMs = EnvInt("KV_DEMO_INSTALL_MS", 3000);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::cerr << "PilvoSetup: cannot create " << folder << ": " << ec.message() << "\n";
        return 3;
    }
    const fs::path dir(folder);
    Pause(totalMs / 3);
    if (!WriteFile(dir / "Pilvo.exe", demo_product, demo_product_len, true)) {
        std::cerr << "PilvoSetup: cannot write Pilvo.exe into " << folder << "\n";
        return 4;
    }
    Pause(totalMs / 3);
    if (!WriteText(dir / "version.txt", std::string(kVersion) + "\n") ||
        !WriteText(dir / "install.log", log)) {
        std::cerr << "PilvoSetup: cannot write into " << folder << "\n";
        return 4;
    }
    Pause(totalMs - 2 * (totalMs / 3));

    if (EnvInt("KV_DEMO_HANG", 0) != 0) {
        for (;;) {
            Pause(1000);
        }
    }
    return EnvInt("KV_DEMO_EXIT_CODE", 0);
}
