#include "ui/KvResourceImage.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include "KvResources.h"

namespace KvDownloader {

wxImage KvResourceImage::Image(const wxString& name) {
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (!FindResource(name.utf8_string().c_str(), &data, &size) || size == 0) {
        return wxImage();
    }
    wxLogNull quiet;  // a picture that does not decode is simply not drawn
    wxMemoryInputStream stream(data, size);
    return wxImage(stream, wxBITMAP_TYPE_ANY);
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
