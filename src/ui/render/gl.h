#pragma once
// The few OpenGL 3.3 core entry points the renderer uses, loaded through the window
// shell's getter. Both targets are 64-bit, where the GL calling convention is the
// platform's only one, so plain function pointers fit everywhere.
#include <cstddef>
#include <cstdint>

namespace orv::ui::gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLfloat = float;
using GLchar = char;
using GLsizeiptr = std::ptrdiff_t;

inline constexpr GLenum TRIANGLES = 0x0004;
inline constexpr GLenum ONE = 1;
inline constexpr GLenum ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum FUNC_ADD = 0x8006;
inline constexpr GLenum BLEND = 0x0BE2;
inline constexpr GLenum CULL_FACE = 0x0B44;
inline constexpr GLenum DEPTH_TEST = 0x0B71;
inline constexpr GLenum STENCIL_TEST = 0x0B90;
inline constexpr GLenum SCISSOR_TEST = 0x0C11;
inline constexpr GLenum COLOR_BUFFER_BIT = 0x4000;
inline constexpr GLenum TEXTURE_2D = 0x0DE1;
inline constexpr GLenum TEXTURE0 = 0x84C0;
inline constexpr GLenum TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum TEXTURE_WRAP_T = 0x2803;
inline constexpr GLenum CLAMP_TO_EDGE = 0x812F;
inline constexpr GLenum LINEAR = 0x2601;
inline constexpr GLenum NEAREST = 0x2600;
inline constexpr GLenum RGBA = 0x1908;
inline constexpr GLenum RGBA8 = 0x8058;
inline constexpr GLenum UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum UNSIGNED_SHORT = 0x1403;
inline constexpr GLenum UNSIGNED_INT = 0x1405;
inline constexpr GLenum FLOAT = 0x1406;
inline constexpr GLenum UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr GLenum PACK_ALIGNMENT = 0x0D05;
inline constexpr GLenum UNPACK_ROW_LENGTH = 0x0CF2;
inline constexpr GLenum ARRAY_BUFFER = 0x8892;
inline constexpr GLenum ELEMENT_ARRAY_BUFFER = 0x8893;
inline constexpr GLenum STREAM_DRAW = 0x88E0;
inline constexpr GLenum VERTEX_SHADER = 0x8B31;
inline constexpr GLenum FRAGMENT_SHADER = 0x8B30;
inline constexpr GLenum COMPILE_STATUS = 0x8B81;
inline constexpr GLenum LINK_STATUS = 0x8B82;
inline constexpr GLenum BACK = 0x0405;

struct Api {
  void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
  void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*Clear)(GLbitfield);
  void (*Enable)(GLenum);
  void (*Disable)(GLenum);
  void (*BlendEquation)(GLenum);
  void (*BlendFuncSeparate)(GLenum, GLenum, GLenum, GLenum);
  void (*Scissor)(GLint, GLint, GLsizei, GLsizei);
  GLuint (*CreateShader)(GLenum);
  void (*ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
  void (*CompileShader)(GLuint);
  void (*GetShaderiv)(GLuint, GLenum, GLint*);
  void (*GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, GLchar*);
  GLuint (*CreateProgram)();
  void (*AttachShader)(GLuint, GLuint);
  void (*LinkProgram)(GLuint);
  void (*GetProgramiv)(GLuint, GLenum, GLint*);
  void (*GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, GLchar*);
  void (*DeleteShader)(GLuint);
  void (*UseProgram)(GLuint);
  GLint (*GetUniformLocation)(GLuint, const GLchar*);
  void (*Uniform1i)(GLint, GLint);
  void (*UniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*);
  void (*GenVertexArrays)(GLsizei, GLuint*);
  void (*BindVertexArray)(GLuint);
  void (*GenBuffers)(GLsizei, GLuint*);
  void (*BindBuffer)(GLenum, GLuint);
  void (*BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
  void (*EnableVertexAttribArray)(GLuint);
  void (*VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
  void (*GenTextures)(GLsizei, GLuint*);
  void (*DeleteTextures)(GLsizei, const GLuint*);
  void (*BindTexture)(GLenum, GLuint);
  void (*ActiveTexture)(GLenum);
  void (*TexParameteri)(GLenum, GLenum, GLint);
  void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void (*PixelStorei)(GLenum, GLint);
  void (*DrawElementsBaseVertex)(GLenum, GLsizei, GLenum, const void*, GLint);
  void (*ReadBuffer)(GLenum);
  void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  void (*Finish)();
};

using ProcGetter = void* (*)(const char* name);

// Fills `api` through `get`; false (with the missing name in `missing`) when a call is absent.
bool load(Api& api, ProcGetter get, const char** missing);

}  // namespace orv::ui::gl
