// Writes the program's icon: one .ico file with a 32x32 and a 16x16 image, 16 colours each.
// The picture is drawn here, so the repository holds no binary image.
//
//   mkicon --output KrUpgrade.ico
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The standard 16-colour palette, as blue, green, red, reserved.
constexpr uint8_t kPalette[16][4] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

enum Colour : uint8_t {
  kBlack = 0,
  kNavy = 4,
  kGrey = 8,
  kSilver = 7,
  kYellow = 11,
  kBlue = 12,
  kWhite = 15,
};

constexpr int kTransparent = -1;

// A square picture of palette indexes, kTransparent where the background shows through.
// Row 0 is the top row.
struct Picture {
  int size;
  std::vector<int> pixels;

  explicit Picture(int s) : size(s), pixels(size_t(s) * size_t(s), kTransparent) {}
  int& at(int x, int y) { return pixels[size_t(y) * size_t(size) + size_t(x)]; }
};

// A device under an upward arrow: a rounded blue plate, a yellow arrow, a silver base.
Picture Draw(int size) {
  Picture picture(size);
  const int last = size - 1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool corner = (x == 0 || x == last) && (y == 0 || y == last);
      if (corner) continue;
      const bool edge = x == 0 || y == 0 || x == last || y == last;
      picture.at(x, y) = edge ? kNavy : kBlue;
    }
  }
  // Base: the device, a silver bar with a dark outline near the bottom.
  const int baseTop = size * 3 / 4;
  const int baseBottom = last - (size / 8 > 1 ? size / 8 - 1 : 1);
  for (int y = baseTop; y <= baseBottom; ++y) {
    for (int x = size / 8; x <= last - size / 8; ++x) {
      const bool outline = y == baseTop || y == baseBottom || x == size / 8 || x == last - size / 8;
      picture.at(x, y) = outline ? kBlack : kSilver;
    }
  }
  // Arrow: a triangle head over a shaft, pointing up, centred.
  const int middle = size / 2;
  const int headTop = size / 8;
  const int headHeight = size / 4;
  for (int row = 0; row < headHeight; ++row) {
    for (int x = middle - row - 1; x <= middle + row; ++x) {
      if (x > 0 && x < last) picture.at(x, headTop + row) = kYellow;
    }
  }
  const int shaftHalf = size / 8;
  for (int y = headTop + headHeight; y < baseTop - 1; ++y) {
    for (int x = middle - shaftHalf; x < middle + shaftHalf; ++x) picture.at(x, y) = kYellow;
  }
  // A little light on the base.
  picture.at(last - size / 8 - 2, baseTop + 1) = kWhite;
  picture.at(size / 8 + 2, baseTop + 1) = kGrey;
  return picture;
}

void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t((value >> 8) & 0xFF));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

size_t RowBytes(int bitsPerRow) {
  return size_t((bitsPerRow + 31) / 32 * 4);
}

// One icon image: a bitmap header of double height, the palette, the colour rows and the
// transparency mask rows, both bottom-up.
std::vector<uint8_t> EncodeImage(Picture& picture) {
  const int size = picture.size;
  const size_t colourRow = RowBytes(size * 4);
  const size_t maskRow = RowBytes(size);
  std::vector<uint8_t> out;
  PutLe32(out, 40);
  PutLe32(out, uint32_t(size));
  PutLe32(out, uint32_t(size * 2));
  PutLe16(out, 1);  // planes
  PutLe16(out, 4);  // bits per pixel
  PutLe32(out, 0);  // no compression
  PutLe32(out, uint32_t((colourRow + maskRow) * size_t(size)));
  PutLe32(out, 0);
  PutLe32(out, 0);
  PutLe32(out, 16);
  PutLe32(out, 0);
  for (const auto& entry : kPalette) out.insert(out.end(), entry, entry + 4);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(colourRow, 0);
    for (int x = 0; x < size; ++x) {
      const int index = picture.at(x, y) == kTransparent ? kBlack : picture.at(x, y);
      row[size_t(x / 2)] |= uint8_t(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int x = 0; x < size; ++x) {
      if (picture.at(x, y) == kTransparent) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> EncodeIcon(const std::vector<int>& sizes) {
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) {
    Picture picture = Draw(size);
    images.push_back(EncodeImage(picture));
  }
  std::vector<uint8_t> out;
  PutLe16(out, 0);  // reserved
  PutLe16(out, 1);  // icon
  PutLe16(out, uint32_t(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(uint8_t(sizes[i]));
    out.push_back(uint8_t(sizes[i]));
    out.push_back(16);  // colours
    out.push_back(0);
    PutLe16(out, 1);  // planes
    PutLe16(out, 4);  // bits per pixel
    PutLe32(out, uint32_t(images[i].size()));
    PutLe32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) output = argv[++i];
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: mkicon --output FILE.ico\n");
    return 2;
  }
  const std::vector<uint8_t> icon = EncodeIcon({32, 16});
  FILE* file = std::fopen(output.c_str(), "wb");
  if (!file) {
    std::perror(output.c_str());
    return 1;
  }
  const bool written = std::fwrite(icon.data(), 1, icon.size(), file) == icon.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(output.c_str());
    return 1;
  }
  return 0;
}
