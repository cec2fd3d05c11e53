// What the process sets up first thing in main.
#include "platform/process_setup.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <thread>

#include <windows.h>
#include <objbase.h>

namespace orv::platform {
namespace {

// The shell's calls (ShellExecuteW opening an address) expect a single-threaded COM
// apartment on the thread that makes them: the main thread, set up here.
TEST(ProcessSetup, TheThreadJoinsASingleThreadedComApartment) {
  APTTYPE type = APTTYPE_MTA;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  HRESULT before = S_OK, after = S_OK;
  std::thread([&] {  // a thread of its own: the suite's main thread stays as it is
    before = CoGetApartmentType(&type, &qualifier);
    prepare_process();
    after = CoGetApartmentType(&type, &qualifier);
    CoUninitialize();
  })
      .join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);
  ASSERT_EQ(after, S_OK);
  EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
}

}  // namespace
}  // namespace orv::platform
#endif  // _WIN32
