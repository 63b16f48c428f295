#pragma once
// The window: the screen scaled on the desktop, the keyboard, the mouse and the beep.
#include <memory>

#include "host/host.h"

namespace corvane {

class SdlHost : public Host {
 public:
  struct Settings {
    int scale = 0;  // 0: the largest that fits the desktop
    bool mouse = true;
  };

  // Opens the window; throws std::runtime_error ("cannot open a window: ...") when no
  // display answers. SDL's offscreen and dummy drivers count as none unless
  // SDL_VIDEODRIVER asks for them. A scale larger than the desktop is reduced to fit,
  // with a warning on standard error.
  SdlHost(Settings settings, ProgramView program);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  std::string PollKey(PollKind kind) override;
  MouseSample ReadMouse() override;
  int MouseButtonCount() override;
  void Beep() override;
  double Now() override;
  void TextMode() override;
  void KeepAlive() override;

  // Whether a waiting poll with nothing to do may pause (on by default; off to
  // measure the poll itself).
  void SetIdlePause(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
