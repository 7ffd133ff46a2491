-- A new script. The engine calls on_start once and on_update every frame.
local M = {}

function M.on_start(self)
end

function M.on_update(self, dt)
end

return M
