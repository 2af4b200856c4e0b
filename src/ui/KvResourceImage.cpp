#include "ui/KvResourceImage.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#include "KvResources.h"

namespace KvDownloader {

namespace {

// A limit lets the JPEG decoder scale while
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

}  // namespace

wxImage KvResourceImage::Image(const wxString& name) {
    return Decode(name.utf8_string());
}

wxImage KvResourceImage::Image(const wxString& name, const wxSize& size) {
    return DecodeScaled(name.utf8_string(), size);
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
