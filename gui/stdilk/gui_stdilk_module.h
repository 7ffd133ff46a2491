// The module's names and tags, handed to the host through the entrance and the cover.
#pragma once

// The version every component creation passes and the module's supplier expects.
extern const char qvx_GuiStdIlkCompVersion[];
// The component version tag and the build flavour: 35 characters and the terminator.
constexpr int qvx_GuiStdIlkBuildTagSize = 36;
extern const char qvx_GuiStdIlkBuildTag[qvx_GuiStdIlkBuildTagSize];
extern const char qvx_GuiStdIlkModuleName[];
extern const char qvx_GuiStdIlkModuleVersion[];
