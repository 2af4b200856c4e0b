// The user's settings store on systems without a registry: one small text file per key under
// the user's config folder, each line "name=value" with "\" escapes, replaced atomically.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "platform/Platform.h"

namespace KvDownloader {

namespace {

// Lower-case name -> (name as first written, value).
using ValueMap = std::map<std::string, std::pair<std::string, std::string>>;

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.config";
    }
    const passwd* pw = getpwuid(geteuid());
    return (pw && pw->pw_dir) ? std::string(pw->pw_dir) + "/.config" : std::string();
}

std::string StoreRoot() {
    const std::string config = ConfigHome();
    return config.empty() ? std::string() : config + "/PilvoInstaller/registry";
}

// "SOFTWARE\PLAPP" -> "<root>/software/plapp.key"; empty for a key that could leave the store.
std::string KeyFile(const std::string& key) {
    std::string path = StoreRoot();
    if (path.empty() || key.empty()) {
        return std::string();
    }
    std::istringstream parts(Lower(key));
    for (std::string part; std::getline(parts, part, '\\');) {
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
            return std::string();
        }
        path += "/" + part;
    }
    return key.back() == '\\' ? std::string() : path + ".key";
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '=':
                out += "\\=";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Undoes Escape up to the first unescaped stop character; returns the position after it.
size_t Unescape(const std::string& line, size_t pos, char stop, std::string* out) {
    for (; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == stop) {
            return pos + 1;
        }
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        *out += c;
    }
    return std::string::npos;
}

// A key holds a few short values; a key file past this is not one of ours.
constexpr std::size_t kMaxKeyBytes = 64 * 1024;

bool ReadKey(const std::string& file, ValueMap* values) {
    std::string text;
    if (!Platform::ReadSmallFile(file, kMaxKeyBytes, &text)) {
        return false;
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string name, value;
        const size_t rest = Unescape(line, 0, '=', &name);
        if (rest == std::string::npos || name.empty()) {
            continue;
        }
        Unescape(line, rest, '\n', &value);
        (*values)[Lower(name)] = {name, value};
    }
    return true;
}

bool MakeDirs(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st;
        return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (errno != ENOENT) {
        return false;
    }
    const size_t slash = dir.rfind('/');
    if (slash == 0 || slash == std::string::npos || !MakeDirs(dir.substr(0, slash))) {
        return false;
    }
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A reader never sees half a key: the new content goes to a temporary file that replaces the
// old one in a single rename.
bool WriteKey(const std::string& file, const ValueMap& values) {
    std::string text;
    for (const auto& entry : values) {
        text += Escape(entry.second.first) + "=" + Escape(entry.second.second) + "\n";
    }
    const std::string dir = file.substr(0, file.rfind('/'));
    if (!MakeDirs(dir)) {
        return false;
    }
    std::string tmp = dir + "/.key-XXXXXX";
    const int fd = mkstemp(&tmp[0]);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// A link at a key's name is never ours: it reads as no key and is replaced.
bool IsRegularFile(const std::string& file) {
    struct stat st;
    return !file.empty() && lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsPresent(const std::string& file) {
    struct stat st;
    return !file.empty() && lstat(file.c_str(), &st) == 0;
}

}  // namespace

bool Platform::UserKeyExists(const std::string& key) {
    return IsRegularFile(KeyFile(key));
}

bool Platform::CanWriteUserKey(const std::string& key) {
    const std::string file = KeyFile(key);
    return IsRegularFile(file) && access(file.substr(0, file.rfind('/')).c_str(), W_OK) == 0;
}

bool Platform::CreateUserKey(const std::string& key) {
    const std::string file = KeyFile(key);
    if (file.empty()) {
        return false;
    }
    return IsRegularFile(file) || WriteKey(file, ValueMap());
}

bool Platform::GetUserValue(const std::string& key, const std::string& name, std::string* value) {
    ValueMap values;
    if (!ReadKey(KeyFile(key), &values)) {
        return false;
    }
    const auto it = values.find(Lower(name));
    if (it == values.end() || it->second.second.empty()) {
        return false;
    }
    *value = it->second.second;
    return true;
}

bool Platform::SetUserValue(const std::string& key, const std::string& name,
                            const std::string& value) {
    const std::string file = KeyFile(key);
    if (name.empty() || !IsPresent(file)) {
        return false;
    }
    ValueMap values;
    if (!ReadKey(file, &values)) {
        // Refused for reading (junk past the size limit, a link, no regular file), it would be
        // refused on every run and never hold a value again: a fresh key takes its place.
        values.clear();
    }
    auto& entry = values[Lower(name)];
    if (entry.first.empty()) {
        entry.first = name;
    }
    entry.second = value;
    return WriteKey(file, values);
}

}  // namespace KvDownloader
