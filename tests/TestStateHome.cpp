// Linked into every test program: records of unfinished updates that a test (or a camfw it
// starts) writes go to a folder of this test process, never to the user's own state folder, and
// no two tests running side by side see each other's records.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct TestStateHome {
  TestStateHome() {
    const std::string folder = std::string(CAMFW_TEST_STATE_ROOT) + "/" + std::to_string(::getpid());
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
  }
};

const TestStateHome testStateHome;

}  // namespace
