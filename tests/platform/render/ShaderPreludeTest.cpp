// The shader prelude: one GLSL source compiles on the desktop and the ES context, with the
// version line swapped and every later line where it was.
#include "platform/render/ShaderPrelude.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace ts {
namespace {

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

const char* kShader = "#version 330 core\nin vec3 vNormal;\nout vec4 oColor;\nvoid main() { oColor = vec4(1.0); }\n";

TEST(ShaderPrelude, EsGetsItsVersionAndPrecisionsWithEveryLineInPlace) {
    std::vector<std::string> es = lines(withShaderPrelude(kShader, GlslDialect::Es300));
    std::vector<std::string> src = lines(kShader);
    ASSERT_EQ(es.size(), src.size());
    EXPECT_EQ(es[0], "#version 300 es");
    EXPECT_EQ(es[1], "precision highp float; precision highp int; in vec3 vNormal;");
    for (std::size_t i = 2; i < src.size(); ++i) EXPECT_EQ(es[i], src[i]) << "line " << i + 1;
}

TEST(ShaderPrelude, TheDesktopSourceIsUnchanged) {
    EXPECT_EQ(withShaderPrelude(kShader, GlslDialect::Desktop330), kShader);
}

TEST(ShaderPrelude, VersionLinesOfOtherShapesAreReplaced) {
    struct Case {
        const char* source;
        const char* desktop;
        const char* es;
    };
    const Case cases[] = {
        // Leading spaces before the directive, a Windows line end, an older version.
        {"  #version 330 core\nvoid main() {}\n", "#version 330 core\nvoid main() {}\n",
         "#version 300 es\nprecision highp float; precision highp int; void main() {}\n"},
        {"#version 330 core\r\nvoid main() {}\n", "#version 330 core\nvoid main() {}\n",
         "#version 300 es\nprecision highp float; precision highp int; void main() {}\n"},
        {"#version 150\nvoid main() {}", "#version 330 core\nvoid main() {}",
         "#version 300 es\nprecision highp float; precision highp int; void main() {}"},
        // A version line and nothing else.
        {"#version 330 core", "#version 330 core\n", "#version 300 es\nprecision highp float; precision highp int; "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withShaderPrelude(c.source, GlslDialect::Desktop330), c.desktop) << c.source;
        EXPECT_EQ(withShaderPrelude(c.source, GlslDialect::Es300), c.es) << c.source;
    }
}

TEST(ShaderPrelude, ASourceWithoutAVersionLineGetsThePreludeInFront) {
    EXPECT_EQ(withShaderPrelude("void main() {}\n", GlslDialect::Desktop330), "#version 330 core\nvoid main() {}\n");
    EXPECT_EQ(withShaderPrelude("void main() {}\n", GlslDialect::Es300),
              "#version 300 es\nprecision highp float; precision highp int; void main() {}\n");
    // A #version further down is not the leading one: it stays for the compiler to refuse.
    EXPECT_EQ(withShaderPrelude("// x\n#version 330 core\n", GlslDialect::Desktop330),
              "#version 330 core\n// x\n#version 330 core\n");
}

}  // namespace
}  // namespace ts
