#pragma once

namespace KvDownloader {

// Every period the program waits or ticks on passes through here, so tests can run the
// real code with time compressed instead of sleeping through minutes.
class KvTimings {
public:
    // Production milliseconds scaled by the current factor; never below 1 for a positive input.
    static int Ms(int productionMs);
    // 1.0 in production. A test build also reads KV_TIME_SCALE from the environment.
    static void SetScale(double scale);
    static double Scale();
};

}  // namespace KvDownloader
