#include "host/sdl_host.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <vector>

#include "host/cp437_text.h"
#include "host/frame.h"
#include "host/keys.h"

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Busy polls look at the window at most this often, so a loop polling before every
// step is not slowed; what it draws is shown at most at the second rate.
constexpr auto kPumpEvery = milliseconds(4);
constexpr auto kPresentEvery = milliseconds(16);
// How long an idle waiting poll sleeps at most, waiting for an event.
constexpr int kIdlePauseMs = 25;
// Reads of one mouse state before a newer button state is given out, so that a
// press and release in quick succession are both seen.
constexpr int kReadsPerButtonState = 2;

constexpr int kBeepHz = 800;
constexpr int kAudioRate = 22050;

std::string KeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kEnter;
    case SDLK_ESCAPE:
      return kEsc;
    case SDLK_BACKSPACE:
      return kBackspace;
    case SDLK_TAB:
      return kTab;
    case SDLK_UP:
      return kUp;
    case SDLK_DOWN:
      return kDown;
    case SDLK_LEFT:
      return kLeft;
    case SDLK_RIGHT:
      return kRight;
    case SDLK_HOME:
      return kHome;
    case SDLK_END:
      return kEnd;
    case SDLK_PAGEUP:
      return kPgUp;
    case SDLK_PAGEDOWN:
      return kPgDn;
    case SDLK_DELETE:
      return kDel;
    default:
      if (k >= SDLK_F1 && k <= SDLK_F10) return FunctionKey(1 + (k - SDLK_F1));
      return {};
  }
}

std::runtime_error NoWindow(const std::string& why) {
  return std::runtime_error("cannot open a window: " + why);
}

// SDL falls back to drivers that show nothing when no display answers; the program
// then would run unseen for ever. Only a user who asks for one gets it.
void RefuseInvisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver ? driver : "";
  if (name != "offscreen" && name != "dummy") return;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && SDL_strcasecmp(asked, name.c_str()) == 0) return;
  const char* display = SDL_getenv("DISPLAY");
  std::string why = display && display[0]
                        ? std::string("the display ") + display + " does not answer"
                        : std::string("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
  SDL_Quit();
  throw NoWindow(why);
}

// The largest factor that fits the desktop; a larger one asked for is reduced to it.
int FittingScale(int asked) {
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return std::max(asked, 1);
  int fits = std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  if (asked <= 0) return fits;
  if (asked > fits)
    std::fprintf(stderr,
                 "corvane: warning: --scale %d does not fit the desktop (%dx%d); using %d\n", asked,
                 usable.w, usable.h, fits);
  return std::min(asked, fits);
}

// ALSA writes its complaints about a machine without a sound card to the terminal;
// the beep is simply silent there. SDL loads the same library, so the handler holds.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(IgnoreAlsaError);
  // Left loaded: the handler lives in it.
}

}  // namespace

struct SdlHost::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kScreenWidth * kScreenHeight);
  std::uint64_t shownVersion = ~std::uint64_t(0);
  bool mustShow = true;
  bool pointerShown = true;
  bool fullScreen = false;
  bool closed = false;
  bool idlePause = true;
  bool dropText = false;  // the text of an Alt+letter or Alt+Enter just handled
  bool mouse = true;
  std::deque<std::string> keys;
  MouseSample sample;                  // what reads give now
  std::deque<MouseSample> nextStates;  // button changes still to give out
  int readsOfSample = kReadsPerButtonState;
  unsigned calls = 0;
  Clock::time_point lastPump{}, lastPresent{}, lastEvent{};
  std::string title;
  SDL_AudioDeviceID audio = 0;
  bool audioTried = false;
  ProgramView program;
  Frame blank;  // shown when the program gives no frame

  ~Impl() {
    if (audio) SDL_CloseAudioDevice(audio);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  void PushKey(const std::string& key) {
    if (!key.empty() && keys.size() < 64) keys.push_back(key);
  }

  MouseSample& LatestMouse() { return nextStates.empty() ? sample : nextStates.back(); }

  void MoveTo(int x, int y) {
    MouseSample& m = LatestMouse();
    m.x = std::clamp(x, 0, kScreenWidth - 1);
    m.y = std::clamp(y, 0, kScreenHeight - 1);
  }

  void Button(const SDL_MouseButtonEvent& b) {
    MouseSample next = LatestMouse();
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    if (b.button == SDL_BUTTON_LEFT) next.left = down;
    if (b.button == SDL_BUTTON_RIGHT) next.right = down;
    // Clicks made while the program reads no mouse are not replayed later in bulk.
    if (nextStates.size() >= 4) nextStates.erase(nextStates.begin(), nextStates.begin() + 2);
    nextStates.push_back(next);
    MoveTo(b.x, b.y);
  }

  void UpdateTitle() {
    std::string t = program.title ? program.title() : "Corvane";
    if (t != title) {
      title = t;
      SDL_SetWindowTitle(window, title.c_str());
    }
  }

  void ChangeDisk(int disk) {
    if (!program.changeDisk) return;
    try {
      program.changeDisk(0, disk);
    } catch (const std::runtime_error&) {
      // A key the window cannot act on changes nothing.
    }
  }

  void KeyDown(const SDL_Keysym& key) {
    bool alt = key.mod & KMOD_ALT, ctrl = key.mod & KMOD_CTRL;
    dropText = false;
    if (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
      fullScreen = !fullScreen;
      SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      mustShow = dropText = true;
    } else if (ctrl && (key.sym == SDLK_F3 || key.sym == SDLK_F4)) {
      ChangeDisk(key.sym == SDLK_F4 ? kNextDisk : kEjectDisk);
    } else if (alt && !ctrl && !(key.mod & KMOD_MODE) && key.sym >= SDLK_a && key.sym <= SDLK_z) {
      PushKey(AltKey(static_cast<char>(key.sym)));
      dropText = true;
    } else {
      PushKey(KeyOf(key.sym));
    }
  }

  void Handle(const SDL_Event& e) {
    lastEvent = Clock::now();
    switch (e.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_KEYDOWN:
        KeyDown(e.key.keysym);
        break;
      case SDL_TEXTINPUT:
        if (dropText) {
          dropText = false;
        } else if (auto text = Utf8ToCp437(e.text.text)) {
          for (char c : *text) PushKey(std::string(1, c));
        }
        break;
      case SDL_MOUSEMOTION:
        MoveTo(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (mouse) Button(e.button);
        break;
      case SDL_WINDOWEVENT:
        mustShow = true;
        break;
      default:
        break;
    }
  }

  // Takes every waiting event, then shows the screen if it changed. A close request
  // is kept for the next poll (see PollKey).
  void Pump(bool presentNow) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    Clock::time_point now = Clock::now();
    lastPump = now;
    if (presentNow || now - lastPresent >= kPresentEvery) Show(now);
  }

  void Show(Clock::time_point now) {
    const Frame& screen = *program.frame;
    bool pointer = mouse && screen.graphics && program.pointerShown && program.pointerShown();
    if (pointer != pointerShown) {
      SDL_ShowCursor(pointer ? SDL_ENABLE : SDL_DISABLE);
      pointerShown = pointer;
    }
    UpdateTitle();
    if (!mustShow && screen.version == shownVersion) return;
    if (screen.graphics) {
      std::array<std::uint32_t, 16> argb = PaletteArgb(screen.palette);
      const std::uint8_t* p = screen.pixels.data();
      for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = argb[p[i] & 15];
    } else {
      std::fill(frame.begin(), frame.end(), 0xFF000000u);  // the empty text screen
    }
    SDL_UpdateTexture(texture, nullptr, frame.data(), kScreenWidth * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    shownVersion = screen.version;
    mustShow = false;
    lastPresent = now;
  }

  // The cheap look at the window of a busy poll or a mouse read: a counter first,
  // the clock only on every eighth call.
  void Tick() {
    if ((++calls & 7) != 0) return;
    if (Clock::now() - lastPump >= kPumpEvery) Pump(false);
  }

  void Pause(int ms) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) Handle(e);
    Pump(true);
  }

  std::string TakeKey() {
    if (keys.empty()) return {};
    std::string k = keys.front();
    keys.pop_front();
    return k;
  }

  void Open(const Settings& settings) {
    if (!program.frame) program.frame = &blank;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw NoWindow(SDL_GetError());
    RefuseInvisibleDriver();
    mouse = settings.mouse;
    int scale = FittingScale(settings.scale);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    window = SDL_CreateWindow("Corvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * scale, kScreenHeight * scale, 0);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer) {
      SDL_RenderSetLogicalSize(renderer, kScreenWidth, kScreenHeight);
      SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kScreenWidth, kScreenHeight);
    }
    if (!texture) throw NoWindow(SDL_GetError());
    SDL_StartTextInput();
    sample = {kScreenWidth / 2, kScreenHeight / 2, false, false};
    UpdateTitle();
    Pump(true);
  }

  void Beep() {
    if (!audioTried) {
      audioTried = true;
      QuietAlsa();
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      }
    }
    if (!audio) return;  // no sound device: silent
    std::vector<std::int16_t> tone(kAudioRate / 4);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      double phase = std::fmod(double(i) * kBeepHz / kAudioRate, 1.0);
      double fade = std::min(1.0, std::min(i, tone.size() - i) / 200.0);  // no clicks
      tone[i] = static_cast<std::int16_t>((phase < 0.5 ? 3000 : -3000) * fade);
    }
    SDL_ClearQueuedAudio(audio);
    SDL_QueueAudio(audio, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
    SDL_PauseAudioDevice(audio, 0);
  }
};

SdlHost::SdlHost(Settings settings, ProgramView program) : impl_(std::make_unique<Impl>()) {
  impl_->program = std::move(program);
  impl_->Open(settings);
}

SdlHost::~SdlHost() = default;

// A close request ends the program at its next waiting poll; a long operation
// meets it first as Esc, so that it stops as the user would stop it.
std::string SdlHost::PollKey(PollKind kind) {
  Impl& w = *impl_;
  bool waiting = kind == PollKind::Waiting;
  if (!w.closed && w.keys.empty()) {
    if (waiting && w.idlePause) {
      w.Pump(true);
      if (w.keys.empty() && !w.closed) w.Pause(kIdlePauseMs);
    } else {
      w.Tick();
    }
  }
  if (w.closed) {
    if (waiting) throw HostEnd{0, ""};
    return kEsc;
  }
  return w.TakeKey();
}

void SdlHost::KeepAlive() {
  Impl& w = *impl_;
  if (Clock::now() - w.lastPump >= kPumpEvery) w.Pump(false);
}

MouseSample SdlHost::ReadMouse() {
  Impl& w = *impl_;
  bool held = w.sample.left || w.sample.right;
  if (held && w.nextStates.empty() && Clock::now() - w.lastEvent > milliseconds(100))
    w.Pause(2);  // a button held still: the hold loop need not spin
  else
    w.Tick();
  if (!w.nextStates.empty() && w.readsOfSample >= kReadsPerButtonState) {
    w.sample = w.nextStates.front();
    w.nextStates.pop_front();
    w.readsOfSample = 0;
  }
  ++w.readsOfSample;
  // Closed: a loop that waits for the buttons to be let go ends, and so the program.
  if (w.closed) return {w.sample.x, w.sample.y, false, false};
  return w.sample;
}

int SdlHost::MouseButtonCount() {
  return impl_->mouse ? 2 : 0;
}

void SdlHost::Beep() {
  impl_->Beep();
}

double SdlHost::Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SdlHost::TextMode() {
  impl_->Pump(true);
}

void SdlHost::SetIdlePause(bool on) {
  impl_->idlePause = on;
}

}  // namespace corvane
