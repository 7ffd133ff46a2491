-- Opens the door when the player comes near.
local Door = {}

function Door.on_start(self)
    self.open = false
end

function Door.on_update(self, dt)
    if not self.open and self:player_distance() < 2.0 then
        self.open = true
        self:play("sounds/door.wav")
    end
end

return Door
