// ImGuiPainter: draws PaintLists with Dear ImGui (its SDL2 back end, and GlWidgetRenderer on
// OpenGL 3.3 core and ES 3.0 alike) over the rendered scene, in DejaVu Sans baked at a few
// sizes (each text uses the nearest size at or above the one asked for, so it is only ever
// scaled down). ImGui is used for drawing
// only: the game's widgets take their clicks through the input package.
#pragma once

#include "platform/app/window/PaintList.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;

namespace ts {

class GlWidgetRenderer;

class ImGuiPainter final : public TextMetrics {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    ImGuiPainter();
    ~ImGuiPainter() override;
    ImGuiPainter(const ImGuiPainter&) = delete;
    ImGuiPainter& operator=(const ImGuiPainter&) = delete;

    // Needs the window's current OpenGL context (3.3 core or ES 3.0). A missing font file falls back to ImGui's
    // own font and says so in `warning`; false (with `error`) when the back ends fail.
    bool init(SDL_Window* window, void* glContext, const std::filesystem::path& font, std::string& warning,
              std::string& error);
    // Only the fonts, with no window: text is measured exactly as the window draws it (for
    // layout checks that need no display). Drawing does nothing.
    void initFonts(const std::filesystem::path& font, std::string& warning);
    void shutdown();

    // One frame: begin, draw any number of lists, end (which draws them into the frame).
    void beginFrame();
    void draw(const PaintList& list);
    void endFrame();
    // Draw calls the last endFrame issued.
    int lastDrawCalls() const { return lastDrawCalls_; }

    Vec2 measure(std::string_view text, float size) const override;

private:
    void loadFonts(const std::filesystem::path& font, std::string& warning);

    std::unique_ptr<GlWidgetRenderer> gl_;
    bool context_ = false;  // the ImGui context and its fonts
    bool ready_ = false;    // the back ends too
    bool inFrame_ = false;
    int lastDrawCalls_ = 0;
};

}  // namespace ts
