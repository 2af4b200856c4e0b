/*
 * Scales waiting times by one process-wide factor held in an atomic, so SetScale can change it
 * while other threads call Ms.
 */
#include "base/KvTimings.h"

#include <atomic>
#include <cstdlib>

#include "KvBuildConfig.h"

namespace KvDownloader {

namespace {

double InitialScale() {
#if KV_TEST_BUILD
    const char* env = std::getenv("KV_TIME_SCALE");
    if (env && *env) {
        const double v = std::atof(env);
        if (v > 0.0) {
            return v;
        }
    }
#endif
    return 1.0;
}

// Built on first use, so even a call made during static initialisation finds the environment
// already read.
std::atomic<double>& ScaleSlot() {
    static std::atomic<double> scale(InitialScale());
    return scale;
}

}  // namespace

int KvTimings::Ms(int productionMs) {
    if (productionMs <= 0) {
        return productionMs;
    }
    // Rounds to the nearest millisecond: at scale 0.01, 250 gives 2.5 and so 3, while 30 gives 0.3
    // and is raised to 1.
    const double scaled = productionMs * ScaleSlot().load();
    return scaled < 1.0 ? 1 : static_cast<int>(scaled + 0.5);
}

void KvTimings::SetScale(double scale) {
    if (scale > 0.0) {
        ScaleSlot().store(scale);
    }
}

double KvTimings::Scale() {
    return ScaleSlot().load();
}

}  // namespace KvDownloader
