#include "ui/render/png.h"

#include <string_view>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "base/utf8.h"
#include "core/player_file.h"

namespace orv::ui {

Result<RgbaImage> decode_png(std::span<const unsigned char> bytes) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!data) return err(std::string("the picture could not be decoded: ") + stbi_failure_reason());
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.assign(data, data + std::size_t(w) * h * 4);
  stbi_image_free(data);
  return img;
}

MaybeError write_png(const std::filesystem::path& target, const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < std::size_t(image.width) * image.height * 4)
    return "the picture has no pixels";
  int len = 0;
  unsigned char* png = stbi_write_png_to_mem(image.pixels.data(), image.width * 4, image.width, image.height, 4, &len);
  if (!png) return "the picture could not be encoded";
  MaybeFileError e = write_player_file(target, std::string_view(reinterpret_cast<const char*>(png), std::size_t(len)));
  STBIW_FREE(png);
  if (e) return path_text(target) + ": " + e->reason;
  return std::nullopt;
}

}  // namespace orv::ui
