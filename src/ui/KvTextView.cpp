/*
 * Counts, finds and scrolls the wrapped lines of a text control, with one set of bodies for GTK
 * and another for the other platforms. On GTK, TopIter decides which line counts as the first, and
 * both GetFirstVisibleLine and ScrollDisplayLines start from it, so they agree on a line that is
 * half scrolled off. A null control gets a plain default or no action.
 */
#include "ui/KvTextView.h"

#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace KvDownloader {

#ifdef __WXGTK__

namespace {

// Null also for a single-line control, whose widget is an entry and not a text view.
GtkTextView* ViewOf(wxTextCtrl* text) {
    GtkWidget* widget = text ? text->GetConnectWidget() : nullptr;
    return widget && GTK_IS_TEXT_VIEW(widget) ? GTK_TEXT_VIEW(widget) : nullptr;
}

// The first display line whose upper half shows, moved to its start.
GtkTextIter TopIter(GtkTextView* view) {
    GdkRectangle visible;
    // In buffer coordinates, like the line locations read below, so the two can be compared
    // directly.
    gtk_text_view_get_visible_rect(view, &visible);
    GtkTextIter iter;
    gtk_text_view_get_iter_at_location(view, &iter, 0, visible.y);
    gtk_text_view_backward_display_line_start(view, &iter);
    GdkRectangle line;
    gtk_text_view_get_iter_location(view, &iter, &line);
    // A 20-pixel line with 11 pixels hidden gives way to the next one; with 10 hidden it still
    // counts as the top.
    if (visible.y - line.y > line.height / 2 && gtk_text_view_forward_display_line(view, &iter)) {
        gtk_text_view_backward_display_line_start(view, &iter);
    }
    return iter;
}

int LineTop(GtkTextView* view, const GtkTextIter& iter) {
    GdkRectangle rect;
    gtk_text_view_get_iter_location(view, &iter, &rect);
    return rect.y;
}

}  // namespace

int KvTextView::GetDisplayLineCount(wxTextCtrl* text) {
    GtkTextView* view = ViewOf(text);
    if (!view) {
        return 1;
    }
    GtkTextIter iter;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &iter);
    // The walk begins on the first line, so that line is counted before any step and an empty text
    // gives 1.
    int lines = 1;
    while (gtk_text_view_forward_display_line(view, &iter)) {
        ++lines;
    }
    return lines;
}

int KvTextView::GetFirstVisibleLine(wxTextCtrl* text) {
    GtkTextView* view = ViewOf(text);
    if (!view) {
        return 0;
    }
    const GtkTextIter top = TopIter(view);
    GtkTextIter iter;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &iter);
    int index = 0;
    // Steps from the start of the text up to the top line, so the cost grows with the distance
    // scrolled.
    while (gtk_text_iter_compare(&iter, &top) < 0 &&
           gtk_text_view_forward_display_line(view, &iter)) {
        ++index;
    }
    return index;
}

void KvTextView::ScrollDisplayLines(wxTextCtrl* text, int lines) {
    GtkTextView* view = ViewOf(text);
    if (!view || lines == 0) {
        return;
    }
    GtkTextIter iter = TopIter(view);
    // The sign of lines lets only one of these two loops run, and a failed step at either end of
    // the text stops it early.
    for (int i = 0; i < lines && gtk_text_view_forward_display_line(view, &iter); ++i) {
    }
    for (int i = 0; i > lines && gtk_text_view_backward_display_line(view, &iter); --i) {
    }
    gtk_text_view_backward_display_line_start(view, &iter);
    GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    if (!adjustment) {
        return;
    }
    // The furthest scroll that still fills the page: a height of 1000 with a page of 300 gives
    // 700. A text shorter than its page gives a negative number, which the last line turns into 0.
    const double bottom =
        gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    double value = LineTop(view, iter);
    if (value > bottom) {
        value = bottom;
    }
    gtk_adjustment_set_value(adjustment, value < 0 ? 0 : value);
}

#else

int KvTextView::GetDisplayLineCount(wxTextCtrl* text) {
    const int lines = text ? text->GetNumberOfLines() : 1;
    return lines > 0 ? lines : 1;
}

int KvTextView::GetFirstVisibleLine(wxTextCtrl* text) {
    long pos = 0;
    long column = 0;
    long line = 0;
    // Asks which character lies just inside the top left corner and converts its position to a
    // line; if either step fails the answer is 0.
    if (!text || text->HitTest(wxPoint(2, 2), &pos) == wxTE_HT_UNKNOWN ||
        !text->PositionToXY(pos, &column, &line)) {
        return 0;
    }
    return static_cast<int>(line);
}

void KvTextView::ScrollDisplayLines(wxTextCtrl* text, int lines) {
    if (text) {
        text->ScrollLines(lines);
    }
}

#endif

void KvTextView::SetTextAtStart(wxTextCtrl* text, const wxString& value) {
    if (text) {
        text->ChangeValue(value);
        text->SetInsertionPoint(0);
        text->ShowPosition(0);
    }
}

}  // namespace KvDownloader
