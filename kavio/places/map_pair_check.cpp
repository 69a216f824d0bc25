#include "places/map_pair_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "address/index_core.h"
#include "geodex.h"
#include "platform/file.h"

namespace {

// One map's reader needs no more than its header and tables here: the least arena it takes.
constexpr int32_t kCheckArenaBytes = 1 << 20;

// An open file read where asked.
class DescriptorSource : public kavio::inx::ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {
    struct stat status {};
    if (::fstat(fd_, &status) == 0) size_ = static_cast<std::uint64_t>(status.st_size);
  }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override {
    const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// The header, the country list under the header's own area, and the city and postal-code
// tables with what their records point to: the reads the address search starts with.
bool IndexTablesRead(kavio::inx::ByteSource& source) {
  kavio::inx::IndexHeader header;
  kavio::inx::ByteSource* const sources[] = {&source};
  if (!kavio::inx::ReadIndexHeader(source, 0, header)) return false;
  const kavio::inx::LoadReport countries = kavio::inx::LoadCountryList(sources, header.Area());
  if (!countries.ok || !countries.messages.empty()) return false;
  const kavio::inx::LoadReport cities = kavio::inx::LoadCities(sources, countries.entries, "");
  const kavio::inx::LoadReport codes = kavio::inx::LoadPostalCodes(sources, countries.entries, "");
  return cities.ok && cities.messages.empty() && codes.messages.empty();
}

}  // namespace

bool MapFileReadable(const std::filesystem::path& map) {
  Geodexer* reader = GeodexerCreate(nullptr, nullptr);
  if (!reader) return false;
  const bool read = GeodexerOpen(reader, map.c_str(), kCheckArenaBytes) == 1;
  GeodexerDestroy(reader);
  return read;
}

bool IndexFileReadable(const std::filesystem::path& index) {
  const int fd = platform::OpenRegularFile(index.c_str(), O_RDONLY);
  if (fd < 0) return false;
  DescriptorSource source(fd);
  const bool read = IndexTablesRead(source);
  ::close(fd);
  return read;
}
