return {
  { type = "position", to = { 5, 5 }, duration = 1e308 },
  { type = "blur", from = 1e10, to = 1/0, duration = 16 },
  { type = "darken", from = 0/0, to = 0.5, duration = 16 },
  { type = "scale", to = { 1e30, 1e30 }, duration = 0 },
  { type = "scale", from = { 1, 1 }, to = { 1e30, 1e30 }, duration = 16 },
  { type = "scale", from = { 1e-40, 1e-40 }, to = { 1, 1 }, duration = 16 },
  { type = "anchorPoint", to = { 1e38, -1e38 }, duration = 16 },
  { type = "command", command = "gDone = 1" },
}, { blur = 1e10, scale = { 1/0, 1 }, rotation = 0/0, opacity = 0/0, position = { 0/0, 1 } }
