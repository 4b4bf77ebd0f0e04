-- Asks whether the player really means to delete a player and their saved game: a panel with
-- the player's name, the question, Delete and a way back that is also the default. Running
-- this file gives a function that asks about the name given (markup, already escaped) and
-- answers true when the player chose to delete.

dofile("scripts/ui/buttons.lua")

return function(name)
  local delete = false
  local id = PushModal("confirmdelete")
  MakeDialog({
    Bitmap({ name = "confirmshade", image = "images/shade.png", x = 0, y = 0 }),
    Bitmap({ name = "confirmpanel", image = "images/panels/dialog.png", x = 170, y = 200 }),
    Text({ name = "confirmname", label = "#", x = 180, y = 216, w = 440, h = 36,
           flags = kHAlignCenter + kVAlignCenter,
           font = { "fonts/sansbold.mvec", 24, Color(255, 255, 255) } }),
    Text({ name = "confirmtext", label = "DELETE_ASK", x = 180, y = 254, w = 440, h = 48,
           flags = kHAlignCenter + kVAlignCenter,
           font = { "fonts/sansbold.mvec", 22, Color(255, 236, 190) } }),
    DialogPushButton({ name = "confirmno", caption = "DELETE_NO", x = 190, y = 316, close = true,
                       default = true, cancel = true }),
    DialogPushButton({ name = "confirmyes", caption = "DELETE_YES", x = 410, y = 316,
                       close = true, command = function() delete = true end }),
  })
  SetLabel("confirmname", name)
  WaitForCloseMessage(id)
  return delete
end
