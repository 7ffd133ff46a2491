// mem_peak QVX_ILK DOCS EXAMPLE_CFG [DETECT_TREE]: the peak resident memory of qvx-ilk's
// commands on the documents that gen_mem_docs wrote to DOCS, per MB of the document, beside
// the goal (4 times the document's size; 12 on the worst shapes, fields and ints), and of
// `detect` with the example's configuration on a generated tree (bench/detect/gen_tree), per
// MB of the tree's files. Each command runs as a process of its own; its peak is the kernel's
// count (ru_maxrss), so it includes the program, its libraries and the module.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Run {
  double peakMb;
  int status;
};

Run Measure(const std::vector<std::string> &args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char *> argv;
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return Run{0, -1};
  return Run{usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

double SizeMb(const fs::path &path) { return static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: mem_peak QVX_ILK DOCS EXAMPLE_CFG [DETECT_TREE]\n");
    return 2;
  }
  const std::string ilk = argv[1];
  const fs::path docs = fs::u8path(argv[2]);
  const std::string cfg = (docs / "qvx-ilk.snk").string();
  const fs::path work = docs / "work";
  fs::create_directories(work);

  std::printf("peak resident memory, MB, and in times the document's size\n");
  std::printf("%-15s %8s  %-15s %-15s %-15s %-15s %-15s %s\n", "document", "MB", "name", "name NEW", "cat -o",
              "cat (text)", "new", "goal");
  bool allMet = true;
  for (const char *shape : {"assets", "level", "fields", "ints"}) {
    for (const char *format : {"text", "binary"}) {
      const std::string name = std::string(shape) + "." + format;
      const fs::path doc = docs / "res" / name;
      const fs::path copy = work / name;
      const double size = SizeMb(doc);
      const double goal = std::string(shape) == "fields" || std::string(shape) == "ints" ? 12 : 4;
      fs::copy_file(doc, copy, fs::copy_options::overwrite_existing);
      const std::vector<std::vector<std::string>> commands = {
          {ilk, "--config", cfg, "name", doc.string()},
          {ilk, "--config", cfg, "name", copy.string(), "renamed"},
          {ilk, "--config", cfg, "cat", doc.string(), "--to", format, "-o", (work / ("out." + name)).string(), "--force"},
          {ilk, "--config", cfg, "cat", doc.string()},
          {ilk, "--config", cfg, "new", std::string("New ") + shape + " " + format,
           (work / (std::string("x.new_") + shape + "_" + format)).string(), "--force"},
      };
      std::printf("%-15s %8.1f ", name.c_str(), size);
      double worst = 0;
      for (const std::vector<std::string> &command : commands) {
        const Run run = Measure(command);
        const double times = run.peakMb / size;
        if (times > worst) worst = times;
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.0f (%.2fx)%s", run.peakMb, times, run.status == 0 ? "" : "!");
        std::printf(" %-15s", cell);
      }
      const bool met = worst <= goal;
      allMet = allMet && met;
      std::printf(" %.0fx %s\n", goal, met ? "met" : "NOT met");
    }
  }
  std::printf("(! marks a command that exited with an error)\n");

  if (argc == 5) {
    const fs::path tree = fs::u8path(argv[4]);
    double bytes = 0;
    long files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(tree))
      if (entry.is_regular_file()) {
        bytes += static_cast<double>(entry.file_size());
        ++files;
      }
    const Run run = Measure({ilk, "--config", argv[3], "detect", tree.string()});
    std::printf("detect on %ld files (%.1f MB): peak %.0f MB, %.2f MB per MB of the files%s\n", files,
                bytes / (1024.0 * 1024.0), run.peakMb, run.peakMb / (bytes / (1024.0 * 1024.0)),
                run.status <= 1 ? "" : " (failed)");
  }
  std::printf("goals %s\n", allMet ? "met" : "NOT all met");
  return 0;
}
