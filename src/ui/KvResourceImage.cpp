#include "ui/KvResourceImage.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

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
    // The decoder halves the picture until it fits the limit: under twice the size it stops
    // at the first halving not smaller than the size, which is then shrunk to it (a picture
    // decoded smaller and stretched back would be blurred).
    wxImage image = DecodeWithin(name, wxSize(2 * size.x - 1, 2 * size.y - 1));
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

wxString KvResourceImage::DoubleSizeName(const wxString& name) {
    const int dot = name.Find('.', true);
    if (dot == wxNOT_FOUND) {
        return name + "@2x";
    }
    return name.Left(dot) + "@2x" + name.Mid(dot);
}

wxBitmap KvResourceImage::Bitmap(const wxString& name, double scale) {
    if (scale <= 1.0) {
        return Bitmap(name);
    }
    wxImage image = Image(DoubleSizeName(name));
    if (!image.IsOk()) {
        return Bitmap(name);
    }
    if (scale < 2.0) {
        const int w = static_cast<int>(image.GetWidth() * scale / 2.0 + 0.5);
        const int h = static_cast<int>(image.GetHeight() * scale / 2.0 + 0.5);
        image.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    }
    return wxBitmap(image);
}

wxBitmap KvResourceImage::Scaled(const wxString& name, const wxSize& size) {
    const wxImage image = Image(name);
    if (!image.IsOk()) {
        return wxBitmap();
    }
    return wxBitmap(image.Scale(size.x, size.y, wxIMAGE_QUALITY_BICUBIC));
}

// Given whole, the 512-pixel picture held the GUI thread 60-80 ms on every page under wine
// (these sizes: 20 ms), and the desktop there got no icon from it at all.
wxIconBundle KvResourceImage::WindowIcons(const wxWindow* window) {
    wxIconBundle icons;
    const wxImage art = Image("images/app_icon.png");
    if (!art.IsOk()) {
        return icons;
    }
    const int largeView = 128;
    for (const int side : {wxSystemSettings::GetMetric(wxSYS_SMALLICON_X, window),
                           wxSystemSettings::GetMetric(wxSYS_ICON_X, window), largeView}) {
        if (side > 0 && side < art.GetWidth()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(art.Scale(side, side, wxIMAGE_QUALITY_HIGH)));
            icons.AddIcon(icon);
        }
    }
    return icons;
}

}  // namespace KvDownloader
