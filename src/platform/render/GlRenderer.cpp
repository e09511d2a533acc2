// GlRenderer: shaders, buffers and the order of drawing - the sun's shadow map, sky, opaque
// batches, blob shadows, see-through batches, billboards, lines. All instances of a frame go into one buffer; each
// batch points its per-instance attributes at its own slice of it (no base-instance draws,
// which OpenGL ES 3.0 lacks). Meshes are front-facing clockwise on screen, because the
// engine's axes (x right, y up, z forward) are left-handed.
#include "platform/render/GlRenderer.h"

#include "platform/render/GlProgram.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <map>

namespace ts {

namespace {

// Draws a gathered RenderFrame with OpenGL. init() builds programs, shadow map and buffers into a
// State that is installed only if everything worked; without it render() does nothing. A frame's
// matrices are uploaded first, opaque before see-through, and a running index then pairs each
// batch with its slice, so upload and drawing must keep the same order. The passes build on the
// depth, culling and blending state left by earlier ones, so moving one means checking what it
// inherits. Meshes and the sun's shadow map outlive the frame; the shadow map is shaded with the
// matrix it was drawn with.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uShadowViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vShadow;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // Instances are rotations times per-axis scales, whose inverse transpose is the matrix
    // itself with each axis divided by its squared length: no inverse per vertex.
    mat3 m = mat3(aModel);
    vNormal = m * (aNormal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])));
    // Where the point lies in the sun's shadow map, nudged off its surface against acne.
    vShadow = uShadowViewProj * vec4(world.xyz + normalize(vNormal) * 0.06, 1.0);
    gl_Position = uViewProj * world;
}
)";

// Ambient light runs from 0.6 of its colour on faces looking down to 1.0 on those looking up. The
// glow is added before the fog, so distance hides it too. Fog keeps exp(-d * d) of the surface: at
// density 0.01 and 100 units, d is 1 and about 37% remains; at density 0 everything remains. Alpha
// is passed on unfogged.
const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
in vec4 vShadow;
uniform float uShadowOn;
uniform highp sampler2DShadow uShadowMap;
out vec4 oColor;
// Value noise over world space: the grain and the dust on every surface, no textures needed.
float hash2(vec2 p) {
    p = fract(p * vec2(0.3183099, 0.3678794) + vec2(0.71, 0.113));
    p *= 17.0;
    return fract(p.x * p.y * (p.x + p.y));
}
float noise2(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash2(i), hash2(i + vec2(1.0, 0.0)), f.x),
               mix(hash2(i + vec2(0.0, 1.0)), hash2(i + vec2(1.0, 1.0)), f.x), f.y);
}
// 1 in the sun, down to 0 in the shadow of what the sun's map saw; 1 outside the map, fading
// in towards its edges.
float sunlight() {
    if (uShadowOn < 0.5) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float inside = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    if (inside <= 0.0 || p.z >= 1.0) return 1.0;
    // Four lookups a texel apart on the diagonals, each blending its four nearest comparisons
    // by the linear filter: a tent over about three texels, so the edge fades softly instead of
    // stepping from texel to texel.
    float z = p.z - 0.0015;
    vec2 o = vec2(1.2) / vec2(textureSize(uShadowMap, 0));
    float lit = 0.25 * (texture(uShadowMap, vec3(p.xy + o, z)) + texture(uShadowMap, vec3(p.xy - o, z)) +
                        texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), z)) +
                        texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), z)));
    return mix(1.0, lit, inside);
}
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    if (diffuse > 0.0) diffuse *= sunlight();  // a face turned from the sun needs no lookup
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    // Surface, one noise a fragment: the scene's dust settled in patches on what faces up, a
    // fine grain in the plane of what stands up.
    vec3 albedo = uColor.rgb;
    float far = length(vWorld - uEye);
    if (far > 70.0) {
        // Too far for the grain to show through the haze.
    } else if (n.y > 0.55) {
        float patches = noise2(vWorld.xz * 0.23 + vec2(3.1, 7.7));
        float dust = smoothstep(0.55, 0.95, n.y) * smoothstep(0.4, 0.85, patches) * 0.24;
        albedo = mix(albedo * (0.94 + 0.12 * patches), uFogColor * 0.85, dust);
    } else {
        float grain = noise2((abs(n.x) > abs(n.z) ? vWorld.zy : vWorld.xy) * 2.3);
        albedo *= 0.9 + 0.2 * grain;
    }
    vec3 c = albedo * (ambient + uLightColor * diffuse) + uEmissive;
    float d = far * uFogDensity;
    c = mix(uFogColor, c, clamp(exp(-d * d), 0.0, 1.0));
    oColor = vec4(c, uColor.a);
}
)";

// The sun's shadow map: depth only, seen from the light.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPosition, 1.0)); }
)";

// The shadow framebuffer has no colour, so there is nothing to output; depth is written without
// the shader's help. The stage still exists because linkProgram() takes both.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
// screen, computed from the vertex number with no buffer behind it.
const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vNdc = p * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 0.0, 1.0);
}
)";

// Each pixel is carried back to the near and the far plane, and the difference is its direction in
// the world. That direction's y picks the blend from horizon to zenith or ground. Haze is full at
// the horizon and falls fast: at y = 0.5 the factor is 0.5 to the 8th, about 0.4%.
const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform float uHaze;
out vec4 oColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float t = dir.y;
    vec3 c = t >= 0.0 ? mix(uHorizon, uZenith, pow(t, 0.6)) : mix(uHorizon, uGround, pow(-t, 0.4));
    c = mix(c, uFogColor, pow(1.0 - abs(t), 8.0) * uHaze);
    oColor = vec4(c, 1.0);
}
)";

// The square lies flat in x and z, its corners at -1 and 1 stretched by the radius in aDisc.w. It
// floats 0.02 above the ground so that the two surfaces do not flicker through each other.
const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aDisc;
layout(location = 2) in float aStrength;
uniform mat4 uViewProj;
out vec2 vCorner;
out float vStrength;
out vec3 vWorld;
void main() {
    vec3 w = vec3(aDisc.x + aCorner.x * aDisc.w, aDisc.y + 0.02, aDisc.z + aCorner.y * aDisc.w);
    vCorner = aCorner;
    vStrength = aStrength;
    vWorld = w;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Full strength out to 0.35 of the radius, then fading to nothing at the rim, and thinned by the
// fog like the ground beneath. With a sun map half size of 50, a disc is gone within 40 units of
// the centre and back in full from 47.5 on; a half size of 0 turns this off.
const char* kShadowFs = R"(#version 330 core
in vec2 vCorner;
in float vStrength;
in vec3 vWorld;
uniform vec3 uEye;
uniform float uFogDensity;
uniform vec3 uSunCentre;
uniform float uSunHalf;
out vec4 oColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    float d = length(vWorld - uEye) * uFogDensity;
    float a = vStrength * (1.0 - smoothstep(0.35, 1.0, r)) * clamp(exp(-d * d), 0.0, 1.0);
    // Where the sun's map shades the ground, the disc gives way to it.
    if (uSunHalf > 0.0) {
        float far = max(abs(vWorld.x - uSunCentre.x), abs(vWorld.z - uSunCentre.z));
        a *= smoothstep(uSunHalf * 0.8, uSunHalf * 0.95, far);
    }
    oColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// The square is spanned by the camera's right and up axes, so it faces the viewer however the
// camera turns. The size is a full width: 2 reaches 1 unit to each side.
const char* kBillboardVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 w = aPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * aPosSize.w);
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// The corners of the square are cut away and the alpha falls with the squared distance: halfway
// out, 75% of it is left.
const char* kBillboardFs = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - r * r));
}
)";

// Line vertices arrive in world space, so there is no model matrix.
const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kLineFs = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// With a buffer bound, the attribute calls take a byte offset into it in the shape of a pointer.
void* offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

// glUniform writes to the program in use, and `program` serves only to look up the name: call
// glUseProgram with the same one first. A name the program lacks gives location -1, which OpenGL
// ignores without an error.
void uniform(GLuint program, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}
void uniform(GLuint program, const char* name, const Vec3& v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
// Alpha is dropped: this overload is for the vec3 colours in the shaders.
void uniform(GLuint program, const char* name, const Color& c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}
void uniform(GLuint program, const char* name, float f) { glUniform1f(glGetUniformLocation(program, name), f); }

// Field order is the shader's layout: the first four floats feed aDisc, the fifth aStrength, 20
// bytes an instance.
struct InstanceDisc {
    float x, y, z, radius, strength;
};
// Two vec4s, 32 bytes: position with size, then colour.
struct InstanceBillboard {
    float x, y, z, size, r, g, b, a;
};
// 28 bytes a vertex, with the colour starting at byte 12.
struct LineVertex {
    float x, y, z, r, g, b, a;
};

}  // namespace

// Owns the OpenGL objects of the renderer, so it must be destroyed while their context is current.
// Names start at 0, which the delete calls ignore, and so a State left half built by a failed
// init() can be destroyed like a full one.
struct GlRenderer::State {
    struct MeshBuffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    // Filled on first use of a mesh and kept until the State goes. Map elements do not move, so
    // references handed out by mesh() stay valid as others are added.
    std::map<MeshKey, MeshBuffers> meshes;
    GLuint meshProgram = 0, skyProgram = 0, shadowProgram = 0, billboardProgram = 0, lineProgram = 0, depthProgram = 0;
    GLuint shadowMap = 0, shadowFbo = 0;
    // The map is drawn every other frame and shaded from with the matrix it was drawn with:
    // a shadow one frame behind its caster does not show, half the map's cost does.
    glm::mat4 shadowDrawnWith{1};
    // False makes the next frame with a sun shadow draw the map whatever the counter says.
    bool shadowReady = false;
    std::uint64_t shadowFrame = 0;
    GLuint instanceVbo = 0, quadVbo = 0;
    GLuint skyVao = 0, shadowVao = 0, shadowVbo = 0, billboardVao = 0, billboardVbo = 0, lineVao = 0, lineVbo = 0;
    // These three lists are refilled each time they are needed and keep their capacity between
    // frames.
    std::vector<glm::mat4> instances;
    std::vector<InstanceBillboard> billboards;
    std::vector<LineVertex> lines;

    ~State() {
        for (auto& [k, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        GLuint buffers[] = {instanceVbo, quadVbo, shadowVbo, billboardVbo, lineVbo};
        glDeleteBuffers(5, buffers);
        GLuint arrays[] = {skyVao, shadowVao, billboardVao, lineVao};
        glDeleteVertexArrays(4, arrays);
        for (GLuint p : {meshProgram, skyProgram, shadowProgram, billboardProgram, lineProgram, depthProgram})
            glDeleteProgram(p);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowMap) glDeleteTextures(1, &shadowMap);
    }

    // What init() makes, in its order.
    bool linkPrograms(std::string& error);
    void makeShadowMap();
    void makeQuadBuffers();
    void makeLineBuffers();

    // The mesh program's per-batch uniforms, looked up once a frame.
    GLint colorLoc = -1, emissiveLoc = -1;

    // A batch's mesh with its per-instance matrices from `first` on in the instance buffer,
    // ready for whatever program is in use.
    const MeshBuffers& bindBatch(const DrawBatch& b, std::size_t first) {
        // Has to come first: building a new mesh binds its own buffer and leaves no vertex array
        // bound.
        const MeshBuffers& m = mesh(b.mesh);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // A mat4 attribute takes four locations, here 2 to 5, one column each. With `first` at 10
        // the slice starts at byte 640 and the columns at 640, 656, 672 and 688. Each call records
        // the buffer bound at that moment, so the instance buffer must be bound above.
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  offset(first * sizeof(glm::mat4) + i * sizeof(glm::vec4)));
        return m;
    }

    const MeshBuffers& mesh(const MeshKey& key) {
        auto it = meshes.find(key);
        if (it != meshes.end()) return it->second;
        MeshData data = generateMesh(key);
        MeshBuffers m;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offset(offsetof(MeshVertex, normal)));
        // The index buffer's binding is stored in the vertex array, so it is made while that is
        // bound and not undone before it is released.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        // Indices are 16 bits wide; the draw calls say GL_UNSIGNED_SHORT and have to change along
        // with this.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(2 + i);
            // Moves on once an instance instead of once a vertex. Where the matrices lie is set
            // later for each batch, in bindBatch().
            glVertexAttribDivisor(2 + i, 1);
        }
        glBindVertexArray(0);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        return meshes.emplace(key, m).first->second;
    }
};

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() = default;

// Needs a current context. On failure the local State is destroyed with whatever it had made, and
// s_ is left as it was.
bool GlRenderer::init(std::string& error) {
    es_ = !epoxy_is_desktop_gl();
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString returns null when it fails, which a string must not be built from.
    version_ = version ? version : "";
    auto s = std::make_unique<State>();
    if (!s->linkPrograms(error)) return false;
    s->makeShadowMap();
    s->makeQuadBuffers();
    s->makeLineBuffers();
    // OpenGL holds an error until it is asked for, so one check covers the setup calls above.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    s_ = std::move(s);
    return true;
}

// Each program is linked only if the one before succeeded, so `error` keeps the first failure and
// testing the last program speaks for all six.
bool GlRenderer::State::linkPrograms(std::string& error) {
    meshProgram = linkProgram(kMeshVs, kMeshFs, "", error);
    if (meshProgram) skyProgram = linkProgram(kSkyVs, kSkyFs, "", error);
    if (skyProgram) shadowProgram = linkProgram(kShadowVs, kShadowFs, "", error);
    if (shadowProgram) billboardProgram = linkProgram(kBillboardVs, kBillboardFs, "", error);
    if (billboardProgram) lineProgram = linkProgram(kLineVs, kLineFs, "", error);
    if (lineProgram) depthProgram = linkProgram(kDepthVs, kDepthFs, "", error);
    return depthProgram != 0;
}

// The sun's shadow map: a depth texture that compares as it is sampled (OpenGL ES 3.0 has
// both), filtered so that each lookup blends four comparisons.
void GlRenderer::State::makeShadowMap() {
    const GLsizei mapSize = SunShadow::kMapSize;
    glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    // Allocates 24-bit depth with no contents; drawShadowMap() clears it before drawing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, mapSize, mapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The shader's sampler2DShadow needs this mode: a lookup returns 1 where the tested depth is
    // less than or equal to the stored one, so lit, and 0 where something lies nearer to the sun.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint previousFbo = 0;
    // The caller may have a framebuffer of its own bound, so the current one is remembered and put
    // back instead of assuming 0.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so colour output and reading are turned off before the
    // completeness check.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    if (!complete) {
        // No shadow map on this driver: blob shadows do the work alone.
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowMap);
        // render() takes a zero shadowFbo to mean no sun map, and the destructor skips both names.
        shadowFbo = shadowMap = 0;
    }
}

// The instance buffer, the sky's empty vertex array, and the square that shadows and
// billboards share, each with its own per-instance data.
void GlRenderer::State::makeQuadBuffers() {
    glGenBuffers(1, &instanceVbo);
    // A core profile context refuses to draw with no vertex array bound, even where the shader
    // reads no attributes.
    glGenVertexArrays(1, &skyVao);

    // Two triangles, six corners from -1 to 1, which the shaders scale and also use as the
    // distance from the centre.
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenBuffers(1, &quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);

    // A square's vertex array with `size` bytes of instance data a vertex: a vec4 then `second`
    // floats.
    auto instancedQuad = [&](GLuint& vao, GLuint& vbo, GLsizei size, GLint second) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), offset(0));
        // Attribute 0 has already recorded the square's buffer, so switching the binding here
        // affects only the per-instance attributes that follow.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, size, offset(0));
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, second, GL_FLOAT, GL_FALSE, size, offset(4 * sizeof(float)));
        glVertexAttribDivisor(2, 1);
    };
    // One float after the vec4 is the disc's strength; the billboards' four are their colour.
    instancedQuad(shadowVao, shadowVbo, sizeof(InstanceDisc), 1);
    instancedQuad(billboardVao, billboardVbo, sizeof(InstanceBillboard), 4);
}

// Plain vertices with no instancing. The layout is fixed here once; drawLines() then only replaces
// the buffer's contents.
void GlRenderer::State::makeLineBuffers() {
    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineVbo);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), offset(3 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// What every pass of one frame reads: the frame, its view-projection, its fog and whether the
// sun's map shades it; the figures the passes add up.
struct GlRenderer::Pass {
    // Refers to render()'s argument and its local statistics, so a Pass must not outlive that
    // call.
    const RenderFrame& f;
    glm::mat4 vp;
    // 0 when the fog is off: the shaders' exp(-d * d) is then 1 and nothing is hazed, with no
    // separate switch.
    float fogDensity;
    bool sunShadow;
    RenderStats& st;
};

// Every instance of the frame in one upload.
void GlRenderer::uploadInstances(const RenderFrame& f) {
    State& s = *s_;
    s.instances.clear();
    // This order is what the running index relies on: with 30 opaque instances and 5 see-through
    // ones, the see-through batches start at 30.
    for (auto* list : {&f.opaque, &f.transparent})
        for (const DrawBatch& b : *list) s.instances.insert(s.instances.end(), b.instances.begin(), b.instances.end());
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
    // Null data asks for fresh storage of that size, so the driver need not wait until the GPU is
    // done with the last frame's matrices.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.instances.size() * sizeof(glm::mat4)), nullptr,
                 GL_STREAM_DRAW);
    if (!s.instances.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(s.instances.size() * sizeof(glm::mat4)),
                        s.instances.data());
}

// The sun's shadow map, from the opaque batches.
void GlRenderer::drawShadowMap(const Pass& p) {
    // Runs after uploadInstances(), whose matrices it reads, and before drawSky(), which sets the
    // window's viewport again.
    State& s = *s_;
    const RenderFrame& f = p.f;
    // Kept for shading, since the next frame may reuse this map although its own sun matrix has
    // moved on.
    s.shadowDrawnWith = f.sunShadow.viewProj;
    s.shadowReady = true;
    GLint previousFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glViewport(0, 0, SunShadow::kMapSize, SunShadow::kMapSize);
    // glClear leaves the depth alone while depth writes are masked, so the mask must be on before
    // it.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Without culling, faces turned either way cast, so open or flat shapes keep their shadow from
    // both sides.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the light, more on steep faces, so that a lit
    // surface does not shade itself.
    glPolygonOffset(1.5f, 2.f);
    glUseProgram(s.depthProgram);
    uniform(s.depthProgram, "uViewProj", f.sunShadow.viewProj);
    std::size_t first = 0;
    for (const DrawBatch& b : f.opaque) {
        if (!b.material.castShadow) {
            // A skipped batch still occupies its slice. Were 12 instances passed over without
            // counting them, the batches after it would be drawn with the wrong matrices.
            first += b.instances.size();
            continue;
        }
        const State::MeshBuffers& m = s.bindBatch(b, first);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++p.st.shadowMapDraws;
        first += b.instances.size();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
}

// The window cleared to the horizon's colour, then the sky's gradient behind everything.
void GlRenderer::drawSky(const Pass& p) {
    State& s = *s_;
    const RenderFrame& f = p.f;
    glViewport(0, 0, static_cast<GLsizei>(f.viewport.x), static_cast<GLsizei>(f.viewport.y));
    // The clear below obeys the depth mask, so writes must be on for it.
    glDepthMask(GL_TRUE);
    glClearColor(f.sky.horizon.r, f.sky.horizon.g, f.sky.horizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The sky leaves the cleared depth untouched, so whatever is drawn later counts as in front of
    // it.
    glDepthMask(GL_FALSE);
    glUseProgram(s.skyProgram);
    // Lets the shader go from a pixel back to a direction in the world.
    uniform(s.skyProgram, "uInvViewProj", glm::inverse(p.vp));
    uniform(s.skyProgram, "uZenith", f.sky.zenith);
    uniform(s.skyProgram, "uHorizon", f.sky.horizon);
    uniform(s.skyProgram, "uGround", f.sky.ground);
    uniform(s.skyProgram, "uFogColor", f.fogColor);
    uniform(s.skyProgram, "uHaze", f.fog ? 0.6f : 0.f);
    glBindVertexArray(s.skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++p.st.drawCalls;
}

// The mesh program's light, fog and shadow map for the frame: the opaque and the see-through
// batches share them.
void GlRenderer::useMeshProgram(const Pass& p) {
    State& s = *s_;
    const RenderFrame& f = p.f;
    glUseProgram(s.meshProgram);
    uniform(s.meshProgram, "uViewProj", p.vp);
    uniform(s.meshProgram, "uLightDir", f.light.direction);
    Color lc = f.light.color;
    // Intensity is folded into the colour, so components may exceed 1.
    uniform(s.meshProgram, "uLightColor", Vec3(lc.r, lc.g, lc.b) * f.light.intensity);
    uniform(s.meshProgram, "uAmbient", f.ambient);
    uniform(s.meshProgram, "uEye", f.view.eye);
    uniform(s.meshProgram, "uFogColor", f.fogColor);
    uniform(s.meshProgram, "uFogDensity", p.fogDensity);
    // The matrix the map was last drawn with, not this frame's: on frames that reuse the map the
    // two can differ, and shadows would slide off their casters.
    uniform(s.meshProgram, "uShadowViewProj", s.shadowDrawnWith);
    uniform(s.meshProgram, "uShadowOn", p.sunShadow ? 1.f : 0.f);
    // The sampler reads texture unit 0, where the map is bound just below. It stays bound there
    // for the see-through batches.
    glUniform1i(glGetUniformLocation(s.meshProgram, "uShadowMap"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.shadowMap);
    // Looked up here because drawBatches() sets both for each batch; it relies on this call having
    // been made in the frame.
    s.colorLoc = glGetUniformLocation(s.meshProgram, "uColor");
    s.emissiveLoc = glGetUniformLocation(s.meshProgram, "uEmissive");
}

// Batches with the mesh program; `first` walks the instance buffer from the opaque batches
// on into the see-through ones.
void GlRenderer::drawBatches(const std::vector<DrawBatch>& batches, std::size_t& first, RenderStats& st) {
    // Expects the mesh program in use. Culling, blending and depth state are the caller's choice,
    // which is how one function serves both kinds of batches.
    State& s = *s_;
    for (const DrawBatch& b : batches) {
        const State::MeshBuffers& m = s.bindBatch(b, first);
        glUniform4f(s.colorLoc, b.material.color.r, b.material.color.g, b.material.color.b, b.material.color.a);
        glUniform3f(s.emissiveLoc, b.material.emissive.r, b.material.emissive.g, b.material.emissive.b);
        auto n = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, n);
        ++st.drawCalls;
        ++st.batches;
        st.instances += n;
        // Three indices make a triangle: 36 indices and 10 instances count as 120.
        st.triangles += m.indexCount / 3 * n;
        // Passed by reference, so the see-through call carries on where the opaque one stopped.
        first += b.instances.size();
    }
}

// Shadows lie on what is already drawn.
void GlRenderer::drawBlobShadows(const Pass& p) {
    State& s = *s_;
    const RenderFrame& f = p.f;
    std::vector<InstanceDisc> discs;
    discs.reserve(f.shadows.size());
    for (const ShadowDisc& d : f.shadows) discs.push_back({d.centre.x, d.centre.y, d.centre.z, d.radius, d.strength});
    glBindBuffer(GL_ARRAY_BUFFER, s.shadowVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(discs.size() * sizeof(InstanceDisc)), discs.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the discs towards the eye in depth, so they win over the ground they lie on.
    glPolygonOffset(-1, -1);
    glUseProgram(s.shadowProgram);
    uniform(s.shadowProgram, "uViewProj", p.vp);
    uniform(s.shadowProgram, "uEye", f.view.eye);
    uniform(s.shadowProgram, "uFogDensity", p.fogDensity);
    uniform(s.shadowProgram, "uSunCentre", f.sunShadow.centre);
    // 0 tells the shader that no sun map is in use, and the discs keep their strength everywhere.
    uniform(s.shadowProgram, "uSunHalf", p.sunShadow ? f.sunShadow.halfSize : 0.f);
    glBindVertexArray(s.shadowVao);
    // All discs go in one draw, six corners of the shared square for each.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(discs.size()));
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++p.st.drawCalls;
    p.st.shadows = static_cast<int>(discs.size());
}

// Billboards: smoke blends over, fire and sparks add light.
void GlRenderer::drawBillboards(const Pass& p) {
    State& s = *s_;
    const RenderFrame& f = p.f;
    s.billboards.clear();
    // Two rounds over the list, blended ones first, put each kind in one unbroken range while
    // keeping the order within it.
    for (bool additive : {false, true})
        for (const Billboard& b : f.billboards)
            if (b.additive == additive)
                s.billboards.push_back(
                    {b.position.x, b.position.y, b.position.z, b.size, b.color.r, b.color.g, b.color.b, b.color.a});
    // The boundary between the ranges: with 7 blended out of 10, the draws cover 0 to 6 and 7 to
    // 9.
    std::size_t blended = 0;
    for (const Billboard& b : f.billboards) blended += b.additive ? 0 : 1;
    glBindBuffer(GL_ARRAY_BUFFER, s.billboardVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.billboards.size() * sizeof(InstanceBillboard)),
                 s.billboards.data(), GL_STREAM_DRAW);
    glUseProgram(s.billboardProgram);
    uniform(s.billboardProgram, "uViewProj", p.vp);
    const glm::mat4& v = f.view.view;
    // The rows of the view matrix's rotation are the camera's axes in world space; in glm a row is
    // read across the columns.
    uniform(s.billboardProgram, "uRight", Vec3(v[0][0], v[1][0], v[2][0]));
    uniform(s.billboardProgram, "uUp", Vec3(v[0][1], v[1][1], v[2][1]));
    glBindVertexArray(s.billboardVao);
    auto drawRange = [&](std::size_t from, std::size_t count) {
        if (!count) return;
        // Both pointers are moved to the start of the range in place of a base instance. They stay
        // in the vertex array, so each draw sets them anew. The billboard buffer is still bound
        // from the upload, as binding a vertex array does not change that.
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceBillboard),
                              offset(from * sizeof(InstanceBillboard)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceBillboard),
                              offset(from * sizeof(InstanceBillboard) + 4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(count));
        ++p.st.drawCalls;
    };
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawRange(0, blended);
    // Keeps what is behind in full and adds to it, so overlapping flames grow brighter whatever
    // their order.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawRange(blended, s.billboards.size() - blended);
    p.st.billboards = static_cast<int>(s.billboards.size());
}

// Debug lines, over everything.
void GlRenderer::drawLines(const Pass& p) {
    State& s = *s_;
    const RenderFrame& f = p.f;
    s.lines.clear();
    for (const DebugLine& l : f.lines) {
        s.lines.push_back({l.from.x, l.from.y, l.from.z, l.color.r, l.color.g, l.color.b, l.color.a});
        s.lines.push_back({l.to.x, l.to.y, l.to.z, l.color.r, l.color.g, l.color.b, l.color.a});
    }
    // Without the depth test no object can hide a line.
    glDisable(GL_DEPTH_TEST);
    // The billboards may have left additive blending on.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, s.lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.lines.size() * sizeof(LineVertex)), s.lines.data(),
                 GL_STREAM_DRAW);
    glUseProgram(s.lineProgram);
    uniform(s.lineProgram, "uViewProj", p.vp);
    glBindVertexArray(s.lineVao);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(s.lines.size()));
    ++p.st.drawCalls;
    // Counts lines, not vertices: the 12 edges of a box are 24 vertices.
    p.st.lines = static_cast<int>(f.lines.size());
}

// Draws one frame into the framebuffer that is bound on entry. The frame total carries on from the
// previous statistics; the other figures start anew.
void GlRenderer::render(const RenderFrame& f) {
    if (!s_) return;
    State& s = *s_;
    RenderStats st;
    st.frames = stats_.frames + 1;
    st.culled = f.culled;
    // An empty opaque list casts nothing, so the map is not worth drawing then.
    const bool sunShadow = f.sunShadow.enabled && s.shadowFbo && !f.opaque.empty();
    const Pass p{f, f.view.viewProjection(), f.fog ? f.fogDensity : 0.f, sunShadow, st};

    uploadInstances(f);
    // When the sun's shadow goes off, the old map is dropped, so that its return starts with a
    // fresh one.
    if (!sunShadow) s.shadowReady = false;
    // The first frame draws because no map is ready and leaves the counter at 0. The second raises
    // it to 1 and reuses the map; the third raises it to 2 and draws again.
    if (sunShadow && (!s.shadowReady || ++s.shadowFrame % 2 == 0)) drawShadowMap(p);
    drawSky(p);

    useMeshProgram(p);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    std::size_t first = 0;
    drawBatches(f.opaque, first, st);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // From here on depth is tested but not written: what lies behind opaque surfaces stays hidden,
    // while see-through things do not cut holes in each other.
    glDepthMask(GL_FALSE);
    if (!f.shadows.empty()) drawBlobShadows(p);

    if (!f.transparent.empty()) {
        // The blob shadows may have switched programs. Uniforms belong to their program, so the
        // values from useMeshProgram() still hold.
        glUseProgram(s.meshProgram);
        glEnable(GL_CULL_FACE);
        drawBatches(f.transparent, first, st);
        glDisable(GL_CULL_FACE);
    }
    if (!f.billboards.empty()) drawBillboards(p);
    if (!f.lines.empty()) drawLines(p);

    // Leaves common bindings and switches in a known state for whatever else draws in this
    // context.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Published at the end, so the counts of a frame in progress are not seen.
    stats_ = st;
}

std::string GlRenderer::rendererName() {
    // Asks the current context, so one has to be current; a null answer becomes an empty string.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

bool GlRenderer::softwareRasterizer() {
    const std::string renderer = rendererName();
    // Looks for the name anywhere in the driver's text, since drivers add versions and processor
    // details around it. Case matters.
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}

std::vector<std::uint8_t> GlRenderer::readPixels(int width, int height) const {
    // Also keeps negative sizes from turning into huge ones in the unsigned product below.
    if (width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer's contents are undefined after a swap, so read before swapping.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's first row is the bottom one.
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(rows.size());
    // At height 3, output row 0 is taken from row 2, row 1 from itself and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * stride),
                    stride, flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride));
    return flipped;
}

}  // namespace ts
