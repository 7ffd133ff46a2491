// --version: the program's version, and the build tag and version of the module that the program
// loads by default, found from the program as a configuration's module by name is
// (qvx_EditorFindModule), or the one that --module names. No configuration is read. A module
// that cannot be loaded is an error, after the program's own version; so is output that cannot
// be written (a full disk), as for every command (output/cli_out.h).

#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "editor/editor_module.h"
#include "output/cli_out.h"

#ifndef QVX_ILK_VERSION
# define QVX_ILK_VERSION "unknown"
#endif

namespace {

int PrintVersion(const std::string &modulePath) {
  std::printf("qvx-ilk %s\n", QVX_ILK_VERSION);
  std::fflush(stdout);
  const std::string path = modulePath.empty() ? qvx_EditorFindModule(qvx_CliDefaultModuleName) : modulePath;
  qvx_CEditorModule module;
  std::string error;
  if (!module.Load(path, &error)) {
    std::fprintf(stderr, "qvx-ilk: error: %s\n", error.c_str());
    return qvx_CliExitFailed;
  }
  const qvx_CUtilStr version = module.GetCover() ? module.GetCover()->GetModuleVersion() : qvx_CUtilStr();
  std::printf("module: %s\nmodule build tag: %s\nmodule version: %s\n", module.GetPath().c_str(),
              module.GetBuildTag().c_str(), qvx_CliStdOf(version).c_str());
  return qvx_CliExitOk;
}

}  // namespace

int qvx_CliVersion(const std::string &modulePath) {
  const int status = PrintVersion(modulePath);
  // A version that could not be written is no answer: the failure is said, and the exit is 1.
  return qvx_CliFinishOutput() ? status : qvx_CliExitFailed;
}
