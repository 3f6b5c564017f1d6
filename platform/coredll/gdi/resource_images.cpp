#include "gdi/resource_images.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t CHUNK_FRAME = 12;  // length, type and checksum around a chunk's data

std::uint32_t ReadBigEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Where the image file starting at start ends: after the end chunk of a PNG file, else (another
// format, or a PNG file cut short) at the end of the bytes.
std::size_t ImageEnd(const unsigned char* bytes, std::size_t size, std::size_t start) {
  if (size - start < sizeof PNG_SIGNATURE || std::memcmp(bytes + start, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0)
    return size;
  std::size_t chunk = start + sizeof PNG_SIGNATURE;
  while (size - chunk >= CHUNK_FRAME) {
    const std::size_t length = ReadBigEndian(bytes + chunk);
    if (length > size - chunk - CHUNK_FRAME) return size;
    const std::size_t next = chunk + CHUNK_FRAME + length;
    if (std::memcmp(bytes + chunk + 4, "IEND", 4) == 0) return next;
    chunk = next;
  }
  return size;
}

}  // namespace

std::vector<QImage> DecodeResourceImages(const void* bytes, std::size_t size) {
  std::vector<QImage> images;
  const auto* data = static_cast<const unsigned char*>(bytes);
  for (std::size_t start = 0; data && start < size;) {
    const std::size_t end = ImageEnd(data, size, start);
    if (end - start > INT_MAX) break;
    QImage image = QImage::fromData(data + start, static_cast<int>(end - start));
    if (image.isNull()) break;
    images.push_back(std::move(image));
    start = end;
  }
  return images;
}
