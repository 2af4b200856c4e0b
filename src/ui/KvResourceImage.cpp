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
// log switch it makes is the calling thread's own. A limit lets the JPEG decoder scale while
// it decodes, far cheaper than decoding the full picture and scaling it after.
wxImage DecodeWithin(const std::string& name, const wxSize& limit) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!FindResource(name.c_str(), &data, &size) || size == 0) {
        return wxImage();
    }
    wxLogNull quiet;  // a picture that does not decode is simply not drawn
    wxMemoryInputStream stream(data, size);
    wxImage image;
    if (limit.IsFullySpecified()) {
        image.SetOption(wxIMAGE_OPTION_MAX_WIDTH, limit.x);
        image.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, limit.y);
    }
    image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    return image;
}

wxImage Decode(const std::string& name) {
    return DecodeWithin(name, wxDefaultSize);
}

wxImage DecodeScaled(const std::string& name, const wxSize& size) {
    wxImage image = DecodeWithin(name, size);
    if (image.IsOk() && image.GetSize() != size) {
        image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    }
    return image;
}

std::string ScaledKey(const std::string& name, const wxSize& size) {
    return name + "@" + std::to_string(size.x) + "x" + std::to_string(size.y);
}

std::mutex s_prefetchMutex;
std::map<std::string, std::future<wxImage>> s_prefetched;

// The prefetched result under key, if one was started; an invalid future otherwise.
std::future<wxImage> TakePrefetched(const std::string& key) {
    std::lock_guard<std::mutex> lock(s_prefetchMutex);
    std::future<wxImage> pending;
    const auto it = s_prefetched.find(key);
    if (it != s_prefetched.end()) {
        pending = std::move(it->second);
        s_prefetched.erase(it);
    }
    return pending;
}

}  // namespace

wxImage KvResourceImage::Image(const wxString& name) {
    return Decode(name.utf8_string());
}

wxImage KvResourceImage::Image(const wxString& name, const wxSize& size) {
    const std::string path = name.utf8_string();
    std::future<wxImage> pending = TakePrefetched(ScaledKey(path, size));
    return pending.valid() ? pending.get() : DecodeScaled(path, size);
}

void KvResourceImage::Prefetch(const std::string& name, const wxSize& size) {
    const std::string key = ScaledKey(name, size);
    std::lock_guard<std::mutex> lock(s_prefetchMutex);
    if (s_prefetched.count(key) == 0) {
        s_prefetched[key] = std::async(std::launch::async, DecodeScaled, name, size);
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
