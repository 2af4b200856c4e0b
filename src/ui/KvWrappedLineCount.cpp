/*
 * Counts the display lines that a text control wraps its text into and hands the number back
 * through a std::future. On GTK, Start first copies whatever the layout depends on into a
 * LayoutInputs on the calling thread, then a worker rebuilds an equal pango layout from that copy
 * and adds up the lines paragraph by paragraph. Where there is no GtkTextView to copy from, and on
 * the other platforms, the future is a deferred one that asks the control itself. So the same call
 * may do its work at once in the background or later, when the result is fetched.
 */
#include "ui/KvWrappedLineCount.h"

#include <wx/textctrl.h>

#include "ui/KvTextView.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>

#include <memory>
#include <string>
#endif

namespace KvDownloader {

namespace {

// The control's own count, made when the result is asked for, once the control has its size.
std::future<int> CountInControl(wxTextCtrl* text) {
    // A deferred task runs inside the first get() or wait() on the future, on the thread that
    // makes that call. The result must therefore be fetched on the GUI thread and while the
    // control still exists.
    return std::async(std::launch::deferred,
                      [text] { return KvTextView::GetDisplayLineCount(text); });
}

}  // namespace

#ifdef __WXGTK__

namespace {

// GTK keeps one pixel of a text view's width free for the cursor.
constexpr int kCursorSpace = 1;

// What the view's layout is made from, copied so that no toolkit object is shared with the
// worker: pango font maps and contexts belong to the thread that uses them.
struct LayoutInputs {
    std::string text;
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> font{
        nullptr, pango_font_description_free};
    std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options{
        nullptr, cairo_font_options_destroy};
    // Pango keeps its language values for the life of the process, so this pointer needs neither a
    // copy nor a release, unlike the font and the options.
    PangoLanguage* language = nullptr;
    PangoDirection direction = PANGO_DIRECTION_LTR;
    PangoWrapMode wrap = PANGO_WRAP_WORD;
    double resolution = 96.0;
    int width = 1;
};

// Modes other than the two named here count as word wrapping, which is also the default in
// LayoutInputs.
PangoWrapMode PangoWrapFor(GtkWrapMode mode) {
    switch (mode) {
        case GTK_WRAP_CHAR:
            return PANGO_WRAP_CHAR;
        case GTK_WRAP_WORD_CHAR:
            return PANGO_WRAP_WORD_CHAR;
        default:
            return PANGO_WRAP_WORD;
    }
}

// The width lines wrap at: the control's width less the view's margins, padding and cursor.
int WrapWidth(wxTextCtrl* text, GtkTextView* view) {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(view));
    GtkBorder padding = {0, 0, 0, 0};
    gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
    // A control 600 wide with margins of 10 and padding of 2 on each side wraps at 600 - 20 - 4 -
    // 1 = 575.
    const int width = text->GetSize().x - gtk_text_view_get_left_margin(view) -
                      gtk_text_view_get_right_margin(view) - padding.left - padding.right -
                      kCursorSpace;
    // Pango takes a negative width to mean no wrapping at all, so a control still too small for
    // its margins must not pass one on.
    return width > 1 ? width : 1;
}

std::string BufferText(GtkTextView* view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // GTK hands over a newly allocated string, which is ours to free once it is copied. FALSE
    // leaves out text that is marked invisible, as it takes up no lines.
    gchar* utf8 = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string text(utf8 ? utf8 : "");
    g_free(utf8);
    return text;
}

std::unique_ptr<LayoutInputs> CopyInputs(wxTextCtrl* text, GtkTextView* view) {
    auto inputs = std::make_unique<LayoutInputs>();
    PangoContext* context = gtk_widget_get_pango_context(GTK_WIDGET(view));
    const wxNativeFontInfo* font = text->GetFont().GetNativeFontInfo();
    inputs->font.reset(pango_font_description_copy(
        font ? font->description : pango_context_get_font_description(context)));
    // The context may have no options set and then gives null; fresh default options take their
    // place, so CountLines has an object to pass in either case.
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
    inputs->options.reset(options ? cairo_font_options_copy(options) : cairo_font_options_create());
    inputs->language = pango_context_get_language(context);
    inputs->direction = pango_context_get_base_dir(context);
    inputs->resolution = pango_cairo_context_get_resolution(context);
    inputs->wrap = PangoWrapFor(gtk_text_view_get_wrap_mode(view));
    inputs->width = WrapWidth(text, view);
    inputs->text = BufferText(view);
    return inputs;
}

// Lays each paragraph out on its own, as the view does, and adds up their lines.
int CountLines(const LayoutInputs& inputs) {
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(context, inputs.resolution);
    pango_cairo_context_set_font_options(context, inputs.options.get());
    pango_context_set_language(context, inputs.language);
    pango_context_set_base_dir(context, inputs.direction);
    pango_context_set_font_description(context, inputs.font.get());
    PangoLayout* layout = pango_layout_new(context);
    // Pango measures in units of 1/1024 pixel: a width of 575 becomes 588800.
    pango_layout_set_width(layout, inputs.width * PANGO_SCALE);
    pango_layout_set_wrap(layout, inputs.wrap);

    const char* rest = inputs.text.c_str();
    int left = static_cast<int>(inputs.text.size());
    int lines = 0;
    // With nothing wrapping, "ab\n\ncd" counts three lines: the first pass takes "ab" and moves on
    // 3 bytes, the second finds an empty paragraph and moves on 1, the third takes "cd", where
    // next equals left and the loop ends. Lengths are in UTF-8 bytes, not characters.
    while (true) {
        int delimiter = 0;
        int next = 0;
        pango_find_paragraph_boundary(rest, left, &delimiter, &next);
        // The length stops short of the paragraph's delimiter, which pango would otherwise lay out
        // as the start of one more line. An empty paragraph still counts as one line.
        pango_layout_set_text(layout, rest, delimiter);
        lines += pango_layout_get_line_count(layout);
        if (next >= left) {
            break;
        }
        rest += next;
        left -= next;
    }
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(fontMap);
    return lines > 0 ? lines : 1;
}

}  // namespace

std::future<int> KvWrappedLineCount::Start(wxTextCtrl* text) {
    GtkWidget* widget = text ? text->GetConnectWidget() : nullptr;
    if (!widget || !GTK_IS_TEXT_VIEW(widget)) {
        return CountInControl(text);
    }
    // The lambda holds its own share of the inputs, so they outlive this call and the worker does
    // not depend on the control any more.
    std::shared_ptr<LayoutInputs> inputs = CopyInputs(text, GTK_TEXT_VIEW(widget));
    // A future made with std::launch::async waits for its worker when it is destroyed, so dropping
    // the result early blocks until the count is done.
    return std::async(std::launch::async, [inputs] { return CountLines(*inputs); });
}

#else

std::future<int> KvWrappedLineCount::Start(wxTextCtrl* text) {
    // Nothing runs in the background here; the whole cost falls on whoever fetches the result.
    return CountInControl(text);
}

#endif

}  // namespace KvDownloader
