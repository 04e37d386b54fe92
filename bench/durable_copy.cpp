// velorin_durable_copy SOURCE FOLDER: the least that any durable conversion
// of SOURCE into FOLDER costs, the yardstick of the conversion benchmark. It
// reads SOURCE and writes it to FOLDER/copy.tmp in 512 KiB read()/write()
// blocks, then fsync of the copy, its rename to FOLDER/copy.txt and fsync of
// the folder: the steps by which velorin.bin reaches the disk, without the
// conversion. Exit status 0 when every step succeeded.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool WriteAll(int file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Copy(int source, int target) {
  std::vector<char> block(512 * 1024);
  while (true) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(target, block.data(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE FOLDER\n", argv[0]);
    return 2;
  }
  const int source = open(argv[1], O_RDONLY | O_CLOEXEC);
  const int folder = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (source < 0 || folder < 0) {
    std::perror("open");
    return 1;
  }
  const int target = openat(folder, "copy.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (target < 0 || !Copy(source, target) || fsync(target) != 0 || close(target) != 0 ||
      renameat(folder, "copy.tmp", folder, "copy.txt") != 0 || fsync(folder) != 0) {
    std::perror("copy");
    return 1;
  }
  close(source);
  close(folder);
  return 0;
}
