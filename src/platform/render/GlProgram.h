// GlProgram: a shader program compiled and linked in the current context from one GLSL
// source for both profiles (ShaderPrelude.h), for the OpenGL back ends' own shaders.
#pragma once

#include <string>

namespace ts {

// The linked program's name, or 0 with the reason in `error`, opened by `prefix` ("vertex
// shader: ...", "widget shader program: ..." for the prefix "widget "). Nothing is left behind
// when it fails.
unsigned int linkProgram(const char* vertexSource, const char* fragmentSource, const std::string& prefix,
                         std::string& error);

}  // namespace ts
