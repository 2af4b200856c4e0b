#pragma once

#include <json/json.h>

#include <string>

namespace KvTest {

// The one reader of a telemetry request's body: "data_list=" + base64 of a one-element JSON
// array + "&is_base64=1&gzip=0", and nothing else. Anything looser is an error, so a test that
// reads telemetry also checks how it was sent.
class TelemetryEnvelope {
public:
    struct Decoded {
        bool ok = false;
        std::string error;  // what was wrong, when not ok
        std::string text;   // the JSON text inside the base64, brackets included
        Json::Value event;  // the array's one element
    };

    static Decoded Decode(const std::string& body);
};

}  // namespace KvTest
