// GlProgram: compiling each stage with the context's prelude, linking, and the logs of both.
#include "platform/render/GlProgram.h"

#include "platform/render/ShaderPrelude.h"

#include <epoxy/gl.h>

#include <optional>

namespace ts {

namespace {

// The driver's log when the shader's or program's `status` (compiled, linked) is not set;
// nothing when it is.
std::optional<std::string> failure(GLuint id, GLenum status, PFNGLGETSHADERIVPROC getStatus,
                                   PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint ok = 0;
    getStatus(id, status, &ok);
    if (ok) return std::nullopt;
    char log[1024] = {};
    getLog(id, sizeof log, nullptr, log);
    return std::string(log);
}

// Every shader goes through here, so each gets the current context's version and precisions.
GLuint compile(GLenum type, const char* text, const std::string& prefix, std::string& error) {
    const std::string source =
        withShaderPrelude(text, epoxy_is_desktop_gl() ? GlslDialect::Desktop330 : GlslDialect::Es300);
    const char* src = source.c_str();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    if (auto log = failure(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog)) {
        error = prefix + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + *log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned int linkProgram(const char* vertexSource, const char* fragmentSource, const std::string& prefix,
                         std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vertexSource, prefix, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fragmentSource, prefix, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    if (auto log = failure(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog)) {
        error = prefix + "shader program: " + *log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace ts
