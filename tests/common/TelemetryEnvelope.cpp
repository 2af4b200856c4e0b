/*
 * Takes a telemetry body apart in stages: fixed prefix and suffix, base64 form, decoding, strict
 * JSON, then the shape of the array. The first stage that fails returns its reason in error with
 * ok still false. The text is filled as soon as the base64 decodes, so it is there even when the
 * JSON is refused.
 */
#include "common/TelemetryEnvelope.h"

#include <wx/base64.h>

#include <memory>
#include <regex>

namespace KvTest {

namespace {

const std::string kPrefix = "data_list=";
const std::string kSuffix = "&is_base64=1&gzip=0";

bool ParseStrictly(const std::string& text, Json::Value* value, std::string* error) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // Refuses anything but white space after the JSON value.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), value, error);
}

}  // namespace

TelemetryEnvelope::Decoded TelemetryEnvelope::Decode(const std::string& body) {
    Decoded decoded;
    // The length check comes first so that prefix and suffix cannot overlap and the subtractions
    // cannot wrap. They take 10 and 19 bytes: a body of 28 is refused here, one of 29 passes and
    // fails below as empty base64.
    if (body.size() < kPrefix.size() + kSuffix.size() || body.compare(0, kPrefix.size(), kPrefix) ||
        body.compare(body.size() - kSuffix.size(), kSuffix.size(), kSuffix)) {
        decoded.error = "not data_list=...&is_base64=1&gzip=0: " + body;
        return decoded;
    }
    const std::string base64 =
        body.substr(kPrefix.size(), body.size() - kPrefix.size() - kSuffix.size());
    // Padding must be literal: "QQ==" passes, while "QQ%3D%3D" is refused for its '%'.
    if (base64.empty() || base64.size() % 4 != 0 ||
        !std::regex_match(base64, std::regex("[A-Za-z0-9+/]*={0,2}"))) {
        decoded.error = "not padded standard base64: " + base64;
        return decoded;
    }
    size_t errorAt = 0;
    const wxMemoryBuffer bytes = wxBase64Decode(base64, wxBase64DecodeMode_Strict, &errorAt);
    if (bytes.IsEmpty()) {
        decoded.error = "base64 does not decode at " + std::to_string(errorAt);
        return decoded;
    }
    decoded.text.assign(static_cast<const char*>(bytes.GetData()), bytes.GetDataLen());
    Json::Value array;
    std::string error;
    if (!ParseStrictly(decoded.text, &array, &error)) {
        decoded.error = "not strict JSON (" + error + "): " + decoded.text;
        return decoded;
    }
    // The order matters: array[0] is looked at only once there is exactly one element.
    if (!array.isArray() || array.size() != 1 || !array[0].isObject()) {
        decoded.error = "not an array of one event: " + decoded.text;
        return decoded;
    }
    decoded.event = array[0];
    decoded.ok = true;
    return decoded;
}

}  // namespace KvTest
