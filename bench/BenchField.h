// The shared benchmark battlefield (shared/bench/battlefield-200.json beside the repository,
// or beside the folder that holds a worktree of it): a 200 by 200 ground and 20 boxes, read
// once; `ok` is false when the file is missing or broken, and the benchmarks that need it
// then skip.
#pragma once

#include "platform/core/Math.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace ts::bench {

#ifdef TS_SOURCE_DIR
inline const std::string kSourceDir = TS_SOURCE_DIR;
#else
inline const std::string kSourceDir = ".";
#endif

struct Box {
    Vec3 center, size;
};

struct Field {
    Box ground;
    std::vector<Box> boxes;
    bool ok = false;
};

inline Vec3 vec3(const nlohmann::json& j) { return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()}; }

inline const Field& battlefield200() {
    static const Field field = [] {
        Field f;
        std::ifstream in;
        for (const char* up : {"/..", "/../.."}) {
            in.open(kSourceDir + up + "/shared/bench/battlefield-200.json");
            if (in) break;
            in.clear();
        }
        if (!in.is_open()) return f;
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded()) return f;
        f.ground = {vec3(j["ground"]["center"]), vec3(j["ground"]["size"])};
        for (const auto& b : j["boxes"]) f.boxes.push_back({vec3(b["center"]), vec3(b["size"])});
        f.ok = true;
        return f;
    }();
    return field;
}

}  // namespace ts::bench
