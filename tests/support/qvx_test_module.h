// The module under test, loaded once per test program from beside the program, the way an
// editor loads it, and unloaded after the last test.
#pragma once

#include "editor/editor_module.h"

namespace qvx_test {

// Loads the module on first use; a load failure fails the calling test fatally.
qvx_CEditorModule &Module();
qvx_CCompModuleCover *Cover();

}  // namespace qvx_test
