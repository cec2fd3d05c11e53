#pragma once
// PNG pictures in and out (stb_image / stb_image_write).
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace orv::ui {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes a pixel, top row first
};

Result<RgbaImage> decode_png(std::span<const unsigned char> bytes);
// Encodes 8-bit RGBA and writes the file where the player points (core/player_file.h).
MaybeError write_png(const std::filesystem::path& target, const RgbaImage& image);

}  // namespace orv::ui
