// ImGuiPainter: the ImGui context, fonts and the translation of paint commands into the
// background draw list, drawn by GlWidgetRenderer.
#include "platform/app/window/ImGuiPainter.h"

#include "platform/render/GlWidgetRenderer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Turns the commands of a PaintList into ImGui draw list calls and measures text with the same
// fonts. init sets up the context, the fonts and both back ends, while initFonts stops at the
// fonts; context_, ready_ and inFrame_ record how far things have got, and the other methods check
// them before touching ImGui. A frame runs beginFrame, draw as often as needed, then endFrame,
// which passes the finished geometry to gl_.
constexpr float kFontSizes[] = {14, 22, 34, 52, 80};

// The finite test comes before the clamp because clamp lets NaN through, and rounding NaN has no
// defined result. Infinity also becomes 0, not 255. A channel of 0.5 gives 127.5, which rounds to
// 128.
ImU32 colour(const Color& c) {
    auto u = [](float f) {
        return static_cast<int>(std::lround(std::clamp(std::isfinite(f) ? f : 0.f, 0.f, 1.f) * 255));
    };
    return IM_COL32(u(c.r), u(c.g), u(c.b), u(c.a));
}

ImVec2 v(Vec2 p) { return {p.x, p.y}; }

// The baked font to draw text of that size with.
ImFont* fontFor(float size) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFont* best = nullptr;
    for (ImFont* f : atlas->Fonts) {
        // Keeps the smallest baked size that is large enough: 20 and 22 both pick 22, while 23
        // picks 34.
        if (f->FontSize >= size && (!best || f->FontSize < best->FontSize)) best = f;
    }
    // Above 80 no size is large enough, so the largest is taken and scaled up. The result is null
    // only when the atlas holds no fonts.
    if (!best)
        for (ImFont* f : atlas->Fonts)
            if (!best || f->FontSize > best->FontSize) best = f;
    return best;
}

}  // namespace

// Defined here, like the destructor, because unique_ptr needs the full GlWidgetRenderer type,
// which the header only declares.
ImGuiPainter::ImGuiPainter() = default;

ImGuiPainter::~ImGuiPainter() { shutdown(); }

void ImGuiPainter::loadFonts(const std::filesystem::path& font, std::string& warning) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    context_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game owns the cursor (locked while driving); ImGui must not show or shape it.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

    std::error_code ec;
    // The error_code overload makes a bad path count as a missing font instead of throwing.
    bool haveFont = std::filesystem::is_regular_file(font, ec);
    if (haveFont) {
        for (float size : kFontSizes)
            if (!io.Fonts->AddFontFromFileTTF(font.c_str(), size)) haveFont = false;
    }
    if (!haveFont) {
        // Drops sizes that loaded before another failed, so that the atlas never mixes two
        // typefaces.
        io.Fonts->Clear();
        warning = "font " + font.string() + " is missing or unreadable; using the built-in font";
        ImFontConfig cfg;
        for (float size : kFontSizes) {
            cfg.SizePixels = size;
            io.Fonts->AddFontDefault(&cfg);
        }
    }
}

void ImGuiPainter::initFonts(const std::filesystem::path& font, std::string& warning) {
    if (context_) return;
    loadFonts(font, warning);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // With no back end to build the atlas, asking for its pixels does so; the pixels themselves go
    // unused.
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);  // bakes the glyphs' metrics
}

// Call it while no context exists, as after construction or shutdown. Each failure undoes the
// finished steps in reverse order and leaves measure on its estimate.
bool ImGuiPainter::init(SDL_Window* window, void* glContext, const std::filesystem::path& font, std::string& warning,
                        std::string& error) {
    loadFonts(font, warning);
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
        error = "the widget layer cannot start on this window";
        ImGui::DestroyContext();
        context_ = false;
        return false;
    }
    gl_ = std::make_unique<GlWidgetRenderer>();
    std::string why;
    if (!gl_->init(why)) {
        error = "the widget layer cannot start on this OpenGL context: " + why;
        gl_.reset();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        context_ = false;
        return false;
    }
    ready_ = true;
    return true;
}

void ImGuiPainter::shutdown() {
    if (ready_) {
        // Closes a frame left open without drawing it, before the back ends go.
        if (inFrame_) ImGui::EndFrame();
        gl_.reset();
        ImGui_ImplSDL2_Shutdown();
    }
    if (context_) ImGui::DestroyContext();
    ready_ = false;
    context_ = false;
    inFrame_ = false;
}

void ImGuiPainter::beginFrame() {
    if (!ready_ || inFrame_) return;
    // The back end goes first: it supplies the display size and time step that ImGui::NewFrame
    // reads.
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    inFrame_ = true;
}

void ImGuiPainter::draw(const PaintList& list) {
    if (!inFrame_) return;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const PaintCommand& p : list.commands) {
        switch (p.kind) {
            case PaintCommand::Kind::Rect: dl->AddRectFilled(v(p.a), v(p.b), colour(p.color), p.rounding); break;
            case PaintCommand::Kind::RectOutline:
                dl->AddRect(v(p.a), v(p.b), colour(p.color), p.rounding, 0, p.thickness);
                break;
            case PaintCommand::Kind::Gradient:
                dl->AddRectFilledMultiColor(v(p.a), v(p.b), colour(p.colors[0]), colour(p.colors[1]),
                                            colour(p.colors[2]), colour(p.colors[3]));
                break;
            case PaintCommand::Kind::Circle: dl->AddCircleFilled(v(p.a), p.b.x, colour(p.color)); break;
            case PaintCommand::Kind::Ring: dl->AddCircle(v(p.a), p.b.x, colour(p.color), 0, p.thickness); break;
            case PaintCommand::Kind::Arc:
                // PathArcTo only collects points; PathStroke draws them and empties the path for
                // the next arc. Flag 0 leaves the ends unjoined.
                dl->PathArcTo(v(p.a), p.b.x, p.c.x, p.c.y);
                dl->PathStroke(colour(p.color), 0, p.thickness);
                break;
            case PaintCommand::Kind::Triangle: dl->AddTriangleFilled(v(p.a), v(p.b), v(p.c), colour(p.color)); break;
            case PaintCommand::Kind::Line: dl->AddLine(v(p.a), v(p.b), colour(p.color), p.thickness); break;
            case PaintCommand::Kind::Text:
                dl->AddText(fontFor(p.fontSize), p.fontSize, v(p.a), colour(p.color), p.text.data(),
                            p.text.data() + p.text.size());
                break;
        }
    }
}

void ImGuiPainter::endFrame() {
    if (!inFrame_) return;
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    int calls = 0;
    for (int i = 0; i < data->CmdListsCount; ++i) calls += data->CmdLists[i]->CmdBuffer.Size;
    lastDrawCalls_ = calls;
    gl_->render(*data);
    inFrame_ = false;
}

Vec2 ImGuiPainter::measure(std::string_view text, float size) const {
    // Without fonts each byte counts as half the size wide: 10 bytes at size 20 measure 100 by 20.
    if (!context_) return {static_cast<float>(text.size()) * size * 0.5f, size};
    ImFont* f = fontFor(size);
    // The huge maximum width and the wrap width of 0 keep ImGui from cutting or wrapping the text.
    ImVec2 s = f->CalcTextSizeA(size, 1e9f, 0, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

}  // namespace ts
