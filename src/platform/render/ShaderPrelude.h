// ShaderPrelude: one GLSL source for both contexts. Shaders are written for the desktop
// profile, opening with "#version 330 core"; on an OpenGL ES 3.0 context that line becomes
// "#version 300 es" with default precisions, so no shader needs a second copy.
#pragma once

#include <string>
#include <string_view>

namespace ts {

enum class GlslDialect { Desktop330, Es300 };

// The source with its leading #version line replaced by the dialect's prelude (a source
// without one gets the prelude in front). Everything after that line is kept byte for byte,
// and on the same line numbers, so a compiler's messages point at the source as written.
std::string withShaderPrelude(std::string_view source, GlslDialect dialect);

}  // namespace ts
