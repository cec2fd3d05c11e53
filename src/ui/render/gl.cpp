#include "ui/render/gl.h"

#include <type_traits>

namespace orv::ui::gl {

bool load(Api& api, ProcGetter get, const char** missing) {
  bool ok = true;
  auto one = [&](auto& slot, const char* name) {
    void* p = get(name);
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    if (!p && ok) {
      ok = false;
      if (missing) *missing = name;
    }
  };
#define ORV_GL(name) one(api.name, "gl" #name)
  ORV_GL(Viewport);
  ORV_GL(ClearColor);
  ORV_GL(Clear);
  ORV_GL(Enable);
  ORV_GL(Disable);
  ORV_GL(BlendEquation);
  ORV_GL(BlendFuncSeparate);
  ORV_GL(Scissor);
  ORV_GL(CreateShader);
  ORV_GL(ShaderSource);
  ORV_GL(CompileShader);
  ORV_GL(GetShaderiv);
  ORV_GL(GetShaderInfoLog);
  ORV_GL(CreateProgram);
  ORV_GL(AttachShader);
  ORV_GL(LinkProgram);
  ORV_GL(GetProgramiv);
  ORV_GL(GetProgramInfoLog);
  ORV_GL(DeleteShader);
  ORV_GL(UseProgram);
  ORV_GL(GetUniformLocation);
  ORV_GL(Uniform1i);
  ORV_GL(UniformMatrix4fv);
  ORV_GL(GenVertexArrays);
  ORV_GL(BindVertexArray);
  ORV_GL(GenBuffers);
  ORV_GL(BindBuffer);
  ORV_GL(BufferData);
  ORV_GL(EnableVertexAttribArray);
  ORV_GL(VertexAttribPointer);
  ORV_GL(GenTextures);
  ORV_GL(DeleteTextures);
  ORV_GL(BindTexture);
  ORV_GL(ActiveTexture);
  ORV_GL(TexParameteri);
  ORV_GL(TexImage2D);
  ORV_GL(PixelStorei);
  ORV_GL(DrawElementsBaseVertex);
  ORV_GL(ReadBuffer);
  ORV_GL(ReadPixels);
  ORV_GL(Finish);
#undef ORV_GL
  return ok;
}

}  // namespace orv::ui::gl
