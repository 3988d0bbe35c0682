/*
 * Uploads a UIDrawList to OpenGL and draws its commands in list order, so later widgets cover
 * earlier ones. Draw calls Init, which builds the program, buffers and sprite texture once, then
 * streams the vertices and indices and asks TextureFor for each command's texture. Font textures
 * are cached per atlas and replaced when the atlas version changes. External textures belong to
 * their creator and are never deleted here.
 */
#include "engine/ui/UIRenderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/SpriteAtlas.h"

namespace engine {
namespace {

// Maps pixels to clip space without flipping y, since both have their origin at the bottom: on a
// 1920-wide screen x = 960 becomes 0 and x = 1920 becomes 1.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Single-channel atlases store coverage in red, which scales the vertex alpha and leaves its
// colour alone. RGBA textures are multiplied by the whole vertex colour.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUv);
  fragColor = uAlphaOnly == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Returns 0 on failure, which is never a valid shader name, so Init can test the result directly.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("UI: shader does not compile: ") + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint AlphaTexture(int w, int h, const uint8_t* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed single bytes. The default alignment of 4 would make GL expect padding
  // and skew any image whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  // There are no mipmaps, and the default minifying filter needs them; without this line the
  // texture would be incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

}  // namespace

UIRenderer::~UIRenderer() {
  // At shutdown the window's context may be gone already (its objects went with it).
  if (!ready_ || !SDL_GL_GetCurrentContext()) return;
  glDeleteProgram(program_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ebo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteTextures(1, &spriteTexture_);
  for (auto& [k, f] : fontTextures_) glDeleteTextures(1, &f.texture);
}

bool UIRenderer::Init() {
  // A failed setup is remembered too, so a broken shader is logged once and not on every frame.
  if (ready_ || failed_) return ready_;
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  if (!vs || !fs) {
    failed_ = true;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // The linked program no longer needs the shader objects; while attached they are only marked for
  // deletion and go with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    Log::Error("UI: shader program does not link");
    failed_ = true;
    return false;
  }
  uScreen_ = glGetUniformLocation(program_, "uScreen");
  uTex_ = glGetUniformLocation(program_, "uTex");
  uAlphaOnly_ = glGetUniformLocation(program_, "uAlphaOnly");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array records this element buffer binding, so it must be made while vao_ is bound.
  // Each attribute pointer below likewise captures the vbo_ bound at that moment.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glEnableVertexAttribArray(0);
  // Position, uv and colour are read as 2, 2 and 4 floats straight from UIVertex, so a change to
  // that struct has to be matched here.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, color)));
  glBindVertexArray(0);
  const SpriteAtlas& atlas = SpriteAtlas::Get();
  spriteTexture_ = AlphaTexture(atlas.width(), atlas.height(), atlas.pixels().data());
  ready_ = true;
  return true;
}

uint32_t UIRenderer::TextureFor(const UITexture& t) {
  switch (t.kind) {
    case UITexture::Kind::Sprites: return spriteTexture_;
    case UITexture::Kind::External: return t.native;
    case UITexture::Kind::Font: {
      // A first lookup creates an entry with texture 0, which forces the upload below.
      FontTexture& f = fontTextures_[t.font];
      if (!f.texture || f.version != t.font->version()) {
        // The texture is replaced whole, so an atlas that changed its width or height needs no
        // special handling.
        if (f.texture) glDeleteTextures(1, &f.texture);
        f.texture = AlphaTexture(t.font->width(), t.font->height(), t.font->pixels().data());
        f.version = t.font->version();
      }
      return f.texture;
    }
  }
  return 0;
}

void UIRenderer::Draw(const UIDrawList& list, int w, int h) {
  if (list.indices.empty() || w <= 0 || h <= 0 || !Init()) return;
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha gets its own source factor so that the target gathers true coverage: alpha 0.5 over an
  // empty target stores 0.5, where GL_SRC_ALPHA would store 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(uScreen_, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(uTex_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Fresh storage each draw lets the driver keep the previous data for commands still in flight.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UIVertex)), list.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
  for (const UIDrawCommand& cmd : list.commands) {
    if (cmd.indexCount == 0) continue;
    const uint32_t tex = TextureFor(cmd.texture);
    if (!tex) continue;  // an external texture not rendered yet
    glBindTexture(GL_TEXTURE_2D, tex);
    glUniform1i(uAlphaOnly_, cmd.texture.kind == UITexture::Kind::External ? 0 : 1);
    // With an element buffer bound, the last argument is a byte offset: firstIndex 6 becomes 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
  }
  // Program, vertex array and blending are reset here. Depth test, culling and scissor stay off
  // and the viewport stays at w x h, so later passes must set what they need.
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
}

}  // namespace engine
