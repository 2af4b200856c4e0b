// The unit tests' entry point, apart from the GUI one: it needs no display, so the unit tests
// build for Windows too.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "common/TestEnv.h"
#include "common/TestMain.h"
#include "net/WebSession.h"
#include "ui/KvDownloaderApp.h"

namespace KvTest {

int RunUnitTests(int argc, char** argv) {
    TestEnv::Init();
    KvDownloader::KvDownloaderApp::ConnectLayers();
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk()) {
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    KvDownloader::WebSession::ShutdownAll();
    return result;
}

}  // namespace KvTest
