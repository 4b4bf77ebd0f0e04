/*
 * Hosts the window system's Lua script. The constructor binds the library, makes each window type
 * a Lua constructor function, sets each message id as a global and runs a screen set-up chunk. It
 * keeps a stack of context windows through handles that go dead with their window, pruned before
 * each change. Messages and commands reach the script in one of three ways: queued in Lua tables
 * when it is not suspended, resumed into it when it waits for messages, and otherwise a command is
 * just called and the message dropped.
 */
#include "script/binding/TWindowScript.h"

#include <algorithm>

#include "core/EngineLog.h"
#include "script/LuaApi.h"
#include "script/LuaAux.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TLuaMessage.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "window/TButton.h"
#include "window/TImage.h"
#include "window/TSlider.h"
#include "window/TText.h"
#include "window/TTextEdit.h"
#include "window/TWindowManager.h"

extern const unsigned char kScreenInitChunk[];
extern const unsigned long kScreenInitChunkSize;

// mWatch is built on mState from the TScript base, so its hook is in place before any set-up chunk
// runs.
TWindowScript::TWindowScript(lua_State* L) : TScript(L), mWatch(mState) {
  // A state passed in may be in use: whatever the set-up leaves goes, nothing below it.
  int top = lua_gettop(mState);
  BindLibrary();
  RegisterWindowType("Slider", &TSlider::Create);
  RegisterWindowType("Bitmap", &TImage::Create);
  RegisterWindowType("Button", &TButton::Create);
  RegisterWindowType("Text", &TText::Create);
  RegisterWindowType("TextEdit", &TTextEdit::Create);
  RegisterWindowType("Window", &TWindow::Create);
  RegisterMessageMetatable(mState);
  // Scripts can then compare message ids by name.
  for (const TMessageIdName& m : kMessageIdNames) {
    lua_pushstring(mState, m.name);
    lua_pushnumber(mState, m.id);
    lua_settable(mState, LUA_GLOBALSINDEX);
  }
  lua_dobuffer(mState, reinterpret_cast<const char*>(kScreenInitChunk), kScreenInitChunkSize,
               "gScreenInit");
  lua_settop(mState, top);
}

TWindowScript::~TWindowScript() {
  StopMovie();
  // Every message userdata is collected while the window system still exists.
  lua_setgcthreshold(mState, 0);
  mFactories.clear();
  mContext.clear();
}

TWindowManager* TWindowScript::Manager() const {
  // Without a bound manager the global instance is used.
  return mManager ? mManager : TWindowManager::Instance();
}

void TWindowScript::RegisterWindowType(const str& name, TWindow::Creator creator) {
  const char* n = name.CStr();
  // Game code may register types while the scripts wait; that is no event for them.
  DoLuaStringWithoutWaking(
      str::Format("function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n"
                  "\treturn function() DoWindow( table ) end end;",
                  n, n, n));
  // A name registered again replaces both the factory and the Lua function.
  mFactories[name] = creator;
}

TWindow::Creator TWindowScript::FindWindowType(const str& name) const {
  auto it = mFactories.find(name);
  return it == mFactories.end() ? nullptr : it->second;
}

void TWindowScript::DropDeadContext() {
  // A handle is false once its window is gone; removing those first keeps dead entries from
  // blocking or counting.
  std::erase_if(mContext, [](const TWindowHandle& h) { return !h; });
}

bool TWindowScript::PushContextWindow(TWindow* w) {
  DropDeadContext();
  // False, with nothing pushed, for a null window or one already on the stack.
  if (!w || std::any_of(mContext.begin(), mContext.end(),
                        [w](const TWindowHandle& h) { return h.Refers(w); }))
    return false;
  mContext.emplace_back(w);
  return true;
}

void TWindowScript::RaiseContextWindow(TWindow* w) {
  DropDeadContext();
  if (!w) return;
  // Moves the window to the top, or pushes it if absent: [A,B,C] raised at A becomes [B,C,A].
  std::erase_if(mContext, [w](const TWindowHandle& h) { return h.Refers(w); });
  mContext.emplace_back(w);
}

void TWindowScript::PopContextWindow(TWindow* w) {
  DropDeadContext();
  auto it = std::find_if(mContext.rbegin(), mContext.rend(),
                         [w](const TWindowHandle& h) { return h.Refers(w); });
  // Removes the topmost occurrence; std::next(it).base() is the forward iterator to that same
  // element. An unknown window leaves the stack alone.
  if (it != mContext.rend()) mContext.erase(std::next(it).base());
}

void TWindowScript::PopWindow() {
  DropDeadContext();
  // The bottom entry is never popped.
  if (mContext.size() > 1) mContext.pop_back();
}

TWindow* TWindowScript::GetContextWindow() const {
  // Dead handles are skipped, so the topmost live window is found even between prunings; null when
  // none lives.
  for (auto it = mContext.rbegin(); it != mContext.rend(); ++it)
    if (TWindow* w = it->Get()) return w;
  return nullptr;
}

std::vector<TWindow*> TWindowScript::GetContextStack() const { return LiveWindows(mContext); }

// Returns the previous value so the caller can restore it.
bool TWindowScript::SetFlag(bool localised) {
  bool old = mLocalised;
  mLocalised = localised;
  return old;
}

bool TWindowScript::DeliverValue() {
  lua_pushnil(mState);
  // The value on top gets a nil below it, and the script resumes with both.
  lua_insert(mState, -2);
  return Resume(2) == 0;
}

void TWindowScript::PushMessage(TMessage* m) {
  if (m->IsKindOf(TLuaMessageWrapper::GetClassId())) {
    static_cast<TLuaMessageWrapper*>(m)->PushLua(mState);
    // The wrapper pushes its own Lua value and is deleted here.
    delete m;
  } else {
    PushLuaMessage(mState, m);
  }
}

bool TWindowScript::HandleMessage(TMessage* m, TLuaObjectWrapper* command) {
  lua_State* L = mState;
  // Not suspended: each item goes through a temporary global into gMessageQueue or gCommandQueue,
  // and the global is cleared again.
  if (!IsYielded()) {
    if (m) {
      lua_pushstring(L, "gMessageToQueue");
      PushMessage(m);
      lua_settable(L, LUA_GLOBALSINDEX);
      lua_dostring(L, "table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
    }
    if (command) {
      lua_pushstring(L, "gMessageCommand");
      command->Push(L);
      lua_settable(L, LUA_GLOBALSINDEX);
      lua_dostring(L, "table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
    }
    return true;
  }
  // Suspended, but not for messages: a command that is a function is called with _ALERT as error
  // handler, its result dropped, and the message deleted.
  if (mWaitState != kWaitMessages) {
    if (command) {
      int top = lua_gettop(L);
      command->Push(L);
      if (lua_isfunction(L, -1)) {
        lua_pushstring(L, "_ALERT");
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);
        lua_pcall(L, 0, 1, lua_gettop(L) - 1);
      }
      lua_settop(L, top);
    }
    delete m;
    return false;
  }
  // A command alone still comes second, behind a placeholder message of kCommandOnly.
  if (!m) m = new TMessage(kCommandOnly, str());
  PushMessage(m);
  int n = 1;
  if (command) {
    command->Push(L);
    n = 2;
  }
  // A failed resume leaves the script marked failed.
  if (Resume(n) != 0) mWaitState = kWaitFailed;
  return true;
}

void TWindowScript::BindManager(TWindowManager* manager) {
  mManager = manager;
  if (manager) manager->BindScriptGlobals(this);
}

TWindowScript* TWindowScript::Of(const TWindowManager* manager) {
  // Null when the manager's host is not a TWindowScript.
  return manager ? dynamic_cast<TWindowScript*>(manager->GetScriptHost()) : nullptr;
}

TWindowScript* TWindowScript::Current() { return Of(TWindowManager::Instance()); }

lua_State* TWindowScript::CurrentState() {
  TWindowScript* script = Current();
  return script ? script->GetState() : nullptr;
}
