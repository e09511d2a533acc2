// ShaderPrelude: the version line's replacement.
#include "platform/render/ShaderPrelude.h"

namespace ts {

namespace {

constexpr std::string_view kDesktop = "#version 330 core\n";
// Highp in both stages: GLSL ES 3.00 guarantees it in fragment shaders, and fog and the sky's
// view rays lose visible precision at mediump. The precisions open the line after the
// version, in front of what the source had there, so no line moves.
constexpr std::string_view kEs = "#version 300 es\nprecision highp float; precision highp int; ";

}  // namespace

std::string withShaderPrelude(std::string_view source, GlslDialect dialect) {
    std::string out(dialect == GlslDialect::Es300 ? kEs : kDesktop);
    std::size_t start = source.find_first_not_of(" \t\r");
    if (start != std::string_view::npos && source.substr(start, 8) == "#version") {
        std::size_t eol = source.find('\n', start);
        source = eol == std::string_view::npos ? std::string_view{} : source.substr(eol + 1);
    }
    out += source;
    return out;
}

}  // namespace ts
