#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>

#include <string>
#include <vector>

#include "common/LocalVendor.h"
#include "common/TempFolder.h"

namespace KvTest {

// Records what a download posts to its page, in order.
class DownloadSink : public wxEvtHandler {
public:
    struct Posted {
        wxEventType type;
        int percent;
        long extra;
    };

    DownloadSink();

    bool Finished() const;
    int Successes() const;
    // Error codes of the failure events.
    std::vector<long> Failures() const;
    std::vector<int> Percents() const;
    const std::vector<Posted>& Events() const { return m_events; }

private:
    void OnPosted(wxCommandEvent& event);

    std::vector<Posted> m_events;
};

// Compares a file with the bytes it should hold, naming the first difference.
::testing::AssertionResult FileHolds(const std::string& path, const std::string& expected);

// A file the local vendor's nginx serves; returns its address on the plain HTTP base.
std::string Serve(LocalVendor& vendor, const std::string& name, const std::string& bytes);

// Scripted answers of the fault fixture.
LocalVendor::Step WholeBody(const std::string& content, long long cutAfter = -1);
LocalVendor::Step RangeBody(const std::string& content, size_t from, long long cutAfter = -1);
// A 206 answer with any body under any Content-Range, true or not.
LocalVendor::Step Part(const std::string& body, const std::string& contentRange);
LocalVendor::Step Dripping(LocalVendor::Step step, int bytes, int ms);

}  // namespace KvTest
