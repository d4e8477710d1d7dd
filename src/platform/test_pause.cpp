/*
 * Blocks forever at a named point when the environment asks for it.
 */
#include "platform/test_pause.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gw::platform {

void TestPausePoint(const char* name) {
    // Read once per process; later changes to the variable are ignored.
    static const char* const wanted = std::getenv("GLEANWRIGHT_TEST_PAUSE");
    if (wanted == nullptr || std::strcmp(wanted, name) != 0) return;
    std::printf("test pause: %s\n", name);
    std::fflush(stdout);
    while (true) ::pause();
}

}  // namespace gw::platform
