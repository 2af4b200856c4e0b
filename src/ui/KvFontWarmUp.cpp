#include "ui/KvFontWarmUp.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#endif

namespace KvDownloader {

#ifdef __WXGTK__

namespace {

// The family the toolkit gives wxFONTFAMILY_DEFAULT on GTK: fontconfig's sans-serif alias.
const char kDefaultFamily[] = "Sans";
// GTK's default font when the desktop names none.
const char kToolkitDefaultFont[] = "Sans 10";
// GTK's resolution when the desktop sets none.
constexpr double kToolkitDpi = 96.0;

struct FontMapUnref {
    void operator()(PangoFontMap* map) const { g_object_unref(map); }
};
using FontMapPtr = std::unique_ptr<PangoFontMap, FontMapUnref>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)>;

// Written by Prepare before the worker starts, read by the worker, handed back by the future.
struct WarmUp {
    FontOptionsPtr options{nullptr, cairo_font_options_destroy};
    double resolution = kToolkitDpi;
    std::string defaultFont = kToolkitDefaultFont;
    PangoLanguage* language = nullptr;
    std::promise<FontMapPtr> loaded;
    std::future<FontMapPtr> ready;
};

WarmUp& State() {
    static WarmUp state;
    return state;
}

int IntSetting(GdkScreen* screen, const char* name, int fallback) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    const int result =
        gdk_screen_get_setting(screen, name, &value) ? g_value_get_int(&value) : fallback;
    g_value_unset(&value);
    return result;
}

std::string StringSetting(GdkScreen* screen, const char* name) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    std::string result;
    if (gdk_screen_get_setting(screen, name, &value) && g_value_get_string(&value)) {
        result = g_value_get_string(&value);
    }
    g_value_unset(&value);
    return result;
}

// The value a setting's name stands for, or fallback for a name not in the table.
template <typename Value>
Value Named(const std::map<std::string, Value>& table, const std::string& name, Value fallback) {
    const auto found = table.find(name);
    return found == table.end() ? fallback : found->second;
}

cairo_hint_style_t HintStyle(int hinting, const std::string& style) {
    static const std::map<std::string, cairo_hint_style_t> kStyles = {
        {"hintnone", CAIRO_HINT_STYLE_NONE},
        {"hintslight", CAIRO_HINT_STYLE_SLIGHT},
        {"hintmedium", CAIRO_HINT_STYLE_MEDIUM},
        {"hintfull", CAIRO_HINT_STYLE_FULL}};
    if (hinting == 0) {
        return CAIRO_HINT_STYLE_NONE;
    }
    return hinting == 1 ? Named(kStyles, style, CAIRO_HINT_STYLE_DEFAULT)
                        : CAIRO_HINT_STYLE_DEFAULT;
}

cairo_subpixel_order_t SubpixelOrder(const std::string& rgba) {
    static const std::map<std::string, cairo_subpixel_order_t> kOrders = {
        {"rgb", CAIRO_SUBPIXEL_ORDER_RGB},
        {"bgr", CAIRO_SUBPIXEL_ORDER_BGR},
        {"vrgb", CAIRO_SUBPIXEL_ORDER_VRGB},
        {"vbgr", CAIRO_SUBPIXEL_ORDER_VBGR}};
    return Named(kOrders, rgba, CAIRO_SUBPIXEL_ORDER_DEFAULT);
}

// The rendering options GTK gives the screen from the display's anti-aliasing, hinting and
// subpixel settings once it has made its settings object, which it does only with the first
// window. The display's settings themselves are already read.
FontOptionsPtr ScreenOptions(GdkScreen* screen) {
    FontOptionsPtr options(cairo_font_options_create(), cairo_font_options_destroy);
    const int antialias = IntSetting(screen, "gtk-xft-antialias", -1);
    const int hinting = IntSetting(screen, "gtk-xft-hinting", -1);
    const cairo_subpixel_order_t order = SubpixelOrder(StringSetting(screen, "gtk-xft-rgba"));
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(
        options.get(), HintStyle(hinting, StringSetting(screen, "gtk-xft-hintstyle")));
    cairo_font_options_set_subpixel_order(options.get(), order);
    cairo_antialias_t mode = CAIRO_ANTIALIAS_DEFAULT;
    if (antialias == 0) {
        mode = CAIRO_ANTIALIAS_NONE;
    } else if (antialias == 1) {
        mode =
            order == CAIRO_SUBPIXEL_ORDER_DEFAULT ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_SUBPIXEL;
    }
    cairo_font_options_set_antialias(options.get(), mode);
    return options;
}

double ScreenDpi(GdkScreen* screen) {
    const int dpi = IntSetting(screen, "gtk-xft-dpi", -1);  // in 1024ths
    return dpi > 0 ? dpi / 1024.0 : kToolkitDpi;
}

// True when GTK's screen now has the settings the fonts were loaded with.
bool LoadedForScreen(const WarmUp& state) {
    GdkScreen* screen = gdk_screen_get_default();
    const cairo_font_options_t* options = screen ? gdk_screen_get_font_options(screen) : nullptr;
    if (!options || !state.options || !cairo_font_options_equal(options, state.options.get())) {
        return false;
    }
    const double dpi = gdk_screen_get_resolution(screen);
    return (dpi > 0 ? dpi : kToolkitDpi) == state.resolution;
}

PangoFontDescription* DescriptionOf(const KvFontWarmUp::Font& font, const WarmUp& state) {
    if (font.pointSize <= 0) {
        return pango_font_description_from_string(state.defaultFont.c_str());
    }
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, kDefaultFamily);
    pango_font_description_set_style(description, PANGO_STYLE_NORMAL);
    // The toolkit's weights are pango's numbers (100 thin to 900 heavy).
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight));
    pango_font_description_set_size(description, font.pointSize * PANGO_SCALE);
    return description;
}

// Laying the sample out loads the fonts its characters need; the metrics are what a text
// view measures its lines with.
void LoadFont(PangoContext* context, const KvFontWarmUp::Font& font, const WarmUp& state) {
    PangoFontDescription* description = DescriptionOf(font, state);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, description);
    const wxScopedCharBuffer sample = font.sample.utf8_str();
    pango_layout_set_text(layout, sample.data(), static_cast<int>(sample.length()));
    pango_layout_get_extents(layout, nullptr, nullptr);
    pango_font_metrics_unref(pango_context_get_metrics(context, description, state.language));
    g_object_unref(layout);
    pango_font_description_free(description);
}

FontMapPtr LoadFontMap(const std::vector<KvFontWarmUp::Font>& fonts, const WarmUp& state) {
    FontMapPtr map(pango_cairo_font_map_new());
    PangoContext* context = pango_font_map_create_context(map.get());
    pango_cairo_context_set_font_options(context, state.options.get());
    pango_cairo_context_set_resolution(context, state.resolution);
    pango_context_set_language(context, state.language);
    // The toolkit checks each font's face name against the list of families.
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map.get(), &families, &count);
    g_free(families);
    for (const KvFontWarmUp::Font& font : fonts) {
        LoadFont(context, font, state);
    }
    g_object_unref(context);
    return map;
}

}  // namespace

void KvFontWarmUp::Prepare() {
    WarmUp& state = State();
    state.options.reset();
    GdkScreen* screen = gdk_screen_get_default();
    if (screen) {
        state.options = ScreenOptions(screen);
        state.resolution = ScreenDpi(screen);
        const std::string font = StringSetting(screen, "gtk-font-name");
        state.defaultFont = font.empty() ? kToolkitDefaultFont : font;
    }
    state.language = pango_language_get_default();
    state.loaded = std::promise<FontMapPtr>();
    state.ready = state.loaded.get_future();
}

void KvFontWarmUp::Load(const std::function<std::vector<Font>()>& fonts) {
    WarmUp& state = State();
    // The promise moves to this worker: a map the GUI thread has given up on is released as
    // soon as the worker is done with it.
    std::promise<FontMapPtr> loaded = std::move(state.loaded);
    FontMapPtr map;
    try {
        if (state.options) {
            map = LoadFontMap(fonts(), state);
        }
    } catch (const std::exception&) {
        // Nothing is loaded ahead; the GUI thread loads its fonts itself.
    }
    try {
        loaded.set_value(std::move(map));
    } catch (const std::future_error&) {
        // A second Load after one Prepare.
    }
}

bool KvFontWarmUp::Adopt() {
    WarmUp& state = State();
    if (!state.ready.valid()) {
        return false;
    }
    if (state.ready.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        state.ready = std::future<FontMapPtr>();
        return false;
    }
    FontMapPtr map = state.ready.get();
    if (!map || !LoadedForScreen(state)) {
        return false;
    }
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map.get()));
    return true;
}

#else

void KvFontWarmUp::Prepare() {}

void KvFontWarmUp::Load(const std::function<std::vector<Font>()>&) {}

bool KvFontWarmUp::Adopt() {
    return false;
}

#endif

}  // namespace KvDownloader
