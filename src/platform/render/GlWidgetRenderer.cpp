// GlWidgetRenderer: one textured, vertex-coloured shader; each ImGui command list uploaded
// whole, each of its commands one indexed draw clipped by the scissor.
#include "platform/render/GlWidgetRenderer.h"

#include "platform/render/GlProgram.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstddef>
#include <cstdint>

namespace ts {

namespace {

// Positions arrive in widget space and uProjection takes them to the window; there is no depth, so
// later draws simply cover earlier ones.
const char* kWidgetVs = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// The vertex colour tints the texture: glyphs take their shape from the atlas's alpha, and plain
// shapes sample a white spot of it.
const char* kWidgetFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = vColor * texture(uTexture, vUv); }
)";

void* offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

}  // namespace

struct GlWidgetRenderer::State {
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, font = 0;
    GLint projection = -1, texture = -1;

    // What init() makes after linking the program, in its order.
    void makeBuffers();
    void uploadFont();
    void pointAttributesAt(unsigned int first);
    // The phases of render(), in its order.
    void setDrawState(int fbWidth, int fbHeight);
    void useProgram(const ImDrawData& data);
    void drawList(const ImDrawList& list, const ImDrawData& data, int fbHeight);
    void restoreState();

    ~State() {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        GLuint buffers[] = {vbo, ibo};
        glDeleteBuffers(2, buffers);
        glDeleteTextures(1, &font);
    }
};

GlWidgetRenderer::GlWidgetRenderer() = default;

GlWidgetRenderer::~GlWidgetRenderer() {
    // Runs before s_ deletes the texture, so the atlas does not keep the name of a dead one. The
    // ImGui context must therefore outlive this object; after a failed init() the atlas was never
    // given a texture, and nothing is touched.
    if (s_) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

bool GlWidgetRenderer::init(std::string& error) {
    auto s = std::make_unique<State>();
    s->program = linkProgram(kWidgetVs, kWidgetFs, "widget ", error);
    if (!s->program) return false;
    s->projection = glGetUniformLocation(s->program, "uProjection");
    s->texture = glGetUniformLocation(s->program, "uTexture");
    s->makeBuffers();
    s->uploadFont();
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(err) + " while setting up the widget layer";
        return false;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(s->font)));
    // Long lists are drawn in parts from a vertex offset (see render()), so 16-bit indices do.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendRendererName = "treadstorm-gl";
    s_ = std::move(s);
    return true;
}

void GlWidgetRenderer::State::makeBuffers() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    pointAttributesAt(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The font atlas, as RGBA (white with coverage in alpha), so one shader serves text and shapes.
void GlWidgetRenderer::State::uploadFont() {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &font);
    glBindTexture(GL_TEXTURE_2D, font);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The vertex attributes of the bound buffer, from its vertex `first` on.
void GlWidgetRenderer::State::pointAttributesAt(unsigned int first) {
    std::size_t at = first * sizeof(ImDrawVert);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), offset(at + offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), offset(at + offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), offset(at + offsetof(ImDrawVert, col)));
}

void GlWidgetRenderer::render(const ImDrawData& data) {
    if (!s_) return;
    const ImVec2 scale = data.FramebufferScale;
    const int fbWidth = static_cast<int>(data.DisplaySize.x * scale.x);
    const int fbHeight = static_cast<int>(data.DisplaySize.y * scale.y);
    if (fbWidth <= 0 || fbHeight <= 0 || data.CmdListsCount == 0) return;
    State& s = *s_;
    s.setDrawState(fbWidth, fbHeight);
    s.useProgram(data);
    for (int n = 0; n < data.CmdListsCount; ++n) s.drawList(*data.CmdLists[n], data, fbHeight);
    s.restoreState();
}

// Blending over the frame, no depth, culling or stencil; each command clipped by the scissor.
void GlWidgetRenderer::State::setDrawState(int fbWidth, int fbHeight) {
    glViewport(0, 0, fbWidth, fbHeight);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
}

// The program with widget space as its projection: DisplayPos at the top left, y down.
void GlWidgetRenderer::State::useProgram(const ImDrawData& data) {
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    const float matrix[16] = {2 / (r - l),       0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
                              (t + b) / (b - t), 0, 1};
    glUseProgram(program);
    glUniformMatrix4fv(projection, 1, GL_FALSE, matrix);
    glUniform1i(texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
}

// One command list, uploaded whole; each of its commands one indexed draw in its clip rectangle.
void GlWidgetRenderer::State::drawList(const ImDrawList& list, const ImDrawData& data, int fbHeight) {
    const ImVec2 scale = data.FramebufferScale;
    const float l = data.DisplayPos.x, t = data.DisplayPos.y;
    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    // ES 3.0 has no base-vertex draws: a command's vertex offset moves the attributes' start
    // in the buffer instead.
    unsigned int base = ~0u;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback) {
            if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
            continue;
        }
        // The clip rectangle in framebuffer pixels, OpenGL's y up.
        float x0 = (cmd.ClipRect.x - l) * scale.x, y0 = (cmd.ClipRect.y - t) * scale.y;
        float x1 = (cmd.ClipRect.z - l) * scale.x, y1 = (cmd.ClipRect.w - t) * scale.y;
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fbHeight) - y1),
                  static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
        if (cmd.VtxOffset != base) pointAttributesAt(base = cmd.VtxOffset);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                       offset(cmd.IdxOffset * sizeof(ImDrawIdx)));
    }
}

void GlWidgetRenderer::State::restoreState() {
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace ts
