/*
 * Gives the main window a message queue, key state and mouse position that both backends share,
 * and chooses the headless or SDL backend for each call. Posting and Wake change shared state
 * under one mutex, then signal the condition variable and call Interrupt, so both a WaitForMessage
 * and a backend's own wait end. Every take first calls Pump so backend input enters the queue,
 * then removes the message and runs Track, so key and mouse state follow only messages taken, not
 * ones merely posted.
 */
#include "platform/window/Window.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/window/headless/Window.h"
#include "platform/window/sdl/Window.h"

namespace platform::window {

void WindowBase::PostMessage(const Message& message) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.push_back(message);
  }
  // The signal comes after the lock is released, so a woken waiter does not at once block on the
  // mutex still held here.
  mPosted.notify_all();
  // A backend that waits on its own event source rather than on mPosted is ended too.
  Interrupt();
}

bool WindowBase::WaitForMessage(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mMutex);
  // The predicate covers spurious wake-ups and returns at once when a message or wake is already
  // pending; false only when the time ran out with neither.
  bool ready = mPosted.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return !mQueue.empty() || mWoken; });
  // The wake is consumed, so one Wake ends one wait.
  mWoken = false;
  return ready;
}

void WindowBase::Wake() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mWoken = true;
  }
  mPosted.notify_all();
  Interrupt();
}

bool WindowBase::TakeWake() {
  std::lock_guard<std::mutex> lock(mMutex);
  bool ready = mWoken || !mQueue.empty();
  mWoken = false;
  return ready;
}

bool WindowBase::PeekMessage(Message& out, uint32_t filter) {
  // Runs before the lock is taken, since PostMessage takes the same non-recursive mutex.
  Pump();
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
    // Takes the first matching message; earlier non-matching ones stay queued in their order.
    if (filter != WM_NULL && it->message != filter) continue;
    out = *it;
    mQueue.erase(it);
    Track(out);
    return true;
  }
  return false;
}

bool WindowBase::HasMessage(uint32_t filter) {
  Pump();
  std::lock_guard<std::mutex> lock(mMutex);
  for (const Message& m : mQueue)
    if (m.message == filter) return true;
  return false;
}

void WindowBase::Track(const Message& m) {
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Codes of 256 and up are ignored, keeping the index inside mKeys.
      if (m.wParam < 256) mKeys[m.wParam] = true;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (m.wParam < 256) mKeys[m.wParam] = false;
      break;
    case WM_MOUSEMOVE:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      mMouseX = LoSigned(m.lParam);
      mMouseY = HiSigned(m.lParam);
      break;
    default:
      // The wheel carries screen coordinates; every other button message client ones.
      if (IsMouseButtonMessage(m.message) && m.message != WM_MOUSEWHEEL) {
        mMouseX = LoSigned(m.lParam);
        mMouseY = HiSigned(m.lParam);
      }
      break;
  }
}

bool WindowBase::IsKeyDown(int vk) const {
  std::lock_guard<std::mutex> lock(mMutex);
  // Any vk outside 0..255 reads as not down.
  return vk >= 0 && vk < 256 && mKeys[vk];
}

void WindowBase::GetMousePosition(int& x, int& y) const {
  std::lock_guard<std::mutex> lock(mMutex);
  x = mMouseX;
  y = mMouseY;
}

namespace {
std::atomic<bool> gHeadlessRequested{false};

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (w && *w);
}

bool HeadlessFromEnvironment() {
  const char* v = std::getenv("ENGINE_HEADLESS");
  // Empty or "0" leaves headless off; "1" or "yes" turns it on.
  return v && *v && std::strcmp(v, "0") != 0;
}
}  // namespace

void RequestHeadless(bool on) { gHeadlessRequested.store(on); }

// Checked afresh on every call, so a later request or environment change applies to the next call.
bool IsHeadless() { return gHeadlessRequested.load() || HeadlessFromEnvironment(); }

std::unique_ptr<IWindow> CreateMainWindow(const WindowDesc& desc, std::string* why) {
  // Chosen before any display check, so headless works with no display at all.
  if (IsHeadless()) return std::make_unique<headless::Window>(desc);
  std::string reason;
  if (!HasDisplay()) {
    reason = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  } else if (auto w = sdl::Window::Create(desc, &reason)) {
    return w;
  }
  // `why` is written only on failure; a null pointer skips it.
  if (why) *why = reason;
  return nullptr;
}

void GetScreenSize(int& width, int& height) {
  // Headless sizes are used also when SDL cannot report the screen.
  if (IsHeadless() || !sdl::GetScreenSize(width, height)) headless::GetScreenSize(width, height);
}

int ShowMessageBox(const std::string& title, const std::string& text, int flags) {
  if (IsHeadless()) return headless::ShowMessageBox(title, text, flags);
  return sdl::ShowMessageBox(title, text, flags);
}

bool SetClipboardText(const std::string& text) {
  if (IsHeadless()) return headless::SetClipboardText(text);
  return sdl::SetClipboardText(text);
}

bool GetClipboardText(std::string& out) {
  if (IsHeadless()) return headless::GetClipboardText(out);
  return sdl::GetClipboardText(out);
}

}  // namespace platform::window
