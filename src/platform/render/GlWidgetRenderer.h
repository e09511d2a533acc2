// GlWidgetRenderer: draws Dear ImGui's draw data (the widget layer) over the frame, on the
// same OpenGL 3.3 core or ES 3.0 context as GlRenderer and with the same shader prelude.
// Debian's ImGui OpenGL3 back end is built for desktop OpenGL only: on an ES context it
// issues calls ES lacks (polygon mode, primitive restart) and leaves their errors pending for
// the next check to trip on, so the widget layer draws through this instead. It needs a
// current context for its whole life, from init() to destruction.
#pragma once

#include <memory>
#include <string>

struct ImDrawData;

namespace ts {

class GlWidgetRenderer {
public:
    GlWidgetRenderer();
    ~GlWidgetRenderer();
    GlWidgetRenderer(const GlWidgetRenderer&) = delete;
    GlWidgetRenderer& operator=(const GlWidgetRenderer&) = delete;

    // The shader, the buffers and the font atlas of the current ImGui context, uploaded to the
    // current OpenGL context; false with the reason in `error`.
    bool init(std::string& error);
    // One frame's widgets, in the drawable's pixels.
    void render(const ImDrawData& data);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace ts
