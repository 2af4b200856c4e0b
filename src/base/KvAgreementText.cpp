/*
 * Looks up an agreement text by language index among the embedded resources and decodes it,
 * falling back to the first entry, English.
 */
#include "base/KvAgreementText.h"

#include <cstdint>

#include "KvResources.h"

namespace KvDownloader {

namespace {

// Index-aligned with the configuration store's language table.
const char* const kAgreementFiles[] = {
    "agreement/00_en.txt",    "agreement/01_vi.txt",      "agreement/02_ja.txt",
    "agreement/03_ko.txt",    "agreement/04_de.txt",      "agreement/05_fr.txt",
    "agreement/06_es.txt",    "agreement/07_it.txt",      "agreement/08_pt.txt",
    "agreement/09_es_Es.txt", "agreement/10_zh-Hant.txt", "agreement/11_pl.txt",
    "agreement/12_pt-br.txt", "agreement/13_ar.txt",
};
// Counted from the array, so a new entry widens the accepted range by itself; with 14 entries the
// last valid index is 13.
constexpr int kAgreementCount = sizeof(kAgreementFiles) / sizeof(kAgreementFiles[0]);

}  // namespace

wxString GetAgreementText(int index) {
    if (index < 1 || index >= kAgreementCount) {
        index = 0;
    }
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    // The second lookup runs only when the first fails. A text that is found but empty does not
    // trigger it.
    if (!FindResource(kAgreementFiles[index], &data, &size) &&
        !FindResource(kAgreementFiles[0], &data, &size)) {
        return wxString();
    }
    if (size == 0) {
        return wxString();
    }
    return wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
}

}  // namespace KvDownloader
