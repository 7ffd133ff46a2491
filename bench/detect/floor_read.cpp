// floor_read TREE [JOBS]: the floor of any tool that looks inside every file: the walk, and every
// regular file read whole (open, size, read, close). Prints the number of files, the bytes read
// and the time.
//
// With JOBS above 1, the same on that many threads, as fast as the machine can read the tree:
// the threads share a list of folders still to walk, each lists one, adds the folders it finds
// and reads the files it finds; no order is kept, nothing is printed per file. JOBS 0: one thread
// a core.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Count {
  long long files = 0;
  long long bytes = 0;
};

void ReadFile(const char *path, std::vector<char> &buf, Count &count) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    buf.resize(static_cast<std::size_t>(info.st_size) + 1);
    for (ssize_t got; (got = read(fd, buf.data(), buf.size())) > 0;) count.bytes += got;
    ++count.files;
  }
  close(fd);
}

Count ReadOnOneThread(const char *tree) {
  Count count;
  std::vector<char> buf;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(tree))
    if (entry.is_regular_file()) ReadFile(entry.path().c_str(), buf, count);
  return count;
}

class ParallelRead {
 public:
  explicit ParallelRead(const char *tree) { m_folders.push_back(tree); }

  Count Run(int jobs) {
    std::vector<std::thread> threads;
    std::vector<Count> counts(static_cast<std::size_t>(jobs));
    for (int i = 0; i < jobs; ++i) threads.emplace_back([this, &counts, i] { counts[static_cast<std::size_t>(i)] = Work(); });
    for (std::thread &thread : threads) thread.join();
    Count total;
    for (const Count &count : counts) {
      total.files += count.files;
      total.bytes += count.bytes;
    }
    return total;
  }

 private:
  Count Work() {
    Count count;
    std::vector<char> buf;
    std::vector<std::string> found;
    for (std::string folder; Next(folder);) {
      found.clear();
      if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
          const std::string name = entry->d_name;
          if (name == "." || name == "..") continue;
          const std::string path = folder + "/" + name;
          if (entry->d_type == DT_DIR) {
            found.push_back(path);
          } else if (entry->d_type == DT_REG) {
            ReadFile(path.c_str(), buf, count);
          }
        }
        closedir(dir);
      }
      Done(found);
    }
    return count;
  }

  // The next folder to walk, waiting while others may still find some; false when all is walked.
  bool Next(std::string &folder) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_more.wait(lock, [this] { return !m_folders.empty() || m_busy == 0; });
    if (m_folders.empty()) return false;
    folder = std::move(m_folders.back());
    m_folders.pop_back();
    ++m_busy;
    return true;
  }

  void Done(std::vector<std::string> &found) {
    const std::lock_guard<std::mutex> lock(m_lock);
    for (std::string &path : found) m_folders.push_back(std::move(path));
    --m_busy;
    m_more.notify_all();
  }

  std::mutex m_lock;
  std::condition_variable m_more;
  std::vector<std::string> m_folders;
  int m_busy = 0;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: floor_read TREE [JOBS]\n");
    return 2;
  }
  int jobs = argc == 3 ? std::atoi(argv[2]) : 1;
  if (jobs <= 0) jobs = static_cast<int>(std::thread::hardware_concurrency());
  const auto start = std::chrono::steady_clock::now();
  const Count count = jobs == 1 ? ReadOnOneThread(argv[1]) : ParallelRead(argv[1]).Run(jobs);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld files, %lld bytes in %.3f s\n", count.files, count.bytes, seconds);
  return 0;
}
