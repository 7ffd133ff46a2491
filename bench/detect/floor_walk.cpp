// floor_walk TREE: the floor of any tool that visits every file of a tree: only the walk, no
// file touched. Prints the number of regular files and the time.

#include <chrono>
#include <cstdio>
#include <filesystem>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_walk TREE\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  long long files = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[1]))
    if (entry.is_regular_file()) ++files;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld files in %.3f s\n", files, seconds);
  return 0;
}
