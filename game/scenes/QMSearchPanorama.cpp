// Drawing, the 16 ms animation tick, the panorama that scrolls a scene wider than the screen,
// and the scroll buttons that slide away at its ends and back.
#include "anim/KAnimProperties.h"
#include "game/scenes/QMAmbientScroll.h"
#include "game/scenes/QMSearch.h"
#include "render/TAnimatedSprite.h"
#include "render/TRenderer.h"
#include "window/TImage.h"
#include "window/TWindowAnim.h"
#include "window/TWindowManager.h"

namespace {

const char kScrollRight[] = "scrollRight";
const char kScrollLeft[] = "scrollLeft";
// Pixels a scroll button slides per Animate tick.
constexpr int kButtonStep = 4;

TDrawParams Identity() { return TDrawParams(TVec2(0, 0), 1, 1, 0); }

}  // namespace

// Called once per tick: a push of 1 or -1 adds acceleration to the speed; with no push the speed
// decays by dampen.
void QMSearch::PanoramaScroller::Update() {
  if (!enabled) return;
  float a = 0;
  if (direction == 1) {
    a = acceleration;
  } else if (direction == -1) {
    a = -acceleration;
  } else {
    velocity *= dampen;
  }
  velocity += a;
  position += velocity;
  // A release that came early waits in releaseWaiting until pushedTicks reaches kMinimumPushTicks,
  // so a short tap still moves the view.
  if (direction != 0 && ++pushedTicks >= kMinimumPushTicks && releaseWaiting) {
    direction = 0;
    releaseWaiting = false;
  }
  velocity = std::min(velocity, maxVelocity);
  velocity = std::max(velocity, -maxVelocity);
  position = std::min(position, static_cast<float>(maxPos));
  position = std::max(position, static_cast<float>(minPos));
  // The view goes no further than an end: speed into it is dropped, so that a push the other
  // way moves the view at once rather than after the speed has died away.
  if ((position == static_cast<float>(maxPos) && velocity > 0) ||
      (position == static_cast<float>(minPos) && velocity < 0))
    velocity = 0;
  // These run on every tick spent at an end; SlideOutAtEnd acts only on a resting button, so the
  // repeats change nothing.
  if (position == static_cast<float>(maxPos) && onReachedMax) {
    direction = 0;
    releaseWaiting = false;
    onReachedMax();
  }
  if (position == static_cast<float>(minPos) && onReachedMin) {
    direction = 0;
    releaseWaiting = false;
    onReachedMin();
  }
  // Only the x follows, cut to whole pixels toward zero: -12.7 puts the sprite at -12.
  if (target) {
    const TVec2 at = KGetSpritePosition(*target);
    KSetSpritePosition(*target, TVec2(static_cast<float>(static_cast<int32_t>(position)), at.y));
  }
}

// Scene, tool, hint layer, arrow overlay, then hover particles, which a hover point of (-1, -1)
// turns off. End2d is called only when this call began the 2D pass.
void QMSearch::Draw() {
  TRenderer* r = TRenderer::Instance();
  if (!r) return;
  const bool began = r->Begin2d();
  mSceneSprite->Draw(Identity(), -1);
  if (HasTool()) DrawTool();
  if (mHintLayer) mHintLayer->Draw(Identity(), -1);
  mOverlaySprite->Draw(Identity(), -1);
  if (mHoverPoint.x != -1 || mHoverPoint.y != -1)
    mButtonParticles.Draw(
        TVec3(static_cast<float>(mHoverPoint.x), static_cast<float>(mHoverPoint.y), 0));
  if (began) r->End2d();
}

// The first tick, or every tick without a window animation, counts 16 ms elapsed for the ambient
// scrolls; the particles always step 16 whatever the clock says.
bool QMSearch::Animate() {
  TWindowAnim* anim = GetWindowAnim();
  const uint32_t now = anim ? anim->Now() : 0;
  const uint32_t elapsed = mLastAnimateTime == 0 ? 16 : now - mLastAnimateTime;
  mLastAnimateTime = now;
  TWindowHandle alive(this);
  mPanorama.Update();
  // An end callback may reach the buttons, whose handlers run script code.
  if (!alive) return true;
  mButtonParticles.Update(16);
  StepScrollButtons();
  for (const boost::shared_ptr<QMAmbientScroll>& scroll : mAmbientScrolls) scroll->Update(elapsed);
  if (TWindowManager* wm = TWindowManager::Instance()) wm->Invalidate();
  return true;
}

// Direction 1 moves toward the largest position. The first press while the left arrow is shown
// puts both buttons' pictures back in place of the arrows, and a hidden scrollLeft button slides
// back in.
void QMSearch::ScrollRight() {
  mPanorama.SetDirection(1);
  if (mScrollLeftArrowShown) {
    RetireLeftArrow();
    RetireRightArrow();
  }
  if (mScrollLeftState == kHidden) mScrollLeftState = kSlidingIn;
}

void QMSearch::ScrollLeft() {
  mPanorama.SetDirection(-1);
  if (mScrollRightArrowShown) {
    RetireRightArrow();
    RetireLeftArrow();
  }
  if (mScrollRightState == kHidden) mScrollRightState = kSlidingIn;
}

namespace {

// The button's own picture comes back in place of the animated arrow.
void RetireArrow(TWindow* scene, const char* button, QMSearchableSprite& overlay,
                 const boost::shared_ptr<TAnimatedSprite>& arrow, bool& shown) {
  TWindow* b = scene->FindChild(button, -1);
  if (!b) return;
  if (TImage* image = WindowCast<TImage>(b->FindChild("image0", -1))) image->SetAlpha(1);
  if (arrow) overlay.RemoveChild(arrow);
  shown = false;
}

}  // namespace

void QMSearch::RetireLeftArrow() {
  RetireArrow(this, kScrollRight, *mOverlaySprite, mScrollLeftArrow, mScrollLeftArrowShown);
}

void QMSearch::RetireRightArrow() {
  RetireArrow(this, kScrollLeft, *mOverlaySprite, mScrollRightArrow, mScrollRightArrowShown);
}

// Sliding out moves scrollLeft right and scrollRight left, off their edges of the scene; sliding
// in reverses the step. Resting and hidden buttons stay put.
void QMSearch::StepScrollButtons() {
  FollowView();
  if (mScrollLeftState == kSlidingOut) {
    MoveScrollLeftButton(kButtonStep);
  } else if (mScrollLeftState == kSlidingIn) {
    MoveScrollLeftButton(-kButtonStep);
  }
  if (mScrollRightState == kSlidingOut) {
    MoveScrollRightButton(-kButtonStep);
  } else if (mScrollRightState == kSlidingIn) {
    MoveScrollRightButton(kButtonStep);
  }
}

// Hidden once its right edge passes 0; at rest once its left edge reaches the resting x: with a
// rest x of 10, a left edge at -2 steps to 2, 6, 10. When both end up hidden, the other slides
// back in and its end callback is cleared.
void QMSearch::MoveScrollRightButton(int dx) {
  TWindow* button = FindChild(kScrollRight, -1);
  if (!button) return;
  button->SetPosition(button->GetRect().left + dx, button->GetRect().top);
  MoveArrow(mScrollLeftArrow, mScrollLeftArrowShown, dx);
  const TRect& r = button->GetRect();
  if (r.right < 0) {
    mScrollRightState = kHidden;
    if (mScrollLeftState == kHidden) {
      mScrollLeftState = kSlidingIn;
      mPanorama.onReachedMin = nullptr;
    }
  }
  if (r.left >= mScrollRightButtonPos.x) {
    mScrollRightState = kAtRest;
    mPanorama.onReachedMax = &QMSearch::OnPanoramaAtLeftEnd;
  }
}

// Hidden once its left edge is more than its own width past the scene's width: a 40-wide button in
// an 800-wide scene hides past 840. The rest check mirrors MoveScrollRightButton.
void QMSearch::MoveScrollLeftButton(int dx) {
  TWindow* button = FindChild(kScrollLeft, -1);
  if (!button) return;
  button->SetPosition(button->GetRect().left + dx, button->GetRect().top);
  MoveArrow(mScrollRightArrow, mScrollRightArrowShown, dx);
  const TRect& r = button->GetRect();
  if (r.left > r.Width() + GetWidth()) {
    mScrollLeftState = kHidden;
    if (mScrollRightState == kHidden) {
      mScrollRightState = kSlidingIn;
      mPanorama.onReachedMax = nullptr;
    }
  }
  if (r.left <= mScrollLeftButtonPos.x) {
    mScrollLeftState = kAtRest;
    mPanorama.onReachedMin = &QMSearch::OnPanoramaAtRightEnd;
  }
}

void QMSearch::MoveArrow(const boost::shared_ptr<TAnimatedSprite>& arrow, bool shown, int dx) {
  if (!arrow || !shown) return;
  const TVec2 at = KGetSpritePosition(*arrow);
  KSetSpritePosition(*arrow, TVec2(at.x + static_cast<float>(dx), at.y));
}

void QMSearch::FollowView() {
  // Before play starts the buttons' resting places are not known yet.
  if (!mStarted) return;
  FollowView(kScrollRight, mScrollRightState,
             mPanorama.position >= static_cast<float>(mPanorama.maxPos));
  FollowView(kScrollLeft, mScrollLeftState,
             mPanorama.position <= static_cast<float>(mPanorama.minPos));
}

// At an end, a resting or sliding-in button is set to rest first because SlideOutAtEnd acts only
// on a resting one; this turns a sliding-in button round. Away from the end, a button sliding out
// or hidden slides back in. A missing button leaves the state unchanged.
void QMSearch::FollowView(const char* button, int32_t& state, bool atEnd) {
  // Looked at every tick: the button is looked for only when its state has to change.
  const bool leaving = atEnd && (state == kAtRest || state == kSlidingIn);
  const bool returning = !atEnd && (state == kSlidingOut || state == kHidden);
  if ((!leaving && !returning) || !FindChild(button, -1)) return;
  if (returning) {
    state = kSlidingIn;
    return;
  }
  state = kAtRest;
  SlideOutAtEnd(button, state);
}

// The scene is the puzzleWindow child of the top modal window; null when there is none or it is
// not a QMSearch. The end callbacks reach their scene this way.
QMSearch* QMSearch::FindCurrent() {
  TWindowManager* wm = TWindowManager::Instance();
  TWindow* top = wm ? wm->GetTopModal() : nullptr;
  return WindowCast<QMSearch>(top ? top->FindChild("puzzleWindow", -1) : nullptr);
}

// The button that would scroll further slides away from under the pointer.
void QMSearch::SlideOutAtEnd(const char* button, int32_t& state) {
  // The button gets OnMouseLeave as the pointer no longer rests on it, and the hover point (-1,
  // -1) stops Draw's particles.
  if (state != kAtRest) return;
  if (TWindow* b = FindChild(button, -1)) {
    b->OnMouseLeave();
    mHoverPoint = TPoint(-1, -1);
  }
  state = kSlidingOut;
}

// At the largest position the scrollRight button of the current scene slides out.
void QMSearch::OnPanoramaAtLeftEnd() {
  if (QMSearch* scene = FindCurrent()) scene->SlideOutAtEnd(kScrollRight, scene->mScrollRightState);
}

void QMSearch::OnPanoramaAtRightEnd() {
  if (QMSearch* scene = FindCurrent()) scene->SlideOutAtEnd(kScrollLeft, scene->mScrollLeftState);
}
