-- The sample game's player selection: one radio button per profile (up to ten), a field for a
-- new player's name whose Create button shows only while the field holds text the player typed,
-- and buttons to pick or delete the checked player, shown only while a player is checked. The
-- window behind it ("ChoosePlayerWindow") calls UpdatePlayerChoices whenever the list changes.

local kFont = { "fonts/sans.mvec", 16, Color(230, 230, 240) }
local kLabelFont = { "fonts/sans.mvec", 18, Color(255, 255, 255) }
-- As many players as the list has buttons: a player without one could never be picked.
local kMaxPlayers = 10

-- The index of the checked player's button, or nil when none is checked.
local function CheckedChoice()
  for i = 0, kMaxPlayers - 1 do
    if GetButtonToggleState("button" .. i) then return i end
  end
  return nil
end

-- Play and Delete act on the checked player: they are offered only while one is checked.
local function ShowPlayerActions(shown)
  EnableWindow("pick", shown)
  EnableWindow("delete", shown)
end

-- What the player types goes to the name field, whatever they clicked before.
local function FocusName() SetFocus("newname") end

-- A player's button clicked: its command runs as the click arrives, before the button shows
-- itself checked, but the click checks it.
function ChoosePlayerChecked()
  ShowPlayerActions(true)
  FocusName()
end

-- Tells the player why the last action was refused; "" clears the line.
local function Say(text)
  SetLabel("chooserinfo", text)
  EnableWindow("chooserinfo", text ~= "")
end

-- Drops blanks at both ends of a name.
local function Trim(name)
  return (string.gsub(string.gsub(name, "^%s+", ""), "%s+$", ""))
end

local function ChoiceButton(i)
  local column = math.floor(i / 5)
  local row = i - column * 5
  return Button({ name = "button" .. i, type = kRadio, x = 80 + column * 330, y = 120 + row * 40,
                  graphics = { "images/radio_off.png", "images/radio_on.png",
                               "images/radio_off_rollover.png", "images/radio_on_rollover.png" },
                  sound = "audio/click.ogg", command = ChoosePlayerChecked,
                  SelectLayer(kAllLayers),
                  Text({ name = "playername" .. i, label = "#", x = 30, y = 0, w = 260, h = 28,
                         flags = kVAlignCenter, font = kFont }),
                  -- The button takes in its name, which it would otherwise cut off at the
                  -- width of its round mark's picture; a click on the name checks the player.
                  FitToChildren() })
end

dofile("scripts/ui/buttons.lua")
local PushButton = DialogPushButton

-- A player's name as typed: the markup's escape before "<", backslash and newline, so that no
-- name changes the list's style or layout.
local function Literal(name)
  return (string.gsub(name, "([<\\\n])", "\\%1"))
end

-- Shows a button per profile with its name and checks the current player's; hides the rest.
-- names holds at most ten entries; count is the number of profiles.
function UpdatePlayerChoices(current, count, names)
  gPlayerChoices = names
  for i = 0, kMaxPlayers - 1 do
    local name = names[i + 1]
    EnableWindow("button" .. i, name ~= nil)
    SetLabel("playername" .. i, Literal(name or ""))
    SetButtonToggleState("button" .. i, name ~= nil and i == current)
  end
  ShowPlayerActions(CheckedChoice() ~= nil)
end

-- Makes a player of the typed name, trimmed, and checks them. A blank name, a name in use or a
-- full list is refused with a line saying why; the typed name stays to be changed.
function ChoosePlayerCreate()
  FocusName()
  local name = Trim(GetLabel("newname"))
  if name == "" then
    Say(GetString("CHOOSE_NAME_EMPTY"))
  elseif IsNameInUse(name) then
    Say(GetString("CHOOSE_NAME_IN_USE"))
  elseif GetNumUsers() >= kMaxPlayers then
    Say(GetString("CHOOSE_FULL"))
  else
    Say("")
    CreateNewUser(name)
    -- Made in this run: the menu welcomes them rather than welcoming them back.
    gNewPlayers = gNewPlayers or {}
    gNewPlayers[name] = true
    SetLabel("newname", "")
    EnableWindow("create", false)
    SetPlayerChoices()
  end
end

-- Deletes the checked player, and their saved game, once the player has said so.
function ChoosePlayerDelete()
  local checked = CheckedChoice()
  if checked == nil then return end
  local name = GetPlayerName(checked)
  local delete = dofile("scripts/ui/confirmdelete.lua")(Literal(name))
  FocusName()
  if not delete then return end
  -- Only the player the question named is deleted, should the list have changed meanwhile.
  if GetPlayerName(checked) ~= name then return end
  DeleteUser(checked)
  gPlayerDeleted = true
  Say("")
  SetPlayerChoices()
end

-- Plays as the checked player; with no one checked the chooser closes as Back does.
function ChoosePlayerPick()
  local checked = CheckedChoice()
  if checked == nil then return end
  SetCurrentUser(checked)
  gPlayerIsNew = gNewPlayers ~= nil and gNewPlayers[GetPlayerName(checked)] == true
  gPlayerPicked = true
end

-- Builds the dialog on a new modal; the caller waits for it to close.
function BuildChoosePlayer()
  local id = PushModal("chooseplayer")
  MakeDialog({
    ChoosePlayerWindow({ name = "chooser", x = 0, y = 0, w = 800, h = 600,
      Bitmap({ name = "background", image = "images/menu_bg.png", x = 0, y = 0 }),
      Text({ name = "title", label = "#Who is playing?", x = 0, y = 40, w = 800, h = 50,
             flags = kHAlignCenter, font = { "fonts/sansbold.mvec", 36, Color(255, 236, 190) } }),
      BeginGroup(),
      ChoiceButton(0), ChoiceButton(1), ChoiceButton(2), ChoiceButton(3), ChoiceButton(4),
      ChoiceButton(5), ChoiceButton(6), ChoiceButton(7), ChoiceButton(8), ChoiceButton(9),
      Text({ name = "newlabel", label = "#New player:", x = 80, y = 346, w = 200, h = 24,
             font = kLabelFont }),
      Bitmap({ name = "field", image = "images/field.png", x = 80, y = 372 }),
      TextEdit({ name = "newname", x = 88, y = 378, w = 244, h = 26, length = 20,
                 label = "Type a name", clearinitial = true, enablewindow = "create",
                 font = { "fonts/sans.mvec", 18, Color(30, 30, 40) } }),
      Text({ name = "chooserinfo", label = "#", x = 80, y = 414, w = 640, h = 40,
             flags = kVAlignCenter, font = { "fonts/sans.mvec", 16, Color(255, 208, 112) } }),
      PushButton({ name = "pick", caption = "#Play", x = 80, y = 460, default = true,
                   command = ChoosePlayerPick, close = true }),
      -- Enter presses Create while it is shown (a name is typed), else Play: the default
      -- button found last among those shown is the one Enter presses.
      PushButton({ name = "create", caption = "#Create", x = 420, y = 364, default = true,
                   command = ChoosePlayerCreate }),
      PushButton({ name = "delete", caption = "#Delete", x = 300, y = 460,
                   command = ChoosePlayerDelete }),
      PushButton({ name = "back", caption = "#Back", x = 520, y = 460, close = true,
                   cancel = true }),
    }),
  })
  EnableWindow("create", false)
  EnableWindow("chooserinfo", false)
  SetFocus("newname")
  return id
end

-- Answers whether the player picked a profile (rather than going back), and whether a player
-- was deleted meanwhile: a delete leaves no one playing until a player is picked.
return function()
  gPlayerPicked = false
  gPlayerDeleted = false
  WaitForCloseMessage(BuildChoosePlayer())
  return gPlayerPicked, gPlayerDeleted
end
