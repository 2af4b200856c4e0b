/*
 * Exercises WebSession, WebRequest and the events they send, against the local vendor server. A
 * test takes a request from the session, aims it at a Recorder, starts it and pumps the event loop
 * until a final state arrives; then it compares the recorded events, the response and what the
 * vendor saw. Bodies are either collected in memory and read from the response, or with
 * Storage_None handed to the sink piece by piece. The later tests cover what is hardest to keep
 * right: cancelling, owners that disappear mid-transfer, and a peer that outruns the GUI thread.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/LocalVendor.h"
#include "common/TestData.h"
#include "common/TestMain.h"
#include "net/KvWebRequestEvent.h"
#include "net/WebSession.h"

using namespace KvDownloader;
using KvTest::ClosedPort;
using KvTest::LocalVendor;
using KvTest::RandomBytes;

namespace {

// A ceiling, not a delay: the pump returns as soon as its condition holds.
constexpr int kWaitMs = 20000;

// Records every event a request delivers, in order.
class Recorder : public wxEvtHandler {
public:
    // State and data events share one list so that their order can be checked; size stays 0 for a
    // state event.
    struct Entry {
        bool data;
        WebRequest::State state;
        int id;
        size_t size;
    };

    Recorder() {
        Bind(EVT_WEBREQUEST_STATE, &Recorder::OnState, this);
        Bind(EVT_WEBREQUEST_DATA, &Recorder::OnData, this);
    }

    bool Finished() const { return m_finished; }
    const std::vector<Entry>& Events() const { return m_events; }
    const std::string& Body() const { return m_body; }
    // Valid only once Finished() is true, since m_final is empty until then. Tests assert that Run
    // succeeded before they call it.
    const KvWebRequestEvent& Final() const { return *m_final; }
    size_t DataEvents() const {
        size_t count = 0;
        for (const Entry& e : m_events) {
            count += e.data ? 1 : 0;
        }
        return count;
    }
    // Called after the event has been recorded and its bytes kept, so the callback already finds
    // its own event in Events().
    std::function<void(const KvWebRequestEvent&)> onData;
    // Switched off for the very large transfers, whose bodies would otherwise pile up in m_body.
    bool keepBody = true;

private:
    void OnState(KvWebRequestEvent& event) {
        m_events.push_back({false, event.GetState(), event.GetId(), 0});
        const auto state = event.GetState();
        // Active is a state event too but does not end the request; only these three do.
        if (state == WebRequest::State_Completed || state == WebRequest::State_Failed ||
            state == WebRequest::State_Cancelled) {
            m_finished = true;
            // The event object belongs to the dispatcher and is gone after the handler returns.
            // Clone hands over a copy that the caller owns, hence the unique_ptr.
            m_final.reset(static_cast<KvWebRequestEvent*>(event.Clone()));
        }
    }
    void OnData(KvWebRequestEvent& event) {
        m_events.push_back({true, event.GetState(), event.GetId(), event.GetDataSize()});
        if (keepBody) {
            m_body.append(static_cast<const char*>(event.GetDataBuffer()), event.GetDataSize());
        }
        if (onData) {
            onData(event);
        }
    }

    std::vector<Entry> m_events;
    std::string m_body;
    bool m_finished = false;
    std::unique_ptr<KvWebRequestEvent> m_final;
};

// The bytes the vendor is expected to send for a step that gives only a length. A period of 251
// does not divide the usual block sizes, so a lost or doubled block shows: after a missing 1024
// bytes the values are off by 1024 % 251 = 20.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vendor.Started());
        ASSERT_TRUE(vendor.Reset());
        vendor.ExportEnvironment();
        ASSERT_TRUE(session.IsOk());
    }

    // May return a request that is not ok when the address is refused; nothing is sent until
    // Start.
    WebRequest Get(Recorder& sink, const std::string& url, int id = 7) {
        return session.CreateRequest(&sink, wxString::FromUTF8(url), id);
    }

    // False means that no final state came in time, in which case Final() must not be touched.
    static bool Run(WebRequest& request, Recorder& sink) {
        request.Start();
        return KvTest::PumpUntil([&] { return sink.Finished(); }, kWaitMs);
    }

    LocalVendor& vendor = LocalVendor::Shared();
    // Built anew for each test along with the fixture, and so before SetUp exports the
    // environment.
    WebSession session = WebSession::New();
};

TEST_F(WebRequestTest, SmallAnswerArrivesInMemoryAfterActiveState) {
    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpsBase() + "/v1/app/get_country_info");
    ASSERT_TRUE(request.IsOk());
    EXPECT_EQ(request.GetState(), WebRequest::State_Idle);
    ASSERT_TRUE(Run(request, sink));

    // Exactly two events: a body kept in memory comes with the response and causes no data events.
    ASSERT_EQ(sink.Events().size(), 2u);
    EXPECT_EQ(sink.Events()[0].state, WebRequest::State_Active);
    EXPECT_EQ(sink.Events()[1].state, WebRequest::State_Completed);
    EXPECT_EQ(sink.Events()[1].id, 7);
    const std::string expected = R"({"code":0,"data":{"ip":"127.0.0.1","user_country":"FI"}})";
    const WebResponse response = sink.Final().GetResponse();
    EXPECT_EQ(response.GetStatus(), 200);
    EXPECT_EQ(response.GetHeader("content-type"), "application/json");
    EXPECT_EQ(response.AsString().utf8_string(), expected);
    ASSERT_NE(response.GetStream(), nullptr);
    EXPECT_EQ(response.GetStream()->GetLength(), static_cast<wxFileOffset>(expected.size()));
    EXPECT_EQ(request.GetBytesExpectedToReceive(), static_cast<wxFileOffset>(expected.size()));
    EXPECT_EQ(request.GetState(), WebRequest::State_Completed);
}

TEST_F(WebRequestTest, PostSendsMethodHeadersAndBodyAsGiven) {
    Recorder sink;
    WebRequest request =
        Get(sink, vendor.HttpsBase() + "/v1/app/org_source/setup_sid?setup_name=a%20%C3%A4.exe");
    request.SetMethod("POST");
    request.SetHeader("Content-Type", "application/json");
    request.SetHeader("Kv-Bizid", "1");
    request.SetHeader("kv-bizid", "2");  // replaces, whatever the case
    request.SetData(wxString::FromUTF8("{\"setup_name\" : \"a \xC3\xA4.exe\"}"),
                    "application/json");
    ASSERT_TRUE(Run(request, sink));
    EXPECT_EQ(request.GetState(), WebRequest::State_Completed);

    const auto seen = vendor.Requests("/v1/app/org_source/setup_sid");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The escapes arrive as written, neither decoded nor escaped a second time, which would turn
    // %20 into %2520.
    EXPECT_EQ(seen[0].path, "/v1/app/org_source/setup_sid?setup_name=a%20%C3%A4.exe");
    EXPECT_EQ(seen[0].Header("Kv-Bizid"), "2");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
    // libcurl may add Expect by itself to a POST and then wait for the server's go-ahead before it
    // sends the body.
    EXPECT_FALSE(seen[0].HasHeader("Expect"));
    // The text passes through wxString and must come out as the same UTF-8 bytes, C3 A4 for the
    // umlaut.
    EXPECT_EQ(seen[0].body, "{\"setup_name\" : \"a \xC3\xA4.exe\"}");
}

TEST_F(WebRequestTest, FailuresCarryStatusAndDescription) {
    vendor.Script("/busy", {{503, {}, "busy"}});
    struct Case {
        std::string name;
        std::string url;
        int status;
        std::string description;  // contained in the error description
        std::string body;
    };
    // Status 0 means that no HTTP answer was received at all, as when the connection or the
    // handshake fails. An HTTP error keeps its status and its body although the request counts as
    // failed. "onnect" matches the word with or without a capital.
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", 0, "onnect", ""},
        {"untrusted certificate", vendor.UntrustedBase() + "/v1/app/get_country_info", 0,
         "certificate", ""},
        {"server error", vendor.HttpsBase() + "/busy", 503, "Error: Service Unavailable (503)",
         "busy"},
        {"not found", vendor.HttpsBase() + "/files/missing.exe", 404, "(404)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder sink;
        WebRequest request = Get(sink, c.url);
        ASSERT_TRUE(Run(request, sink));
        EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Failed);
        EXPECT_EQ(sink.Final().GetResponse().GetStatus(), c.status);
        EXPECT_NE(sink.Final().GetErrorDescription().Find(c.description), wxNOT_FOUND)
            << sink.Final().GetErrorDescription();
        if (!c.body.empty()) {
            EXPECT_EQ(sink.Final().GetResponse().AsString().utf8_string(), c.body);
        }
    }
}

// Without a test CA, as in a release build, the system's certificate store decides: libcurl
// is built by us, so its default store must still be Debian's, and it must be read (a missing
// bundle fails differently) and not trust the local vendor's own CA.
TEST_F(WebRequestTest, WithoutATestCaTheSystemStoreJudgesTheCertificate) {
    // A fresh handle reports the paths compiled into libcurl. Both strings belong to libcurl, so
    // they are compared before the handle is cleaned up.
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const char* bundle = nullptr;
    const char* folder = nullptr;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle), CURLE_OK);
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_CAPATH, &folder), CURLE_OK);
    EXPECT_STREQ(bundle, "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_STREQ(folder, "/etc/ssl/certs");
    curl_easy_cleanup(curl);

    // The session already exists at this point, so the test relies on the variable being read
    // later than that.
    unsetenv("KV_CA_FILE");  // SetUp exports it again for the next test
    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpsBase() + "/v1/app/get_country_info");
    ASSERT_TRUE(Run(request, sink));
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Failed);
    EXPECT_NE(sink.Final().GetErrorDescription().Find("SSL certificate problem"), wxNOT_FOUND)
        << sink.Final().GetErrorDescription();
    // The handshake fails before any HTTP is sent, so the vendor must not have seen a request.
    EXPECT_TRUE(vendor.Requests("/v1/app/get_country_info").empty());
}

// Linux names no system proxy: libcurl's own https_proxy and no_proxy decide, as ever.
TEST_F(WebRequestTest, TheProxyVariablesStillRouteRequests) {
    // No proxy answers at this port, so a request that is routed through it fails, and that
    // failure is the proof of the routing.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(ClosedPort());
    setenv("https_proxy", deadProxy.c_str(), 1);
    // With an empty no_proxy the request goes to the dead proxy and fails; with the vendor's host
    // listed it goes straight there and completes.
    const struct {
        const char* noProxy;
        WebRequest::State state;
    } cases[] = {{"", WebRequest::State_Failed}, {"127.0.0.1", WebRequest::State_Completed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("no_proxy=") + c.noProxy);
        setenv("no_proxy", c.noProxy, 1);
        Recorder sink;
        WebRequest request = Get(sink, vendor.HttpsBase() + "/v1/app/get_country_info");
        ASSERT_TRUE(Run(request, sink));
        EXPECT_EQ(sink.Final().GetState(), c.state) << sink.Final().GetErrorDescription();
    }
    // Left set, these would send the requests of later tests to the dead proxy.
    unsetenv("https_proxy");
    unsetenv("no_proxy");
    // Only the direct request reached the vendor.
    EXPECT_EQ(vendor.Requests("/v1/app/get_country_info").size(), 1u);
}

TEST_F(WebRequestTest, OnlyHttpAddressesWithAHostBecomeRequests) {
    Recorder sink;
    // In turn: no scheme, schemes other than http and https, no host, a script, no scheme before
    // the host, and nothing at all. Each is refused when the request is created, before any Start.
    for (const char* url : {"12345", "ftp://127.0.0.1/x", "file:///etc/hostname", "http:///x",
                            "javascript:alert(1)", "//127.0.0.1/x", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Get(sink, url).IsOk());
    }
    // Schemes compare without regard to case.
    EXPECT_TRUE(Get(sink, "HTTPS://127.0.0.1/x").IsOk());
}

TEST_F(WebRequestTest, HttpsOnlyRequestsFollowNoRedirectToPlainHttp) {
    KvTest::TempFolder::WriteFile(vendor.FilesDir() + "/hop.bin", "hop");
    struct Case {
        const char* name;
        std::string target;
        bool httpsOnly;
        WebRequest::State state;
    };
    // The last row follows the same redirect as the first with the flag off and succeeds, so the
    // failure in the first row is down to the flag and not to the target.
    const Case cases[] = {
        {"to http, https only", vendor.HttpBase() + "/files/hop.bin", true,
         WebRequest::State_Failed},
        {"to https, https only", vendor.HttpsBase() + "/files/hop.bin", true,
         WebRequest::State_Completed},
        {"to http, test build default", vendor.HttpBase() + "/files/hop.bin", false,
         WebRequest::State_Completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vendor.Script("/hop", {LocalVendor::Answer(302, "", 1, {{"Location", c.target}})});
        Recorder sink;
        WebRequest request = Get(sink, vendor.HttpsBase() + "/hop");
        request.SetHttpsOnly(c.httpsOnly);
        ASSERT_TRUE(Run(request, sink));
        EXPECT_EQ(sink.Final().GetState(), c.state);
        // One comparison covers both outcomes: the file's text must be there when the request
        // completes and must not be when it fails.
        EXPECT_EQ(sink.Final().GetResponse().AsString() == "hop",
                  c.state == WebRequest::State_Completed);
    }
}

TEST_F(WebRequestTest, AnAttemptPastItsTimeLimitFails) {
    // One byte every 100 ms would take 10,000 seconds for 100,000 bytes. The peer never falls
    // silent, so only a limit on the whole attempt can end it, not one on idle time.
    LocalVendor::Step endless = LocalVendor::Answer(200, std::string(100000, 'x'));
    endless.dripBytes = 1;
    endless.dripMs = 100;
    vendor.Script("/endless", {endless});
    Recorder sink;
    WebRequest request = Get(sink, vendor.FixtureBase() + "/endless");
    request.SetTimeout(300);
    ASSERT_TRUE(Run(request, sink));
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Failed);
    EXPECT_NE(sink.Final().GetErrorDescription().Lower().Find("timed out"), wxNOT_FOUND)
        << sink.Final().GetErrorDescription();
}

// A page that is always drawing (a slide show on a loaded machine) never lets the GUI thread
// go idle; answers must reach it all the same.
TEST_F(WebRequestTest, AnswersArriveWhileTheGuiThreadNeverIdles) {
    KvTest::TempFolder::WriteFile(vendor.FilesDir() + "/busy.bin", "busy");
    // This test runs a real event loop because the page's repainting has to compete with the
    // answer for the GUI thread.
    wxEventLoop loop;
    Recorder sink;
    wxFrame* page = new wxFrame(nullptr, wxID_ANY, "busy page");
    // Paint events may still come while the page goes away after the test.
    auto busy = std::make_shared<bool>(true);
    page->Bind(wxEVT_PAINT, [&, busy, page](wxPaintEvent&) {
        // wxWidgets wants a wxPaintDC made in each paint handler, even one that draws nothing, so
        // this comes before the early return. After the test that return also keeps the handler
        // away from sink and loop, which it holds by reference and which are gone by then.
        wxPaintDC dc(page);
        if (!*busy) {
            return;
        }
        wxMilliSleep(20);
        page->Refresh();  // the next frame is due at once
        if (sink.Finished()) {
            loop.Exit();
        }
    });
    page->Show();
    // Ends the loop if the answer never comes, so the test fails at the check below instead of
    // hanging.
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    WebRequest request = Get(sink, vendor.HttpBase() + "/files/busy.bin");
    deadline.StartOnce(5000);
    request.Start();
    loop.Run();
    *busy = false;
    // A top-level window is deleted later, not at once, so its handler can outlive this function;
    // the flag has to be cleared first.
    page->Destroy();
    ASSERT_TRUE(sink.Finished());
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Completed);
}

TEST_F(WebRequestTest, StorageNoneStreamsTheBodyAndResumesWithRange) {
    // The odd 17 bytes leave a short last block, and random content makes a misplaced or repeated
    // piece visible.
    const std::string file = RandomBytes(3 * 1024 * 1024 + 17);
    KvTest::TempFolder::WriteFile(vendor.FilesDir() + "/stream.bin", file);
    struct Case {
        std::string range;
        int status;
        size_t from;
    };
    // A whole download, then one resumed at byte 1,000,000. The second expects 3,145,745 -
    // 1,000,000 = 2,145,745 bytes, as both byte counts cover this answer and not the whole file.
    for (const Case& c : {Case{"", 200, 0}, Case{"bytes=1000000-", 206, 1000000}}) {
        SCOPED_TRACE(c.range);
        Recorder sink;
        WebRequest request = Get(sink, vendor.HttpsBase() + "/files/stream.bin");
        request.SetStorage(WebRequest::Storage_None);
        if (!c.range.empty()) {
            request.SetHeader("Range", c.range);
        }
        ASSERT_TRUE(Run(request, sink));
        EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Completed);
        EXPECT_EQ(sink.Final().GetResponse().GetStatus(), c.status);
        EXPECT_EQ(sink.Final().GetResponse().GetStream(), nullptr);
        // Compared as a bool, so a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(sink.Body() == file.substr(c.from)) << sink.Body().size();
        // The final state must come after the last piece, so a sink can close its output when it
        // sees that state.
        EXPECT_FALSE(sink.Events().back().data);
        EXPECT_EQ(request.GetBytesExpectedToReceive(),
                  static_cast<wxFileOffset>(file.size() - c.from));
        EXPECT_EQ(request.GetBytesReceived(), static_cast<wxFileOffset>(file.size() - c.from));
    }
}

TEST_F(WebRequestTest, StorageNoneNeverDeliversTheBodyOfAnErrorAnswer) {
    KvTest::TempFolder::WriteFile(vendor.FilesDir() + "/whole.bin", std::string(5000, 'x'));
    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpsBase() + "/files/whole.bin");
    request.SetStorage(WebRequest::Storage_None);
    // The file's bytes are numbered 0 to 4999, so this range starts just past the end, as when a
    // finished download is resumed. The server answers 416.
    request.SetHeader("Range", "bytes=5000-");
    ASSERT_TRUE(Run(request, sink));
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Failed);
    EXPECT_EQ(sink.Final().GetResponse().GetStatus(), 416);
    // A sink that appends what it receives to a file would otherwise write the error text into the
    // download.
    EXPECT_EQ(sink.DataEvents(), 0u);
}

TEST_F(WebRequestTest, CutBodyFailsAfterDeliveringWhatArrived) {
    LocalVendor::Step cut;
    // Announces 100,000 bytes and closes the connection after 30,000. The status is still 200
    // because the headers had arrived, so the state alone shows that the body is incomplete.
    cut.length = 100000;
    cut.cutAfter = 30000;
    vendor.Script("/cut", {cut});
    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpsBase() + "/cut");
    request.SetStorage(WebRequest::Storage_None);
    ASSERT_TRUE(Run(request, sink));
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Failed);
    EXPECT_EQ(sink.Final().GetResponse().GetStatus(), 200);
    EXPECT_FALSE(sink.Final().GetErrorDescription().empty());
    EXPECT_EQ(request.GetBytesExpectedToReceive(), 100000);
    // What came before the cut must be delivered in full, or a later resume would start from the
    // wrong offset.
    EXPECT_TRUE(sink.Body() == Pattern(30000)) << sink.Body().size();
}

TEST_F(WebRequestTest, MemoryBodyPastTheLimitIsDroppedWhole) {
    struct Case {
        long long length;
        long long limit;
        bool over;
    };
    // A body of exactly the limit is kept and one byte more drops it. The limit of -1 leaves the
    // request's default in place, which 5 MiB must exceed.
    const std::vector<Case> cases = {
        {1000, 1000, false}, {1001, 1000, true}, {5 * 1024 * 1024, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        LocalVendor::Step big;
        big.length = c.length;
        vendor.Script("/big", {big});
        Recorder sink;
        WebRequest request = Get(sink, vendor.HttpsBase() + "/big");
        if (c.limit >= 0) {
            request.SetMemoryLimit(c.limit);
        }
        ASSERT_TRUE(Run(request, sink));
        const WebResponse response = sink.Final().GetResponse();
        // Going over the limit is no failure: the request completes, and only IsBodyOverLimit
        // tells a dropped body from an empty one.
        EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Completed);
        EXPECT_EQ(response.IsBodyOverLimit(), c.over);
        EXPECT_EQ(response.GetStream() == nullptr, c.over);
        // Latin-1 turns each byte into one character, so the length counts bytes; other encodings
        // could reject or merge some of them.
        EXPECT_EQ(response.AsString(wxConvISO8859_1).length(), c.over ? 0u : c.length);
    }
}

TEST_F(WebRequestTest, CancelMidStreamEndsWithCancelledAndNothingAfter) {
    // 200 pieces of 1,000 bytes at 10 ms apart last about two seconds, long enough to cancel
    // midway.
    LocalVendor::Step drip;
    drip.length = 200000;
    drip.dripBytes = 1000;
    drip.dripMs = 10;
    vendor.Script("/drip", {drip});
    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpsBase() + "/drip");
    request.SetStorage(WebRequest::Storage_None);
    // Doubles as the mark that the cancel has not happened yet, since the count is at least 1
    // inside a data callback.
    size_t eventsAtCancel = 0;
    sink.onData = [&](const KvWebRequestEvent&) {
        if (eventsAtCancel == 0) {
            // Let more data queue up behind this event first: none of it may follow the cancel.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Includes the data event being handled, so exactly one more, the cancelled state, may
            // follow.
            eventsAtCancel = sink.Events().size();
            request.Cancel();
        }
    };
    ASSERT_TRUE(Run(request, sink));
    KvTest::PumpEvents(300);

    ASSERT_EQ(sink.Events().size(), eventsAtCancel + 1);
    EXPECT_EQ(sink.Events().back().state, WebRequest::State_Cancelled);
    EXPECT_EQ(request.GetState(), WebRequest::State_Cancelled);
    // Cancelling a request that has already ended must not send a second final event.
    request.Cancel();
    KvTest::PumpEvents(50);
    EXPECT_EQ(sink.Events().size(), eventsAtCancel + 1);
}

TEST_F(WebRequestTest, CancelledBeforeStartNeverRuns) {
    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpsBase() + "/v1/app/get_country_info");
    // Not even a cancelled state is reported here, because the request never became active.
    request.Cancel();
    request.Start();
    KvTest::PumpEvents(200);
    EXPECT_TRUE(sink.Events().empty());
    EXPECT_TRUE(vendor.Requests().empty());
}

TEST_F(WebRequestTest, GoneSessionOrSinkGetsNothingMore) {
    LocalVendor::Step drip;
    drip.length = 100000;
    drip.dripBytes = 1000;
    drip.dripMs = 5;
    // Two steps, one for each of the requests that ask for this path. At 1,000 bytes every 5 ms a
    // body lasts about half a second.
    vendor.Script("/drip", {drip, drip});

    // Two sinks and two sessions, so that one request loses its session and the other its sink
    // while both are receiving.
    Recorder sessionSink;
    auto ownSink = std::make_unique<Recorder>();
    WebSession own = WebSession::New();
    WebRequest first =
        own.CreateRequest(&sessionSink, wxString::FromUTF8(vendor.HttpsBase() + "/drip"));
    WebRequest second =
        session.CreateRequest(ownSink.get(), wxString::FromUTF8(vendor.HttpsBase() + "/drip"));
    for (WebRequest* request : {&first, &second}) {
        request->SetStorage(WebRequest::Storage_None);
        request->Start();
    }
    ASSERT_TRUE(KvTest::PumpUntil(
        [&] { return sessionSink.DataEvents() > 0 && ownSink->DataEvents() > 0; }, kWaitMs));

    own = WebSession();  // the last handle: its transfer stops mid-body
    ownSink.reset();     // the other request's sink goes away mid-body
    const size_t seen = sessionSink.Events().size();
    // Outlasts what was left of either body. For the second request the test is simply that this
    // pump survives, as events for the deleted sink could still be waiting.
    KvTest::PumpEvents(1000);
    EXPECT_EQ(sessionSink.Events().size(), seen);
    EXPECT_FALSE(sessionSink.Finished());
    // The state stays Active because no final event was ever delivered.
    EXPECT_EQ(first.GetState(), WebRequest::State_Active);
    first.Start();  // the session is gone: nothing happens
    first.Cancel();
    KvTest::PumpEvents(50);
    EXPECT_EQ(sessionSink.Events().size(), seen);
}

// A peer that sends 1 GiB as fast as loopback allows, to a sink that first stalls and then
// drains slowly: the transfer must wait for the sink instead of piling data up.
TEST_F(WebRequestTest, FastPeerWaitsForASlowSink) {
    const long long size = 1024LL * 1024 * 1024;
    const std::string path = vendor.FilesDir() + "/huge.bin";
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);  // sparse: no disk used

    Recorder sink;
    WebRequest request = Get(sink, vendor.HttpBase() + "/files/huge.bin");
    request.SetStorage(WebRequest::Storage_None);
    sink.keepBody = false;
    long long consumed = 0;
    long long mostHeld = 0;
    size_t events = 0;
    // GetBytesReceived counts what has come off the network and consumed what the sink was given,
    // so the difference is the data held in between. The short sleep every 64 events keeps the
    // sink behind the peer.
    sink.onData = [&](const KvWebRequestEvent& event) {
        consumed += static_cast<long long>(event.GetDataSize());
        mostHeld = std::max(mostHeld, request.GetBytesReceived() - consumed);
        if (++events % 64 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    request.Start();
    // Waits for the first bytes only, so that the stall below hits a transfer that is running.
    KvTest::PumpUntil([&] { return request.GetBytesReceived() > 0; }, kWaitMs);
    // Sleeping blocks the GUI thread, so nothing is delivered to the sink for 1.5 seconds. Without
    // a brake the count would run far past the bound checked next.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(request.GetBytesReceived(), 16LL * 1024 * 1024);

    ASSERT_TRUE(KvTest::PumpUntil([&] { return sink.Finished(); }, 180000));
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Completed);
    EXPECT_EQ(consumed, size);
    // The bound has to hold over the whole transfer, not just during the stall.
    EXPECT_LT(mostHeld, 8LL * 1024 * 1024);
    std::filesystem::remove(path);
}

// A peer faster than the sink keeps data waiting the whole time. The toolkit hands out queued
// events until none are left, so the GUI thread must still leave its loop between slices of
// data: a timer's ticks, which stand for paint and input, come in between.
TEST_F(WebRequestTest, TimersRunBetweenTheDataOfAFastPeer) {
    const long long size = 64LL * 1024 * 1024;
    const std::string path = vendor.FilesDir() + "/fast.bin";
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);

    wxEventLoop loop;
    Recorder sink;
    sink.keepBody = false;
    WebRequest request = Get(sink, vendor.HttpBase() + "/files/fast.bin");
    request.SetStorage(WebRequest::Storage_None);
    long long consumed = 0;
    int ticksAmidData = 0;
    bool tickedSinceData = false;
    sink.onData = [&](const KvWebRequestEvent& event) {
        // Each block takes the sink a moment: the peer stays ahead of it.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        // Counts a tick only if it fell between two blocks: one before the first block is left out
        // by the check on consumed, and one after the last has no block to count it. Several ticks
        // between the same two blocks count once.
        if (tickedSinceData && consumed > 0) {
            ++ticksAmidData;
        }
        tickedSinceData = false;
        consumed += static_cast<long long>(event.GetDataSize());
    };
    wxTimer ticker;
    // The ticker also ends the loop, as nothing else here watches for the final state.
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        tickedSinceData = true;
        if (sink.Finished()) {
            loop.Exit();
        }
    });
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    // Without this, a transfer that never ends would keep the loop running for good.
    deadline.StartOnce(180000);
    ticker.Start(5);
    request.Start();
    loop.Run();
    ticker.Stop();
    ASSERT_TRUE(sink.Finished());
    EXPECT_EQ(sink.Final().GetState(), WebRequest::State_Completed);
    EXPECT_EQ(consumed, size);
    // If queued data were handed out until none was left, the timer would hardly get a turn
    // between blocks and the count would stay near zero.
    EXPECT_GE(ticksAmidData, 10) << "the data held the GUI thread from start to end";
    std::filesystem::remove(path);
}

}  // namespace
