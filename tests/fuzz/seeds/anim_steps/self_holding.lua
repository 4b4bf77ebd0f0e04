local rec = { type = "multiple", { type = "position", to = { 5, 5 }, duration = 16 } }
rec[2] = rec
local outer = { type = "multiple", rec, { type = "multiple", rec }, { type = "scale", to = { 100/0, 1 }, duration = 16 } }
return { rec, outer, { type = "opacity", to = 0/0, duration = -100 }, { type = "command", command = "gDone = 1" } }, {}
