/*
 * Checks how the carousel scales and centres pictures, rotates through them, turns down bad
 * requests and leaves decoding to a worker. Most pictures are PNGs made in memory from flat colour
 * bands, so a pixel's colour tells which part of which picture it came from. A test adds pictures,
 * starts them with Play or PlayFirst, and pumps the event loop until the index, the callback or
 * the log shows the result. Only then does it grab the screen or compare the order shown.
 */
#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <vector>

#include "KvResources.h"
#include "base/KvTimings.h"
#include "common/LogWatch.h"
#include "common/TestMain.h"
#include "gui/ScreenGrab.h"
#include "gui/TestFrame.h"
#include "ui/KvImageCarousel.h"

using KvDownloader::KvImageCarousel;
using KvTest::ScreenGrab;

namespace {

// The probes follow from this size: 825 and 464 are the last column and row, and (413, 232) is the
// middle.
const wxSize kArea(826, 465);
const wxColour kBlue(0, 0, 255);
const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 255, 0);

using Bytes = std::vector<unsigned char>;

// PNG is lossless, so the flat colours come back exactly and only scaling can blend them. Saving
// needs the toolkit's PNG handler to be registered beforehand.
Bytes Png(const wxImage& image) {
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    Bytes bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A blue picture with a red band over columns [x0, x1) and a green band over rows [y0, y1).
Bytes BandedPicture(const wxSize& size, int x0, int x1, int y0, int y1) {
    wxImage image(size);
    image.SetRGB(wxRect(size), 0, 0, 255);
    // Equal bounds mean no band, so passing 0 for all four gives a plain blue picture.
    if (x1 > x0) {
        image.SetRGB(wxRect(x0, 0, x1 - x0, size.y), 255, 0, 0);
    }
    // Painted last, so green wins where the two bands cross.
    if (y1 > y0) {
        image.SetRGB(wxRect(0, y0, size.x, y1 - y0), 0, 255, 0);
    }
    return Png(image);
}

// Pictures are decoded on a worker: one asked for is on show a moment later.
bool Shows(KvImageCarousel* carousel, int index) {
    // Gives up and returns false after the time limit, so a picture that never comes fails the
    // test instead of hanging it.
    return KvTest::PumpUntil([&] { return carousel->GetCurrentIndex() == index; }, 5000);
}

// Slides pass their production display time; the rotation runs a hundred times faster here.
class FastTime {
public:
    // The scale is shared by the whole program, so the old value is kept and put back by the
    // destructor. Otherwise later tests would run at this speed too.
    FastTime() : m_previous(KvDownloader::KvTimings::Scale()) {
        // A display time of 3000 becomes 30.
        KvDownloader::KvTimings::SetScale(0.01);
    }
    ~FastTime() { KvDownloader::KvTimings::SetScale(m_previous); }

private:
    double m_previous;
};

}  // namespace

TEST(KvImageCarousel, AWidePictureIsDrawnAtExactlyAThirdWithNoBars) {
    KvTest::TestFrame frame(wxSize(900, 500));
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    // 2478 x 1395 is three times 826 x 465: the bands land at a third of their coordinates.
    const Bytes picture = BandedPicture(wxSize(2478, 1395), 600, 900, 300, 600);
    carousel->AddImage(picture.data(), picture.size(), 3000);
    carousel->PlayFirst();
    ASSERT_TRUE(Shows(carousel, 0));
    const wxImage image = ScreenGrab::Of(carousel);

    // The red band lands on columns 200 to 300 and the green one on rows 100 to 200. The probes
    // stand 2 or 3 pixels off each edge, such as 197 and 202, to stay clear of colours blended by
    // the scaling.
    const struct {
        int x;
        int y;
        wxColour colour;
    } probes[] = {
        {0, 0, kBlue},      {825, 0, kBlue},   {0, 464, kBlue},   {825, 464, kBlue},
        {197, 50, kBlue},   {202, 50, kRed},   {297, 50, kRed},   {302, 50, kBlue},
        {50, 97, kBlue},    {50, 102, kGreen}, {50, 197, kGreen}, {50, 202, kBlue},
        {250, 150, kGreen},  // the green band is drawn over the red one
    };
    for (const auto& p : probes) {
        EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, p.x, p.y), p.colour, 10))
            << "at " << p.x << "," << p.y;
    }
    carousel->Stop();
}

TEST(KvImageCarousel, OtherProportionsAreCentredOnBlack) {
    KvTest::TestFrame frame(wxSize(900, 500));
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    const Bytes square = BandedPicture(wxSize(600, 600), 0, 0, 0, 0);
    carousel->AddImage(square.data(), square.size(), 3000);
    carousel->PlayFirst();
    ASSERT_TRUE(Shows(carousel, 0));
    const wxImage image = ScreenGrab::Of(carousel);
    // 465 x 465 in the middle: bars of (826 - 465) / 2 = 180.5 on either side.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 178, 232), *wxBLACK));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 183, 232), kBlue));
    // The picture ends at 180.5 + 465 = 645.5, so 643 is still blue and 647 is already in the
    // right bar.
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 643, 232), kBlue));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(image, 647, 232), *wxBLACK));
    carousel->Stop();
}

TEST(KvImageCarousel, RotatesThroughThePicturesAndTellsEachIndex) {
    FastTime fast;
    KvTest::TestFrame frame(wxSize(900, 500));
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    std::vector<Bytes> pictures;
    for (int i = 0; i < 3; ++i) {
        // The red band moves with i, to columns 0-5, 10-15 and 20-25, so the three pictures
        // differ.
        pictures.push_back(BandedPicture(wxSize(300, 169), 10 * i, 10 * i + 5, 0, 0));
        carousel->AddImage(pictures.back().data(), pictures.back().size(), 3000);
    }
    std::vector<int> shown;
    // Set before PlayFirst, so that the first picture is recorded too.
    carousel->SetOnImageChanged([&shown](int index) { shown.push_back(index); });
    KvTest::LogWatch log;
    carousel->PlayFirst();
    // Five changes are enough to see the wrap from index 2 back to 0.
    ASSERT_TRUE(KvTest::PumpUntil([&shown] { return shown.size() >= 5; }, 5000));
    carousel->Stop();
    // More changes may have come in before the rotation stopped, so only the first five are
    // compared.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 5),
              (std::vector<int>{0, 1, 2, 0, 1}));
    // The log counts pictures from 1, while the callback's indexes start at 0.
    const std::string messages = log.Messages();
    EXPECT_NE(messages.find("[DEBUG] KvImageCarousel::LoadAndDisplayImage: Displayed image 1/3\n"
                            "[DEBUG] KvImageCarousel::LoadAndDisplayImage: Displayed image 2/3\n"
                            "[DEBUG] KvImageCarousel::LoadAndDisplayImage: Displayed image 3/3\n"),
              std::string::npos)
        << messages;

    // A single picture is shown again at every expiry.
    KvImageCarousel single(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    // This carousel lives on the stack and was made after the frame, so it is destroyed first and
    // leaves the panel before the panel deletes its children.
    single.AddImage(pictures[0].data(), pictures[0].size(), 3000);
    int again = 0;
    single.SetOnImageChanged([&again](int index) { again += index == 0; });
    single.PlayFirst();
    EXPECT_TRUE(KvTest::PumpUntil([&again] { return again >= 3; }, 5000));
}

TEST(KvImageCarousel, BadRequestsOnlyLog) {
    FastTime fast;
    KvTest::TestFrame frame(wxSize(900, 500));
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    KvTest::LogWatch log;
    // With nothing added yet, this must only log.
    carousel->PlayFirst();
    const Bytes picture = BandedPicture(wxSize(300, 169), 0, 10, 0, 0);
    // A null pointer and a zero size are tried separately, and neither may add to the count.
    carousel->AddImage(nullptr, picture.size(), 3000);
    carousel->AddImage(picture.data(), 0, 3000);
    EXPECT_EQ(carousel->GetImageCount(), 0);
    // The same picture added twice counts as two entries.
    carousel->AddImage(picture.data(), picture.size(), 3000);
    carousel->AddImage(picture.data(), picture.size(), 3000);
    EXPECT_EQ(carousel->GetImageCount(), 2);

    int shown = 0;
    carousel->SetOnImageChanged([&shown](int) { ++shown; });
    carousel->PlayFirst();
    ASSERT_TRUE(Shows(carousel, 0));
    // With two pictures the valid indexes are 0 and 1, so these lie one step past either end.
    carousel->Play(-1);
    carousel->Play(2);
    EXPECT_EQ(carousel->GetCurrentIndex(), 0);
    // The picture on show keeps its timer: the rotation goes on.
    EXPECT_TRUE(KvTest::PumpUntil([&shown] { return shown >= 3; }, 5000));
    carousel->Stop();

    // Cut at the first "Displayed", because how many pictures follow depends on timing. The
    // expected text therefore ends with the start of that message.
    EXPECT_EQ(log.Messages().substr(0, log.Messages().find("Displayed")),
              "[DEBUG] KvImageCarousel::PlayFirst: No images added\n"
              "[DEBUG] KvImageCarousel::AddImage: Invalid image data\n"
              "[DEBUG] KvImageCarousel::AddImage: Invalid image data\n"
              "[DEBUG] KvImageCarousel::AddImage: Image added, total count=1\n"
              "[DEBUG] KvImageCarousel::AddImage: Image added, total count=2\n"
              "[DEBUG] KvImageCarousel::LoadAndDisplayImage: ");
    // The two messages must be adjacent: the event loop does not run between the two calls, so no
    // display can be logged in between.
    EXPECT_NE(log.Messages().find("[DEBUG] KvImageCarousel::Play: Invalid index -1\n"
                                  "[DEBUG] KvImageCarousel::Play: Invalid index 2\n"),
              std::string::npos);
}

TEST(KvImageCarousel, APictureThatDoesNotDecodeHaltsTheRotationUntilPlay) {
    FastTime fast;
    KvTest::TestFrame frame(wxSize(900, 500));
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    const Bytes good = BandedPicture(wxSize(300, 169), 0, 10, 0, 0);
    // The 8-byte signature and the 25-byte header chunk fit into 40 bytes, so the data still
    // begins like a PNG but has no complete pixel data.
    const Bytes broken(good.begin(), good.begin() + 40);  // a cut-off PNG
    carousel->AddImage(good.data(), good.size(), 3000);
    carousel->AddImage(broken.data(), broken.size(), 3000);
    carousel->AddImage(good.data(), good.size(), 3000);
    std::vector<int> shown;
    carousel->SetOnImageChanged([&shown](int index) { shown.push_back(index); });
    KvTest::LogWatch log;

    carousel->PlayFirst();
    ASSERT_TRUE(KvTest::PumpUntil(
        [&log] {
            return log.Messages().find("Failed to load image at index 1") != std::string::npos;
        },
        5000));
    KvTest::PumpEvents(300);  // ten display times: nothing more happens
    // The rotation neither skips ahead to index 2 nor starts again at 0.
    EXPECT_EQ(shown, std::vector<int>{0});
    // The last good picture stays the current one.
    EXPECT_EQ(carousel->GetCurrentIndex(), 0);

    // An explicit Play gets the rotation going again: after 2 it wraps to 0, which makes the third
    // entry.
    carousel->Play(2);
    ASSERT_TRUE(KvTest::PumpUntil([&shown] { return shown.size() >= 3; }, 5000));
    carousel->Stop();
    // An exact match is possible here, because after 0 the broken picture is next and halts the
    // rotation again.
    EXPECT_EQ(shown, (std::vector<int>{0, 2, 0}));
    EXPECT_NE(
        log.Messages().find(
            "[DEBUG] KvImageCarousel::LoadAndDisplayImage: Failed to load image at index 1\n"),
        std::string::npos);
}

TEST(KvImageCarousel, ShowsAnEmbeddedSlide) {
    KvTest::TestFrame frame(kArea);
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    // The pointer and size are used right after this, so the test cannot go on without the
    // resource.
    ASSERT_TRUE(KvDownloader::FindResource("images/slides/slide2.jpg", &data, &size));
    carousel->AddImage(data, size, 3000);
    carousel->PlayFirst();
    ASSERT_TRUE(Shows(carousel, 0));
    const wxImage image = ScreenGrab::Of(carousel);
    ScreenGrab::Save(image, "KvImageCarousel");
    // The slide fills the area: no black bars at the edges.
    EXPECT_FALSE(ScreenGrab::Near(ScreenGrab::At(image, 0, 232), *wxBLACK, 3) &&
                 ScreenGrab::Near(ScreenGrab::At(image, 825, 232), *wxBLACK, 3));
    carousel->Stop();
}

// Play only asks for a picture: the caller's thread never decodes it, and the picture on show
// stays until the one asked for is ready.
TEST(KvImageCarousel, PlayLeavesTheDecodingToAWorker) {
    // The time scale is left alone here, so the rotation is not sped up and does not get between
    // the explicit requests.
    KvTest::TestFrame frame(wxSize(900, 500));
    auto* carousel = new KvImageCarousel(frame.Panel(), wxID_ANY, wxPoint(0, 0), kArea);
    // A band as wide or as high as the picture covers it completely, giving solid red and solid
    // green.
    const Bytes red = BandedPicture(wxSize(600, 338), 0, 600, 0, 0);
    const Bytes green = BandedPicture(wxSize(600, 338), 0, 0, 0, 338);
    const Bytes blue = BandedPicture(wxSize(600, 338), 0, 0, 0, 0);
    for (const Bytes* picture : {&red, &green, &blue}) {
        carousel->AddImage(picture->data(), picture->size(), 3000);
    }
    std::vector<int> shown;
    carousel->SetOnImageChanged([&shown](int index) { shown.push_back(index); });

    carousel->PlayFirst();
    // The event loop has not run since PlayFirst, so nothing is on show yet and the index is still
    // -1.
    EXPECT_EQ(carousel->GetCurrentIndex(), -1);
    ASSERT_TRUE(Shows(carousel, 0));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(ScreenGrab::Of(carousel), 413, 232), kRed, 10));
    // Only the picture after the one on show is decoded ahead.
    carousel->Play(2);
    // Still 0 right after the call. Had Play decoded and shown the picture itself, this would
    // already be 2.
    EXPECT_EQ(carousel->GetCurrentIndex(), 0);
    ASSERT_TRUE(Shows(carousel, 2));
    EXPECT_TRUE(ScreenGrab::Near(ScreenGrab::At(ScreenGrab::Of(carousel), 413, 232), kBlue, 10));
    carousel->Stop();
    // Index 1 must be missing: a picture decoded ahead is not shown when another one is asked for.
    EXPECT_EQ(shown, (std::vector<int>{0, 2}));
}
