// Small address index files for the reader tests, composed from plain text pieces. Stored
// bytes are text + 0x80; offset fields are written here already XORed with 0x9D, by X().
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "address/index_core.h"

namespace index_files {

// The stored form of a plain text.
inline std::string Stored(std::string_view text) {
  std::string bytes(text);
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) + 0x80);
  return bytes;
}

// An offset or length field as it stands before the XOR 0x9D is undone.
inline std::string X(std::string field) {
  for (char& c : field) c = static_cast<char>(c ^ 0x9D);
  return field;
}
inline std::string X(long long value) { return X(std::to_string(value)); }

// A length-prefixed block: the 20-digit length counts the block itself.
inline std::string Block(std::string_view body) {
  char length[24];
  std::snprintf(length, sizeof length, "%020zu", body.size() + 20);
  return length + std::string(body);
}

// The plain text of a file: pieces placed at offsets over blanks.
struct Image {
  std::string text;
  explicit Image(std::size_t size) : text(size, ' ') {}
  void Put(std::size_t at, std::string_view piece) {
    if (text.size() < at + piece.size()) text.resize(at + piece.size(), ' ');
    text.replace(at, piece.size(), piece);
  }
  std::string Bytes() const { return Stored(text); }
};

inline constexpr std::size_t kCityTableAt = 100;
inline constexpr std::size_t kMapFileSize = 1024;

// One map of `area`: city records of width `width` (each written without its filler, which
// is added as '.'), then the ZIP records, each ended by '#'. Blocks named by the records may
// point anywhere inside the 1024 bytes.
inline std::string MapFile(std::string_view area, const std::vector<std::string>& cities, int width,
                           const std::vector<std::string>& zips) {
  Image image(kMapFileSize);
  std::size_t at = kCityTableAt;
  const std::size_t cityStart = at;
  if (!cities.empty()) {
    std::string table = Block("!" + std::to_string(cities.size()) + "!" + std::to_string(width) + "!");
    for (const std::string& r : cities) table += r + std::string(width - 1 - r.size(), ' ') + ".";
    image.Put(at, table);
    at += table.size();
  }
  const std::size_t cityEnd = at, zipStart = at;
  if (!zips.empty()) {
    std::string table = Block("!" + std::to_string(zips.size()) + "!");
    for (const std::string& r : zips) table += r + "#";
    image.Put(at, table);
    at += table.size();
  }
  image.Put(0, Block("!1.00!@!" + std::string(area) + "!!" + X(cityStart) + "!" + X(cityEnd) + "!" + X(zipStart) + "!" +
                     X(at) + "!"));
  return image.Bytes();
}

// A city record "name!block offset!block length".
inline std::string City(std::string_view name, long long block, std::string_view rest = "40") {
  return std::string(name) + "!" + X(block) + "!" + std::string(rest);
}

// Reads only inside the file are answered; it keeps the furthest end and the largest count
// asked for.
class CountingSource : public kavio::inx::ByteSource {
 public:
  explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)), memory_(bytes_) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override {
    furthestEnd = std::max<std::uint64_t>(furthestEnd, offset + count);
    largestRead = std::max(largestRead, count);
    return memory_.ReadAt(offset, out, count);
  }
  std::uint64_t furthestEnd = 0;
  std::size_t largestRead = 0;

 private:
  std::string bytes_;
  kavio::inx::MemorySource memory_;
};

// Files opened as maps, each through its own counting source.
struct Maps {
  std::vector<std::unique_ptr<CountingSource>> sources;
  std::vector<kavio::inx::ByteSource*> pointers;
  explicit Maps(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
      sources.push_back(std::make_unique<CountingSource>(f));
      pointers.push_back(sources.back().get());
    }
  }
  // Every read stayed inside its file and no read asked for more than the file holds.
  void ExpectReadsInside(const std::string& what) const {
    for (const auto& s : sources) {
      EXPECT_LE(s->furthestEnd, s->Size()) << what;
      EXPECT_LE(s->largestRead, s->Size()) << what;
    }
  }
};

}  // namespace index_files
