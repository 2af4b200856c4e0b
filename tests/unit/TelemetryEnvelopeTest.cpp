/*
 * Pins the strict decoding of a telemetry request body: a fixed prefix, Base64 of a JSON array
 * holding one object, and a fixed suffix. One test feeds the exact form and reads the event back;
 * the other changes one thing at a time and expects a refusal with a reason.
 */
#include <gtest/gtest.h>
#include <wx/base64.h>

#include <string>

#include "common/TelemetryEnvelope.h"

using KvTest::TelemetryEnvelope;

namespace {

std::string Base64(const std::string& text) {
    return wxBase64Encode(text.data(), text.size()).utf8_string();
}

// Only the JSON varies here, so a refused body built by this helper is refused for its content and
// not for its envelope.
std::string Body(const std::string& json) {
    return "data_list=" + Base64(json) + "&is_base64=1&gzip=0";
}

}  // namespace

TEST(TelemetryEnvelope, AcceptsOneEventInTheExactEnvelope) {
    const std::string json = "[{\"$action\" : \"app_start\"}]";
    const TelemetryEnvelope::Decoded decoded = TelemetryEnvelope::Decode(Body(json));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // The decoded text must match byte for byte, including the spaces around the colon.
    EXPECT_EQ(decoded.text, json);
    EXPECT_EQ(decoded.event["$action"], "app_start");
}

// The dropped padding case cuts eight Base64 characters to six, which is no whole number of groups
// of four. The line break sits after the fourth character, between two groups, and is refused even
// there.
TEST(TelemetryEnvelope, RefusesEveryLooserForm) {
    const std::string event = "[{\"$action\" : \"app_start\"}]";
    const std::string encoded = Base64(event);
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"no prefix", encoded + "&is_base64=1&gzip=0"},
        {"other suffix", "data_list=" + encoded + "&is_base64=1&gzip=1"},
        {"suffix missing", "data_list=" + encoded},
        {"empty payload", "data_list=&is_base64=1&gzip=0"},
        {"padding dropped", "data_list=" + Base64("[{}]x").substr(0, 6) + "&is_base64=1&gzip=0"},
        {"line break inside",
         "data_list=" + encoded.substr(0, 4) + "\n" + encoded.substr(4) + "&is_base64=1&gzip=0"},
        {"URL-safe alphabet", "data_list=" + std::string("-_-_") + "&is_base64=1&gzip=0"},
        {"two events", Body("[{},{}]")},
        {"no array", Body("{\"$action\" : \"app_start\"}")},
        {"empty array", Body("[]")},
        {"not an object", Body("[\"app_start\"]")},
        {"text after the array", Body(event + " x")},
        {"duplicate key", Body("[{\"a\" : 1, \"a\" : 2}]")},
    };
    for (const auto& c : cases) {
        const TelemetryEnvelope::Decoded decoded = TelemetryEnvelope::Decode(c.body);
        EXPECT_FALSE(decoded.ok) << c.what << ": " << c.body;
        EXPECT_FALSE(decoded.error.empty()) << c.what;
    }
}
