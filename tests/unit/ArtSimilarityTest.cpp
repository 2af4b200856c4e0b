// The photographs ship at twice the size they are shown, compressed harder than they were
// drawn: compared with the pictures as drawn (tests/fixtures/art) at every scale the pages
// show them, they must look the same.

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kSameLook = 0.98;

using Plane = std::vector<double>;

Plane Luma(const wxImage& image) {
    const unsigned char* rgb = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    Plane y(n);
    for (size_t i = 0; i < n; ++i) {
        y[i] = 0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2];
    }
    return y;
}

// The 11-pixel Gaussian window (sigma 1.5) over the picture, where it fits whole: the result
// is (w - 10) x (h - 10).
Plane Window(const Plane& in, int w, int h) {
    constexpr int kTaps = 11;
    double k[kTaps];
    double sum = 0;
    for (int i = 0; i < kTaps; ++i) {
        k[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
        sum += k[i];
    }
    const int ow = w - kTaps + 1;
    const int oh = h - kTaps + 1;
    Plane rows(static_cast<size_t>(ow) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < ow; ++x) {
            double s = 0;
            for (int i = 0; i < kTaps; ++i) {
                s += k[i] * in[static_cast<size_t>(y) * w + x + i];
            }
            rows[static_cast<size_t>(y) * ow + x] = s / sum;
        }
    }
    Plane out(static_cast<size_t>(ow) * oh);
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            double s = 0;
            for (int i = 0; i < kTaps; ++i) {
                s += k[i] * rows[static_cast<size_t>(y + i) * ow + x];
            }
            out[static_cast<size_t>(y) * ow + x] = s / sum;
        }
    }
    return out;
}

// Mean structural similarity of two pictures of one size, on their luma.
double Ssim(const wxImage& a, const wxImage& b) {
    const int w = a.GetWidth();
    const int h = a.GetHeight();
    const Plane x = Luma(a);
    const Plane y = Luma(b);
    Plane xx(x.size()), yy(x.size()), xy(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const Plane mx = Window(x, w, h), my = Window(y, w, h);
    const Plane sxx = Window(xx, w, h), syy = Window(yy, w, h), sxy = Window(xy, w, h);
    const double c1 = (0.01 * 255) * (0.01 * 255);
    const double c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    for (size_t i = 0; i < mx.size(); ++i) {
        const double vx = sxx[i] - mx[i] * mx[i];
        const double vy = syy[i] - my[i] * my[i];
        const double cxy = sxy[i] - mx[i] * my[i];
        total += (2 * mx[i] * my[i] + c1) * (2 * cxy + c2) /
                 ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
    }
    return total / mx.size();
}

// Both pictures at the size a scale draws them (the shipped one is the 2x size), shrunk alike.
double SsimAtScale(const wxImage& drawn, const wxImage& shipped, double scale) {
    const int w = static_cast<int>(shipped.GetWidth() * scale / 2 + 0.5);
    const int h = static_cast<int>(shipped.GetHeight() * scale / 2 + 0.5);
    return Ssim(drawn.Scale(w, h, wxIMAGE_QUALITY_HIGH), shipped.Scale(w, h, wxIMAGE_QUALITY_HIGH));
}

wxImage Load(const wxString& path) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) {
        wxImage::AddHandler(new wxJPEGHandler);
    }
    return wxImage(path, wxBITMAP_TYPE_JPEG);
}

const wxString kDrawn = KV_SOURCE_DIR "/tests/fixtures/art";
const wxString kShipped = KV_SOURCE_DIR "/resources/images";

}  // namespace

TEST(ArtSimilarity, ShippedPicturesLookAsDrawnAtEveryScale) {
    wxArrayString drawn;
    wxDir::GetAllFiles(kDrawn, &drawn, "*.jpg");
    ASSERT_GE(drawn.size(), 15u);
    for (const wxString& path : drawn) {
        wxFileName rel(path);
        rel.MakeRelativeTo(kDrawn);
        const wxImage before = Load(path);
        const wxImage after = Load(kShipped + "/" + rel.GetFullPath(wxPATH_UNIX));
        ASSERT_TRUE(before.IsOk() && after.IsOk()) << rel.GetFullPath();
        for (double scale : {1.0, 1.5, 2.0}) {
            EXPECT_GE(SsimAtScale(before, after, scale), kSameLook)
                << rel.GetFullPath() << " at " << scale;
        }
    }
}

// The measure itself: the same picture is 1, one moved by a few pixels is far from the same.
TEST(ArtSimilarity, MeasureSeesAMovedPicture) {
    const wxImage picture = Load(kDrawn + "/slides/slide2.jpg").Scale(826, 465);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_DOUBLE_EQ(1.0, Ssim(picture, picture));
    const wxImage moved = picture.GetSubImage(wxRect(3, 0, 823, 465)).Size(wxSize(826, 465), {});
    EXPECT_LT(Ssim(picture, moved), 0.9);
}
