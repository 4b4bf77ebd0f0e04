// The saved game and its undo copy: the scripts produce the saved text; the game object stores
// it per player and runs it back.
#include <chrono>
#include <vector>

#include "assets/FileLayer.h"
#include "assets/TFile.h"
#include "core/EngineLog.h"
#include "game/shell/QMGameManager.h"
#include "script/LuaApi.h"
#include "script/LuaAux.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TWindowScript.h"
#include "window/TWindowManager.h"

namespace {

// True once a quit asked for has stopped the scripts: the game is on its way out.
bool QuitHasStoppedScripts() {
  TWindowScript* host = TWindowScript::Of(TWindowManager::Instance());
  return host && host->Watch().HasStoppedForQuit();
}

}  // namespace

void QMGameManager::SaveGame() { SaveGameOf(GetCurrentUser()); }

void QMGameManager::SaveGameOf(int user) {
  str text;
  if (!CallScriptForString("QMSerialized_save", &text) || mSaveLock) return;
  // Each write replaces the whole file: the same text again is not worth one.
  if (mPrefs.GetString("usergamedata", "", user) == text) return;
  mPrefs.SetString("usergamedata", text, user, true);
}

void QMGameManager::RestoreGame() {
  if (mRestoreLock || GetCurrentUser() < 0) return;
  const str data = GetString("usergamedata");
  if (data.IsEmpty()) {
    CallScript("QMSerialized_restore");
  } else if (!RunSavedGame(data)) {
    if (QuitHasStoppedScripts()) {
      // A quit stops every script at once, the saved game's too: it never ran, and is none the
      // worse. Nothing more of this run is saved, so its last save puts no fresh game over it.
      EngineLog(
          "The game is quitting: the saved game of player %d is not restored and stays as "
          "it is",
          GetCurrentUser());
      mSaveLock = true;
      return;
    }
    // The next save would overwrite the only copy of the player's game: it is kept under a
    // key of its own first, and the player starts afresh.
    EngineLog(
        "The saved game of player %d cannot be run; it is kept as \"%s\" and the player "
        "starts afresh",
        GetCurrentUser(), kDamagedGameKey);
    if (GetString(kDamagedGameKey) != data) SetString(kDamagedGameKey, data);
    CallScript("QMSerialized_restore");
  }
  CallScript("QMGameState_new");
}

namespace {

// Runs the chunk on top of the stack within the saved game's budget; false (logged) when it
// fails or never ends.
bool RunBudgeted(TScriptWatch& watch, lua_State* L, const char* name) {
  watch.BeginBudget(QMGameManager::kSavedGameBudget);
  bool ran = lua_pcall(L, 0, 0, 0) == 0;
  if (watch.EndBudget()) {
    ran = false;
    EngineLog(
        "The %s ran past its budget (%ld instructions or %ld seconds of processor time) without "
        "ending",
        name, QMGameManager::kSavedGameBudget,
        long(std::chrono::duration_cast<std::chrono::seconds>(TScriptWatch::kBudgetTime).count()));
  } else if (!ran) {
    EngineLog("Lua Error: %s\n\twhen running the %s", LuaToStr(L, -1).CStr(), name);
  }
  return ran;
}

// The globals that hold the game's saved state: those the fresh game's text (the global record's,
// which the scripts write at every start) sets to tables. The text runs in a table of its own, so
// the game's globals stay as they are.
std::vector<str> SavedStateGlobals(TScriptWatch& watch, lua_State* L, const str& fresh) {
  std::vector<str> names;
  const int top = lua_gettop(L);
  if (fresh.IsEmpty() || luaL_loadbuffer(L, fresh.CStr(), fresh.Length(), "fresh game") != 0) {
    lua_settop(L, top);
    return names;
  }
  lua_newtable(L);  // what the text sets
  lua_newtable(L);  // what it reads comes from the globals
  lua_pushstring(L, "__index");
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
  const int set = lua_gettop(L);
  lua_pushvalue(L, set);
  lua_setfenv(L, set - 1);
  lua_pushvalue(L, set - 1);
  if (RunBudgeted(watch, L, "fresh game")) {
    lua_pushnil(L);
    while (lua_next(L, set) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1))
        names.push_back(str(lua_tostring(L, -2)));
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  return names;
}

}  // namespace

bool QMGameManager::RunSavedGame(const str& text) {
  TWindowScript* host = TWindowScript::Of(TWindowManager::Instance());
  if (!host) return false;
  lua_State* L = host->GetState();
  TScriptWatch& watch = host->Watch();
  const int top = lua_gettop(L);
  const std::vector<str> state =
      SavedStateGlobals(watch, L, mPrefs.GetString("usergamedata", "", -1));
  // The saved state must come from this text: an earlier game's must not stand in for it.
  auto clearState = [&] {
    for (const str& name : state) {
      lua_pushstring(L, name.CStr());
      lua_pushnil(L);
      lua_rawset(L, LUA_GLOBALSINDEX);
    }
  };
  clearState();
  bool ran = luaL_loadbuffer(L, text.CStr(), text.Length(), "saved game") == 0;
  if (!ran) EngineLog("Lua Error: %s\n\twhen running the saved game", LuaToStr(L, -1).CStr());
  ran = ran && RunBudgeted(watch, L, "saved game");
  // A saved game of an earlier version of the game sets only the tables that version kept, so
  // it is enough that it sets one of them; one that sets none left no state at all.
  bool anyState = state.empty();
  for (size_t i = 0; ran && !anyState && i < state.size(); ++i) {
    lua_pushstring(L, state[i].CStr());
    lua_rawget(L, LUA_GLOBALSINDEX);
    anyState = lua_istable(L, -1);
    lua_pop(L, 1);
  }
  if (ran && !anyState) {
    ran = false;
    EngineLog("The saved game ran but left no saved state (\"%s\"%s is not a table)",
              state.front().CStr(), state.size() > 1 ? " nor any other" : "");
  }
  // Nor may what a text that failed set before it failed: the fresh game that follows can be
  // stopped too (a quit asked for meanwhile), and the save would then write this state.
  if (!ran) clearState();
  lua_settop(L, top);
  return ran;
}

void QMGameManager::RestoreFreshGame() {
  if (mRestoreLock) return;
  str text;
  if (TFile* file =
          FileOpen(UserFileName(mPrefs.GetString("name", "", -1)).CStr(), kFileReadBinary)) {
    std::vector<char> bytes;
    char block[4096];
    for (int32_t n; (n = FileRead(file, block, sizeof block)) > 0;)
      bytes.insert(bytes.end(), block, block + n);
    FileClose(file);
    bytes.push_back(0);
    text = str(bytes.data());  // a file of one zero byte reads as empty
  }
  if (text.IsEmpty()) {
    CallScript("QMSerialized_restore");
    NewSetStoryScore(0);
    SetArcadeScore(0);
  } else {
    RunLuaText(text);
  }
  CallScript("QMGameState_new");
}

void QMGameManager::ResetUser() {
  TWindowManager* wm = TWindowManager::Instance();
  if (TWindowScript* host = TWindowScript::Of(wm)) host->DoFile("scripts/classes/qmserialized.lua");
  // The fresh state's text goes to the global record without ever unsetting the current
  // player in the file: a start killed here must still know who was playing.
  SaveGameOf(-1);
}

void QMGameManager::ResetGame() {
  SetString("usergamedata", "");
  WriteUserFileEmpty(GetCurrentUserName());
  RestoreGame();
}

void QMGameManager::SetUndoPoint() {
  SaveGame();
  SetString("userundodata", GetString("usergamedata"));
  SetInt("undoScore", GetInt("storyScore", 0));
}

void QMGameManager::CheckForFirstUndoPoint() {
  if (GetString("userundodata").IsEmpty()) SetUndoPoint();
}

void QMGameManager::UndoGame() {
  SetString("usergamedata", GetString("userundodata"));
  NewSetStoryScore(GetInt("undoScore", 0));
  RestoreGame();
}
