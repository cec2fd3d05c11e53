#include "ui/render/renderer.h"

#include <algorithm>
#include <cstddef>

namespace orv::ui {

namespace {

Renderer* g_current = nullptr;

const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 col;
uniform mat4 proj;
out vec2 f_uv;
out vec4 f_col;
void main() {
  f_uv = uv;
  f_col = col;
  gl_Position = proj * vec4(pos, 0.0, 1.0);
}
)";

// Vertex colours and texels are both premultiplied, so their product is too.
const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 f_uv;
in vec4 f_col;
uniform sampler2D tex;
layout(location = 0) out vec4 out_col;
void main() {
  out_col = f_col * texture(tex, f_uv);
}
)";

}  // namespace

Renderer* current_renderer() { return g_current; }
void set_current_renderer(Renderer* r) { g_current = r; }

void fade_fringes(ImDrawList& list, ImVec2 white_uv) {
  for (ImDrawVert& v : list.VtxBuffer)
    if ((v.col & IM_COL32_A_MASK) == 0 && v.uv.x == white_uv.x && v.uv.y == white_uv.y) v.col = 0;
}

Result<std::unique_ptr<Renderer>> Renderer::create(gl::ProcGetter get) {
  std::unique_ptr<Renderer> r(new Renderer());
  const char* missing = nullptr;
  if (!gl::load(r->gl_, get, &missing))
    return err(std::string("OpenGL 3.3 is not available (") + (missing ? missing : "?") + " missing)");
  auto& g = r->gl_;
  auto compile = [&](gl::GLenum kind, const char* src, std::string& log) -> gl::GLuint {
    gl::GLuint s = g.CreateShader(kind);
    g.ShaderSource(s, 1, &src, nullptr);
    g.CompileShader(s);
    gl::GLint ok = 0;
    g.GetShaderiv(s, gl::COMPILE_STATUS, &ok);
    if (!ok) {
      char buf[1024] = {};
      g.GetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
      log = buf;
      g.DeleteShader(s);
      return 0;
    }
    return s;
  };
  std::string log;
  gl::GLuint vs = compile(gl::VERTEX_SHADER, VERTEX_SHADER, log);
  if (!vs) return err("the vertex shader did not compile: " + log);
  gl::GLuint fs = compile(gl::FRAGMENT_SHADER, FRAGMENT_SHADER, log);
  if (!fs) return err("the fragment shader did not compile: " + log);
  r->program_ = g.CreateProgram();
  g.AttachShader(r->program_, vs);
  g.AttachShader(r->program_, fs);
  g.LinkProgram(r->program_);
  g.DeleteShader(vs);
  g.DeleteShader(fs);
  gl::GLint linked = 0;
  g.GetProgramiv(r->program_, gl::LINK_STATUS, &linked);
  if (!linked) {
    char buf[1024] = {};
    g.GetProgramInfoLog(r->program_, sizeof buf - 1, nullptr, buf);
    return err(std::string("the shader program did not link: ") + buf);
  }
  r->loc_tex_ = g.GetUniformLocation(r->program_, "tex");
  r->loc_proj_ = g.GetUniformLocation(r->program_, "proj");
  g.GenVertexArrays(1, &r->vao_);
  g.GenBuffers(1, &r->vbo_);
  g.GenBuffers(1, &r->ebo_);
  g.BindVertexArray(r->vao_);
  g.BindBuffer(gl::ARRAY_BUFFER, r->vbo_);
  g.BindBuffer(gl::ELEMENT_ARRAY_BUFFER, r->ebo_);
  g.EnableVertexAttribArray(0);
  g.EnableVertexAttribArray(1);
  g.EnableVertexAttribArray(2);
  g.VertexAttribPointer(0, 2, gl::FLOAT, 0, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
  g.VertexAttribPointer(1, 2, gl::FLOAT, 0, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
  g.VertexAttribPointer(2, 4, gl::UNSIGNED_BYTE, 1, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
  g.BindVertexArray(0);

  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "orvandel-gl3";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  return r;
}

Renderer::~Renderer() {
  if (!textures_.empty()) gl_.DeleteTextures(gl::GLsizei(textures_.size()), textures_.data());
}

ImTextureID Renderer::create_texture(int width, int height, const std::uint8_t* rgba, bool linear) {
  auto& g = gl_;
  gl::GLuint tex = 0;
  g.GenTextures(1, &tex);
  g.BindTexture(gl::TEXTURE_2D, tex);
  gl::GLint filter = linear ? gl::LINEAR : gl::NEAREST;
  g.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, filter);
  g.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, filter);
  g.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE);
  g.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE);
  g.PixelStorei(gl::UNPACK_ALIGNMENT, 1);
  g.PixelStorei(gl::UNPACK_ROW_LENGTH, 0);
  g.TexImage2D(gl::TEXTURE_2D, 0, gl::RGBA8, width, height, 0, gl::RGBA, gl::UNSIGNED_BYTE, rgba);
  textures_.push_back(tex);
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex));
}

void Renderer::upload_font_atlas() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // The atlas is white with coverage in alpha; premultiplied that is coverage everywhere.
  std::vector<std::uint8_t> premul(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
    std::uint8_t a = pixels[i * 4 + 3];
    premul[i * 4 + 0] = std::uint8_t(unsigned(pixels[i * 4 + 0]) * a / 255);
    premul[i * 4 + 1] = std::uint8_t(unsigned(pixels[i * 4 + 1]) * a / 255);
    premul[i * 4 + 2] = std::uint8_t(unsigned(pixels[i * 4 + 2]) * a / 255);
    premul[i * 4 + 3] = a;
  }
  // An atlas built again (for the characters of new texts) replaces the one before it.
  if (font_tex_ != 0) {
    gl_.DeleteTextures(1, &font_tex_);
    textures_.erase(std::remove(textures_.begin(), textures_.end(), font_tex_), textures_.end());
  }
  const ImTextureID id = create_texture(w, h, premul.data(), true);
  font_tex_ = gl::GLuint(reinterpret_cast<std::uintptr_t>(id));
  io.Fonts->SetTexID(id);
  io.Fonts->ClearTexData();
}

void Renderer::render(ImDrawData* data, int fb_width, int fb_height, float cr, float cg, float cb, float ca) {
  auto& g = gl_;
  g.Viewport(0, 0, fb_width, fb_height);
  g.Disable(gl::SCISSOR_TEST);
  g.ClearColor(cr, cg, cb, ca);
  g.Clear(gl::COLOR_BUFFER_BIT);
  if (!data || fb_width <= 0 || fb_height <= 0) return;

  g.Enable(gl::BLEND);
  g.BlendEquation(gl::FUNC_ADD);
  g.BlendFuncSeparate(gl::ONE, gl::ONE_MINUS_SRC_ALPHA, gl::ONE, gl::ONE_MINUS_SRC_ALPHA);
  g.Disable(gl::CULL_FACE);
  g.Disable(gl::DEPTH_TEST);
  g.Disable(gl::STENCIL_TEST);
  g.Enable(gl::SCISSOR_TEST);

  const float L = data->DisplayPos.x, R = data->DisplayPos.x + data->DisplaySize.x;
  const float T = data->DisplayPos.y, B = data->DisplayPos.y + data->DisplaySize.y;
  const float proj[16] = {2.f / (R - L),     0, 0, 0, 0, 2.f / (T - B), 0, 0, 0, 0, -1, 0, (R + L) / (L - R),
                          (T + B) / (B - T), 0, 1};
  g.UseProgram(program_);
  g.Uniform1i(loc_tex_, 0);
  g.UniformMatrix4fv(loc_proj_, 1, 0, proj);
  g.ActiveTexture(gl::TEXTURE0);
  g.BindVertexArray(vao_);
  g.BindBuffer(gl::ARRAY_BUFFER, vbo_);
  g.BindBuffer(gl::ELEMENT_ARRAY_BUFFER, ebo_);

  const ImVec2 clip_off = data->DisplayPos;
  const ImVec2 clip_scale = data->FramebufferScale;
  const ImVec2 white_uv = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    ImDrawList* list = data->CmdLists[n];
    fade_fringes(*list, white_uv);
    g.BufferData(gl::ARRAY_BUFFER, gl::GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data,
                 gl::STREAM_DRAW);
    g.BufferData(gl::ELEMENT_ARRAY_BUFFER, gl::GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                 list->IdxBuffer.Data, gl::STREAM_DRAW);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      ImVec2 cmin((cmd.ClipRect.x - clip_off.x) * clip_scale.x, (cmd.ClipRect.y - clip_off.y) * clip_scale.y);
      ImVec2 cmax((cmd.ClipRect.z - clip_off.x) * clip_scale.x, (cmd.ClipRect.w - clip_off.y) * clip_scale.y);
      if (cmax.x <= cmin.x || cmax.y <= cmin.y) continue;
      g.Scissor(int(cmin.x), int(fb_height - cmax.y), int(cmax.x - cmin.x), int(cmax.y - cmin.y));
      g.BindTexture(gl::TEXTURE_2D, gl::GLuint(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
      g.DrawElementsBaseVertex(
          gl::TRIANGLES, gl::GLsizei(cmd.ElemCount), sizeof(ImDrawIdx) == 2 ? gl::UNSIGNED_SHORT : gl::UNSIGNED_INT,
          reinterpret_cast<const void*>(std::uintptr_t(cmd.IdxOffset * sizeof(ImDrawIdx))), gl::GLint(cmd.VtxOffset));
    }
  }
  g.Disable(gl::SCISSOR_TEST);
  g.BindVertexArray(0);
}

std::vector<std::uint8_t> Renderer::read_pixels(int width, int height) {
  auto& g = gl_;
  std::vector<std::uint8_t> bottom_up(std::size_t(width) * height * 4);
  g.PixelStorei(gl::PACK_ALIGNMENT, 1);
  g.ReadBuffer(gl::BACK);
  g.ReadPixels(0, 0, width, height, gl::RGBA, gl::UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::uint8_t> top_down(bottom_up.size());
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(bottom_up.data() + std::size_t(height - 1 - y) * row, row, top_down.data() + std::size_t(y) * row);
  return top_down;
}

}  // namespace orv::ui
