#pragma once

#include <wx/string.h>

namespace KvDownloader {

// The licence agreement compiled into the program for a language index of the configuration
// store, decoded from UTF-8 with its CR LF line ends. Any index outside 1-13 is English; a
// language whose text is not in the program gets the English one, and empty is returned only
// when even that is missing or a text is empty.
wxString GetAgreementText(int index);

}  // namespace KvDownloader
