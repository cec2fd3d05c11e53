#pragma once
// Draws ImGui's draw data with OpenGL 3.3. Every colour, vertex and texel is premultiplied,
// blending is (ONE, ONE_MINUS_SRC_ALPHA): alpha-0 colours add light.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "base/result.h"
#include "ui/render/gl.h"

namespace orv::ui {

class Renderer {
 public:
  // Loads GL through `get` (the context must be current) and builds the program.
  static Result<std::unique_ptr<Renderer>> create(gl::ProcGetter get);
  ~Renderer();

  // Uploads premultiplied RGBA pixels as a texture; linear or nearest filtering.
  ImTextureID create_texture(int width, int height, const std::uint8_t* rgba, bool linear = true);
  // Builds ImGui's font atlas (if needed), premultiplies it and uploads it.
  void upload_font_atlas();
  void render(ImDrawData* data, int fb_width, int fb_height, float clear_r, float clear_g, float clear_b,
              float clear_a);
  // The back buffer, top row first, 4 bytes per pixel.
  std::vector<std::uint8_t> read_pixels(int width, int height);

 private:
  Renderer() = default;
  gl::Api gl_{};
  gl::GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, font_tex_ = 0;
  gl::GLint loc_tex_ = -1, loc_proj_ = -1;
  std::vector<gl::GLuint> textures_;
};

// The toolkit fades the edge of an antialiased fill or line (its "fringe") by keeping the
// shape's colour and setting alpha 0; under premultiplied blending that adds the colour's
// light around every edge. Such vertices are made fully transparent here: every vertex at
// the toolkit's white texel `white_uv` whose alpha is 0. Meshes that add light on purpose
// are drawn at another white texel and keep their colours.
void fade_fringes(ImDrawList& list, ImVec2 white_uv);

// The renderer of the open window (set by the window loop, used by load_art_texture).
Renderer* current_renderer();
void set_current_renderer(Renderer* r);

}  // namespace orv::ui
