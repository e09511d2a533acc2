// Fuzz target: bytes as a scene file. Each input is written as scenes/Fuzz.json in a private
// copy of the fuzz assets (which hold templates to place and refer to), loaded into a fresh
// World and, when it loads, run for two frames. A SceneLoadError is the expected answer to a
// bad file; a crash, a hang, a leak or any other exception is a finding.
#include "platform/serial/SceneFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path assetsRoot;

void removeRoot() {
    std::error_code ec;
    fs::remove_all(assetsRoot.parent_path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (fs::temp_directory_path() / "ts-fuzz-scene-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    assetsRoot = fs::path(tmpl) / "assets";
    fs::copy(TS_FUZZ_ASSETS, assetsRoot, fs::copy_options::recursive);
    std::atexit(removeRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(assetsRoot / "scenes/Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ts::World world;
    world.log().setEcho(false);
    world.time().fixedStep = 1.f / 60.f;
    try {
        ts::SceneFiles(assetsRoot).loadScene(world, "scenes/Fuzz.json");
    } catch (const ts::SceneLoadError&) {
        return 0;
    }
    world.runFrames(2);
    return 0;
}
