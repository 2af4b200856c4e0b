/*
 * Gives the accessibility calls empty bodies where a platform has no implementation, so callers
 * need no platform checks.
 */
#include "ui/KvAccessibility.h"

namespace KvDownloader {

#if !defined(__WXGTK__) && !defined(__WXMSW__)

void KvAccessibility::Describe(wxWindow*, Role, const wxString&) {}

void KvAccessibility::SetValue(wxWindow*, double, double) {}

void KvAccessibility::SetParts(wxWindow*, const std::vector<Part>&) {}

#endif

#ifndef __WXMSW__

void KvAccessibility::DescribeLabels(wxWindow*) {}

#endif

}  // namespace KvDownloader
