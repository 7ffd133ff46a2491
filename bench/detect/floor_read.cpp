// floor_read TREE: the floor of any tool that looks inside every file: the walk, and every
// regular file read whole (open, size, read, close). Prints the number of files, the bytes read
// and the time.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_read TREE\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  long long files = 0, bytes = 0;
  std::vector<char> buf;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    const int fd = open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0) {
      buf.resize(static_cast<std::size_t>(info.st_size) + 1);
      for (ssize_t got; (got = read(fd, buf.data(), buf.size())) > 0;) bytes += got;
      ++files;
    }
    close(fd);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld files, %lld bytes in %.3f s\n", files, bytes, seconds);
  return 0;
}
