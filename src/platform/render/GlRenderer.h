// GlRenderer: the OpenGL 3.3 core and OpenGL ES 3.0 back end (through libepoxy), kept to
// what both have; the shaders are one source for both (ShaderPrelude.h). Forward shading with
// one directional light and ambient, the sun's shadow map around what the camera looks at
// (blob shadows beyond it), a procedural grain and dust on every surface, the sky gradient,
// fog, instanced mesh batches (one draw call per batch), effect billboards and debug lines.
// It needs a current context for its whole life, from init() to destruction.
#pragma once

#include "platform/render/Renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ts {

class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders and makes the buffers in the current context; false with the
    // reason in `error`.
    bool init(std::string& error);

    const char* name() const override { return es_ ? "OpenGL ES 3.0" : "OpenGL 3.3"; }
    bool drawsFrames() const override { return true; }
    void render(const RenderFrame& frame) override;
    RenderStats stats() const override { return stats_; }

    // What the driver calls the context ("4.5 (Core Profile) Mesa ...", "OpenGL ES 3.2 Mesa ...").
    const std::string& contextVersion() const { return version_; }
    // Whether the current context draws on the processor (llvmpipe, softpipe, SwiftShader),
    // where multisampling costs about as much again as the frame without it.
    static bool softwareRasterizer();
    // What the driver calls the current context's renderer ("llvmpipe (LLVM 15.0.6, 256 bits)").
    static std::string rendererName();

    // The pixels drawn so far this frame (the back buffer), RGBA, top row first.
    std::vector<std::uint8_t> readPixels(int width, int height) const;

private:
    struct State;
    struct Pass;
    // The passes of a frame, in the order render() runs them.
    void uploadInstances(const RenderFrame& f);
    void drawShadowMap(const Pass& p);
    void drawSky(const Pass& p);
    void useMeshProgram(const Pass& p);
    void drawBatches(const std::vector<DrawBatch>& batches, std::size_t& first, RenderStats& st);
    void drawBlobShadows(const Pass& p);
    void drawBillboards(const Pass& p);
    void drawLines(const Pass& p);

    std::unique_ptr<State> s_;
    RenderStats stats_;
    bool es_ = false;  // the context init() found is OpenGL ES
    std::string version_;
};

}  // namespace ts
