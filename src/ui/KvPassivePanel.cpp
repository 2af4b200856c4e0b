/*
 * Creates a plain panel with an automatic id and fixed name.
 */
#include "ui/KvPassivePanel.h"

namespace KvDownloader {

KvPassivePanel::KvPassivePanel(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, wxID_ANY, pos, size, style, "panel") {}

}  // namespace KvDownloader
