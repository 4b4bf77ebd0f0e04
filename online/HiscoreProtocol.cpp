// The conversation with the online score server: every request is a GET whose parameters
// stand in the query text, or a call into the score-service library when one was found; the
// replies are XML documents under "hiscore".
#include <algorithm>
#include <cstring>
#include <string>

#include "assets/TXmlNode.h"
#include "core/EngineLog.h"
#include "core/TSettings.h"
#include "online/THwHiscores.h"
#include "online/THwHiscoresData.h"

namespace {

// Shown when no reply arrives, or when a reply fails with neither a server text nor a default
// error to show.
constexpr const char kUnableToConnect[] = "Unable to connect to server. Please try again later.";
// The server did answer: telling the player it could not be reached would send them to look
// for a fault in their connection.
constexpr const char kUnreadableScores[] =
    "The score server answered, but the online scores could not be read. Please try again later.";
// Used instead of kUnreadableScores when the unreadable reply answered a submission, which is
// request state 0.
constexpr const char kUnreadableSubmissionReply[] =
    "The score server answered, but its reply to the score could not be read. Please try again "
    "later.";
// When this library loads, each request goes through its functions instead of the HTTP client; the
// client still receives its parameters.
constexpr const char kLibraryName[] = "hwservlet_stub.so";

using CreateLocalServerFn = int32_t (*)();
using ServerFn = void (*)(int32_t);
using SetServerInfoFn = void (*)(int32_t, const char*, const char*, const char**, int32_t,
                                 const char**, int32_t);
using RequestCategoriesFn = void (*)(int32_t, const char*);
using RequestScoresFn = void (*)(int32_t, const char*, const char*, const char*, const char*);
using SubmitScoreFn = void (*)(int32_t, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, int32_t, const char*,
                               const char*);
using SubmitMedalsFn = void (*)(int32_t, const char*, const char*, const char*, const char*,
                                const char*, const char*);
using GetStatusFn = int32_t (*)(int32_t);
using GetContentsFn = const char* (*)(int32_t);

// The text from the element's closing tag on is dropped, so raw content can follow.
str OpenElementText(TXmlNode& node) {
  // Cut at the first "</name>": the element's text keeps its opening tag and attributes, and
  // callers append their own content and closing tag. With no closing tag found, the text stays
  // whole.
  str text = node.ToString();
  int close = text.Find(str("</") + node.GetName() + ">");
  return close < 0 ? text : text.Substr(0, unsigned(close));
}

// Reads the values of prefix1, prefix2 and so on up to the first empty one, so with settings 1, 2
// and 4 present only two are read.
std::vector<str> NumberedSettings(const char* prefix) {
  std::vector<str> values;
  for (int i = 1;; ++i) {
    str value = GetConfig(str::Format("%s%d", prefix, i));
    if (value.IsEmpty()) break;
    values.push_back(value);
  }
  return values;
}

// The pointers are taken from the given strings, so they are used only while those strings stay in
// scope.
std::vector<const char*> Pointers(const std::vector<str>& texts) {
  std::vector<const char*> out;
  for (const str& t : texts) out.push_back(t.CStr());
  return out;
}

// The document as the server reads it: enciphered without its zero byte, as Base64 text.
str EncipherText(StringCipher& cipher, const str& document) {
  // The first call, with no buffer, returns the size needed; a size at or below zero gives an
  // empty text.
  int size = cipher.Encipher(document.CStr(), int(document.Length()), nullptr, 0, true);
  if (size <= 0) return str();
  std::vector<char> text(size_t(size), '\0');
  // The second call fills the buffer and returns 0 on success; the text is then read up to its
  // first zero byte.
  if (cipher.Encipher(document.CStr(), int(document.Length()), text.data(), size, true) != 0)
    return str();
  return str(text.data());
}

// The library call gets null rather than an empty text when no user name is known.
const char* NullWhenEmpty(const str& s) { return s.IsEmpty() ? nullptr : s.CStr(); }

// At most this many bytes of a reply, or of a text the server sent, go into the log.
constexpr unsigned kLoggedReplyBytes = 160;
constexpr unsigned kLoggedTextBytes = 512;

// A reply that could not be read, for the log: its size and its first bytes.
void LogUnreadableReply(const char* what, const str& reply) {
  // Only the first kLoggedReplyBytes reach the log, with the reply's full size beside them.
  EngineLog("HiScore reply without %s (%u bytes): %s", what, reply.Length(),
            ForLog(reply, kLoggedReplyBytes).c_str());
}

}  // namespace

THwHiscoresData::~THwHiscoresData() {
  // The local server is freed through the library's own function, so this comes before the unload;
  // a server of 0 means none was created.
  if (serviceLibrary) {
    if (serviceServer != 0)
      if (auto release = ServiceFunction<ServerFn>("HiscoreServer_FreeLocalServer"))
        release(serviceServer);
    serviceLibrary->Unload();
  }
}

void THwHiscores::LoadServiceLibrary() {
  auto library = std::make_unique<platform::os::DynamicLibrary>();
  // When the library will not load, serviceLibrary stays null and every request uses HTTP.
  if (!library->Load(kLibraryName)) return;
  mData->serviceLibrary = std::move(library);
  if (auto create = mData->ServiceFunction<CreateLocalServerFn>("HiscoreServer_CreateLocalServer"))
    mData->serviceServer = create();
  // Without a game handle setting, the library reads its server definitions itself. Otherwise it
  // is given the handle, the key, and the numbered mode and medal names.
  if (GetConfig(kConfigHwGameHandle).IsEmpty()) {
    if (auto load = mData->ServiceFunction<ServerFn>("HiscoreServer_LoadServerDefFile"))
      load(mData->serviceServer);
    return;
  }
  std::vector<str> modes = NumberedSettings(kConfigHwGameModeName);
  std::vector<str> medals = NumberedSettings(kConfigHwGameMedalName);
  if (auto info = mData->ServiceFunction<SetServerInfoFn>("HiscoreServer_SetServerInfo")) {
    std::vector<const char*> modeIds = Pointers(modes), medalIds = Pointers(medals);
    info(mData->serviceServer, mData->gameHandle.CStr(), mData->key.CStr(), modeIds.data(),
         int32_t(modeIds.size()), medalIds.data(), int32_t(medalIds.size()));
  }
}

// Writes one self-closing element per medal with escaped values. The type attribute is added only
// when asked for and the medal's per is "type", e.g. <medal name="A" per="type" type="m"/>.
str THwHiscores::MedalListXml(const std::vector<THiscoreMedal>& list, bool includeType) {
  str text;
  for (const THiscoreMedal& m : list) {
    text += "<medal name=\"" + XmlEscape(m.name) + "\" per=\"" + XmlEscape(m.per) + "\"";
    if (includeType && m.per == "type") text += " type=\"" + XmlEscape(m.mode) + "\"";
    text += "/>";
  }
  return text;
}

str THwHiscores::ScoreDocument(const THiscoreRow& row, const str& userName, const str& password,
                               bool account, const str& nestedMedals) const {
  TXmlNode node("score");
  node.SetAttribute("guid", row.guid);
  // An account submission carries both name and password; without an account, the name goes alone,
  // if there is one.
  if (account) {
    node.SetAttribute("name", userName);
    node.SetAttribute("password", password);
  } else if (!userName.IsEmpty()) {
    node.SetAttribute("name", userName);
  }
  node.SetAttribute("type", mData->category);
  if (!mData->gameHandle.IsEmpty()) node.SetAttribute("game", mData->gameHandle);
  node.SetIntAttribute("score", row.score);
  if (!row.gameData.IsEmpty()) node.SetAttribute("data", row.gameData);
  if (!row.version.IsEmpty()) node.SetAttribute("ver", row.version);
  // Head, the open score element, the row's server data and any nested medals, then the closing
  // tag.
  return str(kHiscoreXmlHead) + OpenElementText(node) + row.serverData + nestedMedals + "</score>";
}

// A request's first parameters; the action sits in a different place for the submissions.
void THwHiscores::StartRequest(const char* action) {
  TSimpleHttp& http = *mData->http;
  http.Setup(mData->serverAddress.CStr(), false, nullptr);
  http.AddParam("lang", mData->language.CStr());
  http.AddParam("ver", "1.0");
  // For submissions the action parameter follows the game; for other requests it comes before it.
  bool submission = std::strcmp(action, "submit") == 0 || std::strcmp(action, "medals") == 0;
  if (!submission) http.AddParam("action", action);
  http.AddParam("game", mData->gameHandle.CStr());
  if (submission) http.AddParam("action", action);
}

void THwHiscores::RequestCategoryInformation() {
  StartRequest("tables");
  if (auto request =
          mData->ServiceFunction<RequestCategoriesFn>("HiscoreServer_RequestCategoryInformation"))
    request(mData->serviceServer, mData->gameHandle.CStr());
  else if (!mData->serviceLibrary)
    mData->http->Start(TSimpleHttp::kNoCacheWrite);
  // The request state tells GetRequestStatus which parser reads the reply: 2 tables, 1 scores, 0 a
  // submission.
  mData->requestState = 2;
}

void THwHiscores::RequestScores(int32_t tableIndex) {
  StartRequest("get");
  TSimpleHttp& http = *mData->http;
  http.AddParam("type", mData->category.CStr());
  // Only an index within the received categories names a table. Otherwise no table parameter is
  // sent and the library gets null.
  const THiscoreCategory* chosen = tableIndex >= 0 && tableIndex < GetCategoryCount()
                                       ? &mData->categories[size_t(tableIndex)]
                                       : nullptr;
  if (chosen) http.AddParam("table", chosen->id.CStr());
  http.AddIntParam("numScores", kMaxRows);
  // A user name kept from an account submission is sent with the score request.
  if (!mData->serverUserName.IsEmpty()) http.AddParam("username", mData->serverUserName.CStr());
  if (auto request = mData->ServiceFunction<RequestScoresFn>("HiscoreServer_RequestScores"))
    request(mData->serviceServer, mData->gameHandle.CStr(), mData->category.CStr(),
            chosen ? chosen->id.CStr() : nullptr, NullWhenEmpty(mData->serverUserName));
  else if (!mData->serviceLibrary)
    mData->http->Start(TSimpleHttp::kNoCacheWrite);
  mData->requestState = 1;
}

// Bit 1 of what sends the score, with medals nested when bit 2 is also set; bit 2 alone sends only
// the player's pending medals. So 3 sends score with medals, 2 medals only, and 0 nothing.
bool THwHiscores::Submit(const str& userName, const str& password, bool remember, int32_t what) {
  if (!IsSingleByteText(userName)) {
    EngineLog("ERROR -------- ERROR -------- Invalid User name %s", userName.CStr());
    return false;
  }
  if (what & 1) return SubmitScore(userName.CStr(), password.CStr(), remember, (what & 2) != 0);
  if (what & 2) {
    auto list = mData->medals.find(mData->player);
    if (CountPendingMedals() == 0 || list == mData->medals.end()) return false;
    mData->submitMedals = &list->second;
    return SubmitMedals(MedalListXml(list->second, true).CStr(), userName.CStr(), password.CStr(),
                        remember);
  }
  return false;
}

bool THwHiscores::SubmitScore(const char* userName, const char* password, bool remember,
                              bool withMedals) {
  mData->submitMedals = nullptr;
  // The row sent is the current player's first row not yet submitted in the current category's
  // table.
  mData->submitTable = FindTable(mData->category);
  const THiscoreRow* row = nullptr;
  if (mData->submitTable)
    for (const THiscoreRow& r : mData->submitTable->rows)
      if (r.name == mData->player && !r.submitted) {
        row = &r;
        break;
      }
  auto medals = mData->medals.find(mData->player);
  bool hasMedals = medals != mData->medals.end();
  if (!row) {
    // With no such row, pending medals that were asked for go alone instead.
    if (!withMedals || CountPendingMedals() == 0 || !hasMedals) return false;
    mData->submitMedals = &medals->second;
    return SubmitMedals(MedalListXml(medals->second, true).CStr(), userName, password, remember);
  }

  StartRequest("submit");
  str user = userName ? userName : "";
  str pass = password ? password : "";
  // A password makes this an account submission. Its user name is kept for later score requests,
  // while a submission without an account clears it.
  bool account = !pass.IsEmpty();
  mData->serverUserName = account ? user : str();
  str nested;
  // Medals are nested only in account submissions; submitMedals is set so that a good reply marks
  // them as sent.
  if (account && withMedals && hasMedals && !medals->second.empty()) {
    nested = MedalListXml(medals->second, false);
    mData->submitMedals = &medals->second;
  }
  // The enciphered document is added to the HTTP request even when the library sends the score.
  mData->http->AddParam(
      "score",
      EncipherText(*mData->cipher, ScoreDocument(*row, user, pass, account, nested)).CStr());

  if (auto submit = mData->ServiceFunction<SubmitScoreFn>("HiscoreServer_SubmitScore")) {
    str extra = row->serverData + nested;
    submit(mData->serviceServer, mData->gameHandle.CStr(), mData->category.CStr(), user.CStr(),
           pass.CStr(), row->guid.CStr(), row->version.CStr(), row->gameData.CStr(), row->score,
           mData->key.CStr(), extra.CStr());
  } else if (!mData->serviceLibrary) {
    mData->http->Start(TSimpleHttp::kNoCacheWrite);
  }
  mData->requestState = 0;
  // The login is remembered or forgotten at once, before any reply arrives.
  RememberLogin(user, pass, remember);
  return true;
}

bool THwHiscores::SubmitMedals(const char* medalText, const char* userName, const char* password,
                               bool remember) {
  // Medals need a name and a password, both non-null.
  if (!medalText || !userName || !password) return false;
  if (!IsSingleByteText(userName)) {
    EngineLog("ERROR -------- ERROR -------- Invalid User name %s", userName);
    return false;
  }
  StartRequest("medals");
  mData->serverUserName = userName;
  TXmlNode node("medals");
  node.SetAttribute("name", userName);
  node.SetAttribute("password", password);
  if (!mData->gameHandle.IsEmpty()) node.SetAttribute("game", mData->gameHandle);
  str document = str(kHiscoreXmlHead) + OpenElementText(node) + medalText + "</medals>";
  mData->http->AddParam("medals", EncipherText(*mData->cipher, document).CStr());
  if (auto submit = mData->ServiceFunction<SubmitMedalsFn>("HiscoreServer_SubmitMedals"))
    submit(mData->serviceServer, mData->gameHandle.CStr(), mData->category.CStr(), userName,
           password, medalText, mData->key.CStr());
  else if (!mData->serviceLibrary)
    mData->http->Start(TSimpleHttp::kNoCacheWrite);
  mData->requestState = 0;
  RememberLogin(userName, password, remember);
  return true;
}

void THwHiscores::RememberLogin(const str& userName, const str& password, bool remember) {
  // Logins are kept one per player, keyed by the game's current player.
  if (remember)
    mData->logins[mData->player] = THiscoreLogin{mData->player, userName, password};
  else
    mData->logins.erase(mData->player);
}

void THwHiscores::CopyReplyMessage(char* buffer, int32_t size) const {
  // Precedence: the server's message, then the default error, then a fixed text chosen by whether
  // a reply arrived unreadable and by the request kind.
  const char* fixed = kUnableToConnect;
  if (mData->unreadableReply)
    fixed = mData->requestState == 0 ? kUnreadableSubmissionReply : kUnreadableScores;
  const str& text = !mData->lastError.IsEmpty()      ? mData->lastError
                    : !mData->defaultError.IsEmpty() ? mData->defaultError
                                                     : str(fixed);
  CopyHiscoreText(buffer, size, text);
}

int32_t THwHiscores::GetRequestStatus(char* messageBuffer, int32_t bufferSize,
                                      bool* scoreReceived) {
  // Returns 1 while running, 0 when done and read, and 2 on failure, with a message in the buffer.
  if (!mData->http) return 2;
  int32_t status;
  if (mData->serviceLibrary) {
    auto getStatus = mData->ServiceFunction<GetStatusFn>("HiscoreServer_GetStatus");
    // A library without GetStatus reads as failed.
    status = getStatus ? getStatus(mData->serviceServer) : 2;
  } else {
    status = mData->http->GetStatus();
  }
  // Transport status 0 means running and 1 means done; anything else is reported with the
  // connection message.
  if (status == 0) return 1;
  if (status != 1) {
    CopyHiscoreText(messageBuffer, bufferSize,
                    mData->defaultError.IsEmpty() ? str(kUnableToConnect) : mData->defaultError);
    return 2;
  }
  const char* reply = nullptr;
  if (mData->serviceLibrary) {
    if (auto contents = mData->ServiceFunction<GetContentsFn>("HiscoreServer_GetContents"))
      reply = contents(mData->serviceServer);
  } else {
    reply = mData->http->GetData();
  }
  // A missing reply is kept as empty text.
  mData->lastReply = reply ? reply : "";

  switch (mData->requestState) {
    case 0: {
      if (!CheckReply(mData->lastReply)) {
        CopyReplyMessage(messageBuffer, bufferSize);
        // A rejected name or password drops the saved login so it is not offered again.
        if (mData->lastReply.Find(str("hiscore.error.invalidUsernameOrPassword")) >= 0)
          mData->logins.erase(mData->player);
        return 2;
      }
      TXmlNode root;
      root.ParseString(mData->lastReply.CStr());
      TXmlNode* hiscore = root.FindChild("hiscore");
      bool changed = false;
      // A reply holding medals answered a medals-only submission, so no score was received.
      // Otherwise every row of the player in the submitted table is marked as sent.
      if (hiscore->FindChild("medals")) {
        if (scoreReceived) *scoreReceived = false;
      } else {
        if (mData->submitTable)
          for (THiscoreRow& row : mData->submitTable->rows)
            if (row.name == mData->player) row.submitted = 1;
        changed = true;
        if (scoreReceived) *scoreReceived = hiscore->FindChild("score") != nullptr;
      }
      if (mData->submitMedals) {
        for (THiscoreMedal& medal : *mData->submitMedals) medal.submitted = 1;
        mData->submitMedals = nullptr;
        changed = true;
      }
      // Saved after the medals too: otherwise a restart would send them again.
      if (changed) Save();
      return 0;
    }
    case 1:
      if (ParseScoresReply(mData->lastReply)) return 0;
      // For these two known causes, this text replaces the server's, and CopyReplyMessage then
      // picks it up.
      if (mData->lastReply.Find(str("Missing required parameter: type")) >= 0)
        mData->lastError = "Score request failed because game mode is not valid";
      else if (GetCategoryCount() <= 0)
        mData->lastError =
            "Score request failed because no category information has been received yet";
      CopyReplyMessage(messageBuffer, bufferSize);
      return 2;
    case 2:
      if (ParseTablesReply(mData->lastReply)) return 0;
      CopyReplyMessage(messageBuffer, bufferSize);
      return 2;
    // Any other request state reports success without reading the reply.
    default: return 0;
  }
}

bool THwHiscores::CheckReply(const str& reply) {
  // Cleared for each reply so that an earlier message or unreadable flag does not outlive it.
  mData->lastError = str();
  mData->unreadableReply = false;
  TXmlNode root;
  root.ParseString(reply.CStr());
  TXmlNode* hiscore = root.FindChild("hiscore");
  // The log ends each entry itself: a line end here would leave an empty line after it.
  if (!hiscore) {
    mData->unreadableReply = true;
    EngineLog("HiScore XML parsing error!");
    LogUnreadableReply("a hiscore document", reply);
    return false;
  }
  if (TXmlNode* message = hiscore->FindChild("message")) {
    // A message element is text the server means for the player; CopyReplyMessage shows it.
    mData->lastError = message->GetText();
    EngineLog("HiScore User Message: %s", ForLog(mData->lastError, kLoggedTextBytes).c_str());
    return false;
  }
  if (TXmlNode* error = hiscore->FindChild("protocolError")) {
    // A protocol error is only logged; the player gets the default or a fixed text.
    EngineLog("HiScore Protocol Error: %s", ForLog(error->GetText(), kLoggedTextBytes).c_str());
    return false;
  }
  return true;
}

bool THwHiscores::ParseScoresReply(const str& reply) {
  // Cleared first, so a reply that fails leaves an empty table and no account row.
  mData->serverTable.rows.clear();
  mData->accountRow = -1;
  if (!CheckReply(reply)) return false;
  TXmlNode root;
  root.ParseString(reply.CStr());
  // The hiscore element is present: CheckReply has just found it in the same text.
  TXmlNode* scores = root.FindChild("hiscore")->FindChild("scores");
  if (!scores) {
    mData->unreadableReply = true;
    LogUnreadableReply("scores", reply);
    return false;
  }
  for (size_t i = 0; i < scores->GetChildCount(); ++i) {
    TXmlNode* node = scores->GetChild(i);
    if (node->GetName() != "score") continue;
    THiscoreRow row;
    str value;
    node->GetAttribute(row.name, "name");
    node->GetAttribute(row.gameData, "data");
    node->GetAttribute(row.serverData, "serverData");
    node->GetAttribute(row.version, "ver");
    node->GetAttribute(row.guid, "guid");
    node->GetAttribute(value, "anonymous");
    // Only the exact text "true" marks a row anonymous.
    row.anonymous = value == "true" ? 1 : 0;
    node->GetAttribute(value, "score");
    row.score = value.ToInt();
    node->GetAttribute(value, "rank");
    row.rank = value.ToInt();
    node->GetAttribute(value, "account");
    // The count before the push is this row's index; only the first row flagged as the account's
    // is kept.
    if (value == "true" && mData->accountRow < 0) mData->accountRow = mData->serverTable.Count();
    mData->serverTable.rows.push_back(std::move(row));
  }
  return true;
}

bool THwHiscores::ParseTablesReply(const str& reply) {
  // Cleared first, so after a failed reply the category count is 0, a case the scores request's
  // error path reports.
  mData->categories.clear();
  if (!CheckReply(reply)) return false;
  TXmlNode root;
  root.ParseString(reply.CStr());
  TXmlNode* tables = root.FindChild("hiscore")->FindChild("tables");
  if (!tables) {
    mData->unreadableReply = true;
    LogUnreadableReply("tables", reply);
    return false;
  }
  for (size_t i = 0; i < tables->GetChildCount(); ++i) {
    TXmlNode* node = tables->GetChild(i);
    if (node->GetName() != "table") continue;
    THiscoreCategory category;
    // Each category keeps the server's table id, which is sent back as the table parameter, and
    // its display name.
    node->GetAttribute(category.id, "table");
    node->GetAttribute(category.name, "name");
    mData->categories.push_back(std::move(category));
  }
  return true;
}
