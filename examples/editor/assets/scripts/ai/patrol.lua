-- Walks between the waypoints of its path, in order.
local Patrol = {}

function Patrol.on_start(self)
    self.next = 1
end

function Patrol.on_update(self, dt)
    local target = self.path[self.next]
    if self:move_towards(target, dt) then
        self.next = self.next % #self.path + 1
    end
end

return Patrol
