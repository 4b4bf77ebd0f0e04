/*
 * Runs the window system from platform events. It keeps the stack of modal screens, with the front
 * of mModals as the top, and owns windows that have no parent. Keys go to the focus; the pointer
 * goes to a capturing window, to the hover windows or to a hit test. Messages are queued and
 * delivered after each event. HandleEvent is the entry point: it destroys windows queued for
 * deletion, dispatches, drains messages and, on idle or paint, paces and draws a frame. Windows
 * are held through TWindowHandle, which reads empty once its window is destroyed, so each list and
 * each step after a callback rechecks its handles.
 */
#include "window/TWindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/TPlatform.h"
#include "core/TPlatformData.h"
#include "core/TSettings.h"
#include "core/Timer.h"
#include "platform/window/Window.h"
#include "render/TDxDisplayHandler.h"
#include "render/TRenderer.h"
#include "window/IWindowSound.h"
#include "window/TMessage.h"
#include "window/TModalWindow.h"
#include "window/TWindowSpider.h"

namespace {

// Set by the first manager built and cleared by that one's destructor.
TWindowManager* gInstance = nullptr;

bool IsAncestorOrSelf(const TWindow* ancestor, const TWindow* w) {
  for (; w; w = w->GetParent())
    if (w == ancestor) return true;
  return false;
}

// Without a platform instance both checks report ready. DisplayReady needs a display handler that
// is ready, while PresentDone treats a missing handler as done.
bool DisplayReady() {
  if (!TPlatform::Instance()) return true;
  TDxDisplayHandler* d = TDxDisplayHandler::Instance();
  return d && d->IsReady();
}

bool PresentDone() {
  if (!TPlatform::Instance()) return true;
  TDxDisplayHandler* d = TDxDisplayHandler::Instance();
  return !d || d->IsPresentDone();
}

// A pointer event in w's client coordinates.
TPlatformEvent InClient(const TWindow* w, const TPlatformEvent& e) {
  TPoint p(e.x, e.y);
  w->ScreenToClient(p);
  TPlatformEvent c = e;
  c.x = p.x;
  c.y = p.y;
  return c;
}

}  // namespace

TWindowManager::TWindowManager() {
  if (!gInstance) gInstance = this;
}

TWindowManager::~TWindowManager() {
  // Listeners are destroyed first, from a local list, so mListeners is already empty while they go
  // and while the modals are popped.
  std::list<std::unique_ptr<TMessageListener>> listeners;
  listeners.swap(mListeners);
  listeners.clear();
  mHover.clear();
  while (GetTopModal()) PopTopModal();
  FlushDeletes();
  mOwned.clear();
  std::list<TMessage*> messages;
  messages.swap(mMessages);
  for (TMessage* m : messages) delete m;
  // The host leaves the platform's tasks before it is deleted.
  if (mScriptHost) {
    if (TPlatform* p = TPlatform::Instance()) p->RemoveTask(mScriptHost->AsTask());
    delete mScriptHost;
    mScriptHost = nullptr;
  }
  // The host's last collection may have closed windows that posted notices.
  for (TMessage* m : mMessages) delete m;
  mMessages.clear();
  if (gInstance == this) gInstance = nullptr;
}

TWindowManager* TWindowManager::Instance() { return gInstance; }

void TWindowManager::PauseClock(TWindow* w) {
  if (TModalWindow* modal = WindowCast<TModalWindow>(w)) modal->GetClock().Pause();
}

void TWindowManager::StartClock(TWindow* w) {
  if (TModalWindow* modal = WindowCast<TModalWindow>(w)) modal->GetClock().Start();
}

TWindow* TWindowManager::GetTopModal() const {
  // Dead handles at the front are skipped, so the top is the first modal still alive.
  for (const TWindowHandle& m : mModals)
    if (TWindow* w = m.Get()) return w;
  return nullptr;
}

std::vector<TWindow*> TWindowManager::GetModalStack() const { return LiveWindows(mModals); }

// The handle tells whether the root survived PushModal's focus and activate callbacks. The root is
// then sized to the renderer's viewport, and OnActivate runs once more.
void TWindowManager::SetRoot(std::unique_ptr<TWindow> owned) {
  TWindow* root = owned.get();
  if (!root) return;
  TWindowHandle alive(root);
  mRoot = alive;
  PushModal(std::move(owned));
  if (!alive) return;
  if (TRenderer* r = TRenderer::Existing()) {
    TRect viewport;
    r->GetViewport(viewport);
    root->SetSize(viewport.Width(), viewport.Height());
  }
  root->OnActivate();
}

void TWindowManager::PushModal(std::unique_ptr<TWindow> owned) {
  TWindow* w = owned.get();
  if (!w) return;
  TWindowHandle alive(w);
  // A leave handler may destroy another window of the list: its handle then reads empty.
  mLeaving.splice(mLeaving.end(), mHover);
  while (!mLeaving.empty()) {
    TWindowHandle h = mLeaving.front();
    mLeaving.pop_front();
    if (h) h->OnMouseLeave();
  }
  TWindow* previous = GetTopModal();
  // The new modal becomes a child of the previous top, whose clock pauses; the first modal goes to
  // mOwned. Because modals nest as children, the parent chain of the top walks down the stack.
  mModals.push_front(alive);
  if (previous) {
    previous->AddChild(std::move(owned), false);
    PauseClock(previous);
  } else {
    mOwned.push_back(std::move(owned));
  }
  TWindow* old = GetFocus();
  mFocus = alive;
  // Focus goes to the new modal, and OnFocus receives the window that had it. A callback may
  // destroy the modal, hence the alive checks.
  w->OnFocus(old);
  if (mScriptHost && alive) mScriptHost->RaiseContextWindow(w);
  if (alive) w->OnActivate();
  if (!alive) return;
  // A modal with no width takes its parent's size.
  if (w->GetWidth() == 0 && w->GetParent())
    w->SetSize(w->GetParent()->GetWidth(), w->GetParent()->GetHeight());
  Invalidate();
}

// Hands back ownership from the parent or from mOwned; a window found in neither gives nullptr.
std::unique_ptr<TWindow> TWindowManager::TakeOwnership(TWindow* w) {
  if (!w) return nullptr;
  if (TWindow* parent = w->GetParent()) return parent->RemoveChild(w);
  for (auto it = mOwned.begin(); it != mOwned.end(); ++it) {
    if (it->get() == w) {
      std::unique_ptr<TWindow> owned = std::move(*it);
      mOwned.erase(it);
      return owned;
    }
  }
  return nullptr;
}

void TWindowManager::PopTopModal() {
  TWindow* w = GetTopModal();
  if (!w) return;
  TWindowHandle popped(w);
  // The window is not destroyed yet: ownership moves to the delete-later list, which is flushed at
  // the next event.
  DeleteLater(TakeOwnership(w));
  while (!mModals.front().Refers(w)) mModals.pop_front();
  mModals.pop_front();
  // The root leaves the stack for good: nothing draws or presses through it afterwards.
  if (mRoot.Refers(w)) mRoot = TWindowHandle();
  if (TModalWindow* modal = WindowCast<TModalWindow>(w)) modal->ClearTasks();
  if (TWindow* top = GetTopModal()) {
    if (mScriptHost) mScriptHost->RaiseContextWindow(top);
    TWindow* old = GetFocus();
    mFocus = TWindowHandle(top);
    top->OnFocus(old);
    // Uncovered: its clock runs again, whoever popped the modal above it.
    StartClock(top);
  } else {
    if (mScriptHost) mScriptHost->RaiseContextWindow(nullptr);
    // With no modal left, the focus is cleared only if it sat in the popped tree.
    if (IsAncestorOrSelf(w, GetFocus())) mFocus = TWindowHandle();
  }
  // Still alive in the delete-later list, unless a handler flushed it.
  if (TWindow* gone = popped.Get()) {
    TModalPoppedSpider spider;
    gone->ForEachChild(spider, false);
  }
  Invalidate();
  // Tells a DrawModals in progress to stop, as the stack it walks has changed.
  mDrawAborted = true;
}

void TWindowManager::DoPopModal(const str& name) {
  auto matches = [&](const TWindow* w) { return w->GetName() == name || w->GetIdString() == name; };
  bool found = false;
  // Searches the top and its parents for a name or id match before popping anything, so an unknown
  // name pops nothing.
  for (TWindow* w = GetTopModal(); w; w = w->GetParent()) {
    if (matches(w)) {
      found = true;
      break;
    }
  }
  if (!found) return;
  // Pops down to and including the first match: popping "options" from dialog over options over
  // menu pops dialog and options and leaves menu.
  while (TWindow* top = GetTopModal()) {
    bool last = matches(top);
    PopTopModal();
    if (last) break;
  }
  StartClock(GetTopModal());
}

// A null window clears the focus without any callback.
void TWindowManager::SetFocus(TWindow* w) {
  TWindow* previous = GetFocus();
  mFocus = TWindowHandle(w);
  if (w) w->OnFocus(previous);
}

void TWindowManager::AddHoverWindow(TWindow* w) {
  // The newest hover window goes to the front, and a window is listed only once.
  if (!w || IsHoverWindow(w)) return;
  mHover.emplace_front(w);
}

void TWindowManager::RemoveHoverWindow(TWindow* w) {
  mHover.remove_if([w](const TWindowHandle& h) { return h.Refers(w); });
}

bool TWindowManager::IsHoverWindow(const TWindow* w) const {
  return std::any_of(mHover.begin(), mHover.end(),
                     [w](const TWindowHandle& h) { return h.Refers(w); });
}

void TWindowManager::DeleteLater(std::unique_ptr<TWindow> w) {
  if (!w) return;
  TWindow* raw = w.get();
  // The owning entry is listed first, so the raw overload finds it and adds no second entry.
  mDeleteLater.push_back(Doomed{std::move(w), TWindowHandle()});
  DeleteLater(raw);
}

void TWindowManager::DeleteLater(TWindow* w) {
  if (!w) return;
  bool listed = std::any_of(mDeleteLater.begin(), mDeleteLater.end(), [w](const Doomed& d) {
    return d.owned.get() == w || d.linked.Refers(w);
  });
  if (!listed) mDeleteLater.push_back(Doomed{nullptr, TWindowHandle(w)});
  // Queued messages aimed at the window or any descendant lose their target. DeliverMessage then
  // offers them to the listeners and, failing that, to the focus or the top modal.
  for (TMessage* m : mMessages) {
    if (IsAncestorOrSelf(w, m->GetTarget())) m->SetTarget(nullptr);
  }
  RemoveHoverWindow(w);
}

void TWindowManager::FlushDeletes() {
  if (mDeleteLater.empty()) return;
  // Destroying a window may queue more deletions, so the loop runs until the list stays empty. An
  // unowned entry takes ownership now; one whose window has already gone reads empty and destroys
  // nothing.
  while (!mDeleteLater.empty()) {
    Doomed d = std::move(mDeleteLater.front());
    mDeleteLater.pop_front();
    if (!d.owned) d.owned = TakeOwnership(d.linked.Get());
    d.owned.reset();
  }
  Invalidate();
}

void TWindowManager::DropDeadHandles() {
  auto dead = [](const TWindowHandle& h) { return !h; };
  mHover.remove_if(dead);
  mLeaving.remove_if(dead);
  mModals.remove_if(dead);
}

void TWindowManager::WindowGone(TWindow*) {
  // The focus and the hover lists read the window as gone already; what remains is keeping
  // the lists free of dead entries.
  DropDeadHandles();
}

void TWindowManager::PostMessage(TMessage* m) {
  if (m) mMessages.push_back(m);
}

void TWindowManager::DrainMessages() {
  // Messages posted while one is delivered join the queue and are delivered in this same drain.
  while (!mMessages.empty()) {
    TMessage* m = mMessages.front();
    mMessages.pop_front();
    DeliverMessage(m);
  }
}

void TWindowManager::AddMessageListener(std::unique_ptr<TMessageListener> listener) {
  if (listener) mListeners.push_back(std::move(listener));
}

std::unique_ptr<TMessageListener> TWindowManager::RemoveMessageListener(
    TMessageListener* listener) {
  auto it = std::find_if(mListeners.begin(), mListeners.end(),
                         [listener](const auto& l) { return l.get() == listener; });
  if (it == mListeners.end()) return nullptr;
  std::unique_ptr<TMessageListener> removed = std::move(*it);
  mListeners.erase(it);
  return removed;
}

void TWindowManager::DeliverMessage(TMessage* m) {
  if (!m) return;
  // kQuitNow is consumed here and asks the platform to quit.
  if (m->GetId() == kQuitNow) {
    delete m;
    if (TPlatform* p = TPlatform::Instance()) p->PostQuit(0);
    return;
  }
  TWindow* target = m->GetTarget();
  if (!target) {
    // A listener may destroy any window, the focus window included: both are read afterwards.
    std::vector<TMessageListener*> nested;
    // The outermost offer reuses mOffered. A nested one, from a listener that delivers again, uses
    // its own vector, so the outer snapshot is not cleared beneath its loop.
    const bool outermost = !mOffering;
    std::vector<TMessageListener*>& listeners = outermost ? mOffered : nested;
    listeners.clear();
    for (const auto& l : mListeners) listeners.push_back(l.get());
    // Restores mOffering on every return path.
    struct Offering {
      bool& flag;
      bool was;
      ~Offering() { flag = was; }
    } offering{mOffering, mOffering};
    mOffering = true;
    for (size_t i = 0; i < listeners.size(); ++i) {
      TMessageListener* l = listeners[i];
      // An earlier listener may have removed (and destroyed) this one.
      if (std::none_of(mListeners.begin(), mListeners.end(),
                       [l](const auto& registered) { return registered.get() == l; }))
        continue;
      // The first listener that takes the message ends the offer, and the message is deleted.
      if (l->OnMessage(MessageToOffer(m))) {
        delete m;
        return;
      }
    }
    // An unclaimed message goes to the focus, else the top modal; with neither, it is dropped.
    target = GetFocus() ? GetFocus() : GetTopModal();
    if (!target) {
      delete m;
      return;
    }
  }
  TWindow::HandleMessage(target, m);
}

void TWindowManager::QueueScriptMessage(TMessage* m, TLuaObjectWrapper* command) {
  // Without a host the message is deleted.
  if (mScriptHost) {
    mScriptHost->HandleMessage(m, command);
  } else {
    delete m;
  }
}

void TWindowManager::AttachScriptHost(IScriptHost* host) {
  // The manager owns its host: a replaced host leaves the task list and is deleted.
  if (host == mScriptHost) return;
  if (mScriptHost) {
    if (TPlatform* p = TPlatform::Instance()) p->RemoveTask(mScriptHost->AsTask());
    delete mScriptHost;
  }
  mScriptHost = host;
  if (!host) return;
  // A new host starts in the manager's localised mode and, if a modal is up, with the top one as
  // its context.
  host->SetFlag(mLocalised);
  if (TWindow* top = GetTopModal()) host->PushContextWindow(top);
  host->BindManager(this);
  if (TPlatform* p = TPlatform::Instance()) p->AddTask(host->AsTask());
}

void TWindowManager::RegisterWindowType(const str& name, TWindow::Creator creator) {
  if (mScriptHost) mScriptHost->RegisterWindowType(name, creator);
}

bool TWindowManager::RunScriptFile(TWindow* w, const str& file) {
  if (!mScriptHost) return false;
  // The context is popped only if it was pushed, which keeps the host's context stack balanced.
  bool pushed = mScriptHost->PushContextWindow(w);
  bool ok = mScriptHost->RunFile(file);
  if (pushed) mScriptHost->PopContextWindow(w);
  return ok;
}

void TWindowManager::RunScriptString(TWindow* w, const str& text) {
  if (!mScriptHost) return;
  bool pushed = mScriptHost->PushContextWindow(w);
  mScriptHost->RunString(text);
  if (pushed) mScriptHost->PopContextWindow(w);
}

bool TWindowManager::SetScriptHostMode(bool localised) {
  bool old = mLocalised;
  mLocalised = localised;
  // Returns the mode before the change, taken from the host when there is one; TTextEdit::Init
  // uses it to restore the old mode.
  if (mScriptHost) old = mScriptHost->SetFlag(localised);
  return old;
}

bool TWindowManager::GetScriptHostMode() const { return mLocalised; }

bool TWindowManager::GetLastPointer(TPoint& out) const {
  // out is left untouched until a pointer event arrives, and again after a mouse leave.
  if (mPointerSeen) out = mLastPointer;
  return mPointerSeen;
}

void TWindowManager::HandleEvent(const TPlatformEvent& e) {
  if (e.type == kEventNothing) return;
  // Deferred deletions happen here, between events, never inside the handler that queued them.
  FlushDeletes();
  TWindow* top = GetTopModal();
  // With no modal on screen, every event is dropped.
  if (!top) return;
  TWindowHandle topHandle(top);
  switch (e.type) {
    case kEventIdle:
      // Idle runs the top modal's tasks, then draws a frame if one is due; messages are drained
      // before and after the frame.
      if (TModalWindow* modal = WindowCast<TModalWindow>(top)) modal->RunTasks(0);
      DrainMessages();
      Frame();
      DrainMessages();
      break;
    case kEventPaint:
      // A paint forces a redraw, though Frame still applies its pacing.
      mNeedsRedraw = true;
      DrainMessages();
      Frame();
      DrainMessages();
      break;
    case kEventActivate: break;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventChar:
    case kEventUnicodeChar:
      if (e.type == kEventKeyDown) {
        // The auto-repeats of a key held down belong to the screen it went down on: once its
        // press closed or covered that screen (Enter on Play), they press nothing on the next.
        if ((e.modifiers & kModRepeat) && mKeyHeld && !mKeyDownModal.Refers(top)) {
          DrainMessages();
          break;
        }
        mKeyDownModal = topHandle;
        mKeyHeld = true;
      } else if (e.type == kEventKeyUp) {
        // Releasing ends the hold; the next press records its screen again.
        mKeyHeld = false;
      } else if (mKeyHeld && !mKeyDownModal.Refers(top)) {
        // Escape that ended the intro must not also press the menu's Quit.
        DrainMessages();
        break;
      }
      (GetFocus() ? GetFocus() : top)->DispatchEvent(e, false);
      DrainMessages();
      break;
    case kEventMouseLeave:
      mPointerSeen = false;
      if (!mHover.empty()) {
        std::vector<TWindowHandle> hover(mHover.begin(), mHover.end());
        for (const TWindowHandle& h : hover) {
          // Stops once a leave handler has changed the top modal.
          if (!topHandle.Refers(GetTopModal())) break;
          if (h && IsHoverWindow(h.Get())) h->OnMouseLeave();
        }
      }
      DrainMessages();
      break;
    case kEventLeftDown:
    case kEventOtherButton:
    case kEventLeftUp:
    case kEventMouseMove:
    case kEventMouseHover:
      if (e.type == kEventLeftDown && mCapture) {
        // The release of the press that took the pointer never came (it was let go outside the
        // game's window): the holder is given it where the pointer was last seen, so that it
        // ends what the press began, and this press starts afresh.
        TPlatformEvent up = e;
        up.type = kEventLeftUp;
        up.x = mLastPointer.x;
        up.y = mLastPointer.y;
        mLeftHeld = false;
        RouteCaptured(up, topHandle);
        mCapture = TWindowHandle();
        DrainMessages();
        // The release may have closed the screen; the press goes to whatever is on top now.
        top = GetTopModal();
        if (!top) break;
        topHandle = TWindowHandle(top);
      }
      // Recorded only after the synthetic release, which needs the previous position.
      mLastPointer = TPoint(e.x, e.y);
      mPointerSeen = true;
      if (e.type == kEventLeftDown) mLeftHeld = true;
      if (e.type == kEventLeftUp) mLeftHeld = false;
      // A press that quickly follows one on another screen is swallowed with its release, as when
      // a double click's first press opened this screen.
      if (e.type == kEventLeftDown && IsSecondClickOnNewScreen(e, topHandle)) {
        mSwallowRelease = true;
        DrainMessages();
        break;
      }
      if (e.type == kEventLeftUp && mSwallowRelease) {
        mSwallowRelease = false;
        DrainMessages();
        break;
      }
      // Captured move, hover and release events go to the holder; everything else is routed by
      // hover list or hit test. Every release ends the capture.
      if (!RouteCaptured(e, topHandle)) RouteMouse(e, topHandle);
      if (e.type == kEventLeftUp) mCapture = TWindowHandle();
      DrainMessages();
      break;
    default:
      DrainMessages();
      if (TWindow* t = GetTopModal()) t->DispatchEvent(e, false);
      break;
  }
}

bool TWindowManager::IsSecondClickOnNewScreen(const TPlatformEvent& e, const TWindowHandle& top) {
  const uint32_t now = GetTimer();
  const TPoint at(e.x, e.y);
  // The subtraction is unsigned, so a timer wrap between presses still gives the small elapsed
  // time. The press must land within kDoubleClickDistance on each axis and on a different top
  // modal from the last press.
  const bool second = mPressSeen && now - mPressTime < kDoubleClickMs &&
                      std::abs(at.x - mPressPoint.x) <= kDoubleClickDistance &&
                      std::abs(at.y - mPressPoint.y) <= kDoubleClickDistance &&
                      !mPressModal.Refers(top.Get());
  // Every press is recorded, so a third press is compared with the second.
  mPressModal = top;
  mPressTime = now;
  mPressPoint = at;
  mPressSeen = true;
  mSwallowRelease = false;
  return second;
}

void TWindowManager::ReleaseCapture(const TWindow* w) {
  if (w && mCapture.Refers(w)) mCapture = TWindowHandle();
}

bool TWindowManager::RouteCaptured(const TPlatformEvent& e, const TWindowHandle& topHandle) {
  TWindow* w = mCapture.Get();
  if (!w) return false;
  // Presses are never captured: a left down or another button falls through to normal routing.
  if (e.type != kEventMouseMove && e.type != kEventMouseHover && e.type != kEventLeftUp)
    return false;
  // A screen opened over it, or its window hidden: what is on top takes the pointer again.
  TWindow* top = topHandle.Get();
  // The holder keeps the pointer only while it lies inside the current top modal and is visible.
  if (!top || !IsAncestorOrSelf(top, w) || !w->IsVisible()) {
    mCapture = TWindowHandle();
    return false;
  }
  const TPoint at(e.x, e.y);
  // Hover windows the pointer has left are told so, though they see none of its moves.
  if (!mHover.empty()) {
    std::vector<TWindowHandle> hover(mHover.begin(), mHover.end());
    for (const TWindowHandle& handle : hover) {
      if (!topHandle.Refers(GetTopModal())) break;
      TWindow* h = handle.Get();
      if (!h || h == w || !IsHoverWindow(h)) continue;
      TRect r;
      h->GetScreenRect(r);
      if (!r.Contains(at)) h->OnMouseLeave();
    }
    // A leave handler may have closed the screen or the window holding the pointer.
    if (!topHandle.Refers(GetTopModal()) || !mCapture.Refers(w)) return true;
  }
  DeliverMouse(w, e);
  return true;
}

void TWindowManager::DeliverMouse(TWindow* w, const TPlatformEvent& e) {
  // The event is dispatched in the window's client coordinates. With the overlay-mouse setting, a
  // release nobody handled posts kPressAnyKey.
  const bool handled = w->DispatchEvent(InClient(w, e), false);
  if (!handled && GetConfigFlag(kConfigOverlayMouse) && e.type == kEventLeftUp)
    PostMessage(new TMessage(kPressAnyKey, "mouse:up"));
}

void TWindowManager::RouteMouse(const TPlatformEvent& e, const TWindowHandle& topHandle) {
  // While hover windows exist, the pointer goes only to them, newest first. Each one outside the
  // pointer is told it left and, if it is still hovering, still gets the event.
  if (!mHover.empty()) {
    std::vector<TWindowHandle> hover(mHover.begin(), mHover.end());
    for (const TWindowHandle& handle : hover) {
      if (!topHandle.Refers(GetTopModal())) break;
      // An earlier handler may have dropped or destroyed it.
      TWindow* h = handle.Get();
      if (!h || !IsHoverWindow(h)) continue;
      TRect r;
      h->GetScreenRect(r);
      if (!r.Contains(TPoint(e.x, e.y))) {
        h->OnMouseLeave();
        if (!handle || !IsHoverWindow(h)) continue;
      }
      h->DispatchEvent(InClient(h, e), false);
    }
    return;
  }
  TWindow* top = topHandle.Get();
  if (!top) return;
  TPoint p(e.x, e.y);
  top->ScreenToClient(p);
  // Otherwise the event goes to the window under the pointer in the top modal, or to the top modal
  // itself.
  TWindow* w = top->FindChildAtPoint(p, -1);
  DeliverMouse(w ? w : top, e);
}

void TWindowManager::Frame() {
  mDrawAborted = false;
  // mDrawAborted is cleared for this frame. Nothing is drawn while frames are suspended, while
  // nothing has asked for a redraw, or while the last present is still under way.
  if (mFramesSuspended.load() || !mNeedsRedraw || !PresentDone()) return;
  uint32_t now = GetTimer();
  // Frame pacing: with mLastFrameTime 1000 and an interval of 16, any call before 1016 returns.
  if (now < mLastFrameTime + FrameInterval()) return;
  mLastFrameTime = now;
  TPlatform* platform = TPlatform::Instance();
  TWindow* top = GetTopModal();
  if (!top) return;
  if (PresentDone()) {
    // Platform tasks and the top modal's tasks run before drawing; a task may pop modals, so the
    // top is read again.
    if (platform) platform->GetTaskList()->RunTasks(1);
    top = GetTopModal();
    if (TModalWindow* modal = WindowCast<TModalWindow>(top)) modal->RunTasks(1);
  }
  TRenderer* r = platform ? TRenderer::Instance() : TRenderer::Existing();
  // A refused BeginDraw leaves mNeedsRedraw set, so the next Frame tries again.
  if (r && !r->BeginDraw()) return;
  mNeedsRedraw = false;
  DrawModals();
  if (r) r->EndDraw();
}

uint32_t TWindowManager::FrameInterval() const {
  TPlatform* platform = TPlatform::Instance();
  // In the background, frames slow to kBackgroundFrameInterval unless HasPqOption holds or the
  // platform data reports a viewport scale.
  if (platform && !platform->IsForeground() && !HasPqOption()) {
    float scale;
    bool hosted = platform->GetData() && platform->GetData()->GetViewportScale(scale);
    if (!hosted) return kBackgroundFrameInterval;
  }
  return kFrameInterval;
}

uint32_t TWindowManager::MsUntilWork() const {
  // The wait until the top modal's next task or the next frame, whichever is sooner, and
  // TTask::kNoWake when neither is due. With the numbers from Frame, a call at 1010 gives 6 and
  // one at 1020 gives 0.
  uint32_t wait = TTask::kNoWake;
  TWindow* top = GetTopModal();
  if (top && top->IsKindOf(TModalWindow::GetClassId()))
    wait = static_cast<TModalWindow*>(top)->MsUntilTaskDue();
  if (mNeedsRedraw && !mFramesSuspended.load()) {
    // A present still under way is asked again soon; the frame waits for it.
    uint32_t frame = 1;
    if (PresentDone()) {
      uint32_t due = mLastFrameTime + FrameInterval(), now = GetTimer();
      frame = now < due ? due - now : 0;
    }
    wait = std::min(wait, frame);
  }
  return wait;
}

void TWindowManager::DrawModals() {
  if (mDrawAborted || !DisplayReady()) return;
  // The live modals, top first.
  std::vector<TWindowHandle>& stack = mDrawHandles;
  // mDrawHandles is shared scratch: this call appends after base and erases only its own part, so
  // a nested DrawModals keeps the outer entries.
  const size_t base = stack.size();
  for (const TWindowHandle& m : mModals)
    if (m) stack.push_back(m);
  const size_t count = stack.size() - base;
  if (count == 0) return;
  // Only the top modal is drawn when mTopModalOnly is set.
  if (mTopModalOnly) {
    TWindow* top = stack[base].Get();
    top->DrawTree(stack);
    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
    return;
  }
  TWindow* root = GetRoot();
  size_t start = count - 1;
  // Finds the topmost opaque modal that is exactly the root's size; everything beneath it is
  // hidden. With a dialog over a full-screen opaque menu over the root, start is 1, so only the
  // menu and then the dialog are drawn. With no such modal, start is the bottom and all are drawn.
  for (size_t i = 0; i < count; ++i) {
    TWindow* m = stack[base + i].Get();
    if ((m->GetFlags() & kWindowOpaque) && root && m->GetWidth() == root->GetWidth() &&
        m->GetHeight() == root->GetHeight()) {
      start = i;
      break;
    }
  }
  // Draw upward from the start through the handles, since a draw may pop a modal (draw aborted
  // then) or destroy one.
  for (size_t i = start + 1; i-- > 0;) {
    if (mDrawAborted || !DisplayReady()) break;
    if (TWindow* m = stack[base + i].Get()) m->DrawTree(stack);
  }
  stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
}

void TWindowManager::SetSoundSource(std::unique_ptr<IWindowSoundSource> source) {
  // Any previous source is destroyed.
  mSoundSource = std::move(source);
}

// Returns false without a root, leaving width and height untouched.
bool TWindowManager::GetRootSize(int& width, int& height) const {
  const TWindow* root = GetRoot();
  if (!root) return false;
  width = root->GetWidth();
  height = root->GetHeight();
  return true;
}
