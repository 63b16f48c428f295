// The window backend on SDL's dummy video driver, which these tests ask for: how it
// keeps a close request, and how it holds the scale to the desktop.
#include "host/sdl_host.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "host/keys.h"

namespace corvane {
namespace {

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
  static void Close() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
  }
  Frame frame;
  ProgramView View() {
    ProgramView v;
    v.frame = &frame;
    return v;
  }
};

TEST_F(SdlHostTest, ACloseRequestIsEscForTheOperationAndEndsTheProgramAtItsNextWait) {
  SdlHost host({.scale = 1}, View());
  EXPECT_EQ(host.PollKey(PollKind::Waiting), "");
  Close();
  SDL_Delay(10);     // past the few milliseconds within which the window is not looked at again
  host.KeepAlive();  // a long copy step takes the request and goes on
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.PollKey(PollKind::Busy), kEsc);
  EXPECT_FALSE(host.ReadMouse().left);
  try {
    host.PollKey(PollKind::Waiting);
    ADD_FAILURE() << "the waiting poll did not end the program";
  } catch (const HostEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
}

TEST_F(SdlHostTest, AScaleLargerThanTheDesktopIsReducedWithAWarning) {
  ::testing::internal::CaptureStderr();
  { SdlHost host({.scale = 16}, View()); }
  std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(warning,
              ::testing::HasSubstr("corvane: warning: --scale 16 does not fit the desktop"));
  ::testing::internal::CaptureStderr();
  { SdlHost host({.scale = 1}, View()); }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SdlHostTest, SdlsInvisibleDriversAreRefusedUnlessAskedFor) {
  EXPECT_NO_THROW(SdlHost({.scale = 1}, View()));  // asked for in SDL_VIDEODRIVER
  unsetenv("SDL_VIDEODRIVER");
  // Where SDL falls back to it, as it does without a display: refused. (The offscreen
  // driver is refused the same way; it needs EGL, which keeps memory to the end.)
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  try {
    SdlHost host({.scale = 1}, View());
    ADD_FAILURE() << "opened an invisible window";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith("cannot open a window: "));
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
}

}  // namespace
}  // namespace corvane
