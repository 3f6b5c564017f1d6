// The log's layout: a 32-byte header (magic, format version, page size, checkpoint count,
// two salts, and a checksum of the first 24 bytes), then frames of a 24-byte header (page
// number, database size after a commit, the two salts, a checksum) and one page each. Every
// checksum runs on from the one before it over the header's first 24 bytes, then over each
// frame's first 8 header bytes and its page. The magic's lowest bit tells whether the
// checksum reads its 32-bit words big-endian (1) or little-endian (0).
#include "registry/wal_check.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

constexpr std::uint32_t MAGIC = 0x377f0682;
constexpr std::uint32_t VERSION = 3007000;
constexpr std::size_t HEADER_BYTES = 32;
constexpr std::size_t FRAME_HEADER_BYTES = 24;

std::uint32_t BigEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::uint32_t LittleEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
         static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
}

struct Checksum {
  bool bigEndian;
  std::uint32_t first = 0, second = 0;

  // Runs the checksum on over bytes, a multiple of eight of them.
  void Add(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i + 8 <= count; i += 8) {
      first += Word(bytes + i) + second;
      second += Word(bytes + i + 4) + first;
    }
  }
  bool Matches(const unsigned char* stored) const {
    return BigEndian(stored) == first && BigEndian(stored + 4) == second;
  }
  std::uint32_t Word(const unsigned char* bytes) const { return bigEndian ? BigEndian(bytes) : LittleEndian(bytes); }
};

bool IsPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

}  // namespace

bool IsWriteAheadLogDamaged(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[HEADER_BYTES];
  if (!file.read(reinterpret_cast<char*>(header), HEADER_BYTES)) return file.gcount() > 0;
  const std::uint32_t magic = BigEndian(header);
  const std::uint32_t pageSize = BigEndian(header + 8);
  if ((magic & ~1u) != MAGIC || BigEndian(header + 4) != VERSION || !IsPageSize(pageSize)) return true;
  Checksum checksum{(magic & 1) != 0};
  checksum.Add(header, 24);
  if (!checksum.Matches(header + 24)) return true;

  std::vector<unsigned char> frame(FRAME_HEADER_BYTES + pageSize);
  while (file.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    // A frame with other salts was written by an earlier run of the log: the current run ends before it.
    if (BigEndian(frame.data() + 8) != BigEndian(header + 16) || BigEndian(frame.data() + 12) != BigEndian(header + 20))
      return false;
    checksum.Add(frame.data(), 8);
    checksum.Add(frame.data() + FRAME_HEADER_BYTES, pageSize);
    if (!checksum.Matches(frame.data() + 16)) return true;
  }
  return false;
}
