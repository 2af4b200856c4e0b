#include "ui/KvAccessibility.h"

#ifndef __WXGTK__

namespace KvDownloader {

void KvAccessibility::Describe(wxWindow*, Role, const wxString&) {}

void KvAccessibility::SetValue(wxWindow*, double, double) {}

void KvAccessibility::SetParts(wxWindow*, const std::vector<Part>&) {}

}  // namespace KvDownloader

#endif
