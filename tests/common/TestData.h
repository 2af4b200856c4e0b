#pragma once

#include <cstddef>
#include <string>

namespace KvTest {

// The same bytes for the same size and seed, so a test can compare what arrived.
std::string RandomBytes(size_t size, unsigned seed = 1234);

// A loopback port nobody listens on.
int ClosedPort();

}  // namespace KvTest
