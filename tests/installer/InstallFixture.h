#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>

#include <functional>
#include <string>
#include <vector>

#include "common/LogWatch.h"
#include "common/TempFolder.h"

namespace KvTest {

// The page's side of an installation: records every install event posted to it.
class InstallEventLog : public wxEvtHandler {
public:
    InstallEventLog();

    std::vector<int> progress;
    std::vector<int> failures;
    int successes = 0;

    size_t Count() const { return progress.size() + failures.size() + successes; }
};

// A fresh installation set-up: the demo package downloaded to the configured download path,
// an empty target folder stored as the installation folder, the clock sped up, and the log
// read from where this test began.
class InstallFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets telemetry send an install outcome again, as in a new run of the program.
    static void NewRun();
    // Runs the event loop until done() holds or timeoutMs passes; returns done().
    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
    // What the log got since the test began, and how often it holds needle.
    std::string NewLog() const;
    int CountInLog(const std::string& needle) const;
    // Lines "arg[n]=..." the demo package wrote about its command line.
    std::vector<std::string> PackageArguments() const;

    LogWatch m_log;
    TempFolder m_root;
    std::string m_package;  // the configured download path
    std::string m_folder;   // the configured installation folder, ending with a separator
    std::string m_trace;    // where the demo product leaves its trace
    InstallEventLog m_events;
};

}  // namespace KvTest
