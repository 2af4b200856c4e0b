#include "ui/KvResourceImage.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <future>
#include <map>
#include <mutex>

#include "KvResources.h"

namespace KvDownloader {

namespace {

// Touches no toolkit state but the registered handlers, so it may run on any thread; the
// log switch it makes is the calling thread's own.
wxImage Decode(const std::string& name) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!FindResource(name.c_str(), &data, &size) || size == 0) {
        return wxImage();
    }
    wxLogNull quiet;  // a picture that does not decode is simply not drawn
    wxMemoryInputStream stream(data, size);
    return wxImage(stream, wxBITMAP_TYPE_ANY);
}

std::mutex s_prefetchMutex;
std::map<std::string, std::future<wxImage>> s_prefetched;

}  // namespace

wxImage KvResourceImage::Image(const wxString& name) {
    const std::string key = name.utf8_string();
    std::future<wxImage> pending;
    {
        std::lock_guard<std::mutex> lock(s_prefetchMutex);
        const auto it = s_prefetched.find(key);
        if (it != s_prefetched.end()) {
            pending = std::move(it->second);
            s_prefetched.erase(it);
        }
    }
    return pending.valid() ? pending.get() : Decode(key);
}

void KvResourceImage::Prefetch(const std::string& name) {
    std::lock_guard<std::mutex> lock(s_prefetchMutex);
    if (s_prefetched.count(name) == 0) {
        s_prefetched[name] = std::async(std::launch::async, Decode, name);
    }
}

wxBitmap KvResourceImage::Bitmap(const wxString& name) {
    const wxImage image = Image(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxBitmap KvResourceImage::Scaled(const wxString& name, const wxSize& size) {
    const wxImage image = Image(name);
    if (!image.IsOk()) {
        return wxBitmap();
    }
    return wxBitmap(image.Scale(size.x, size.y, wxIMAGE_QUALITY_BICUBIC));
}

}  // namespace KvDownloader
