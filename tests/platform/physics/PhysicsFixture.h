// A tiny physics scene builder for the physics tests: a test world and helpers that place
// boxes, spheres, capsules, meshes and bodies, plus a recorder of trigger events.
#pragma once

#include "platform/physics/Physics.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ts::test {

// Notes every trigger event its object receives, as "enter:Other" / "exit:Other".
class TriggerLog : public Component {
    TS_COMPONENT(TriggerLog)
public:
    std::vector<std::string> events;
    void onTriggerEnter(GameObject& other) override { events.push_back("enter:" + other.name); }
    void onTriggerExit(GameObject& other) override { events.push_back("exit:" + other.name); }
};

class PhysicsTest : public ::testing::Test {
protected:
    TestWorld w;

    PhysicsWorld& physics() { return w.service<PhysicsWorld>(); }

    GameObject* place(const std::string& name, const Vec3& pos, GameObject* parent = nullptr) {
        GameObject* o = w.createObject(name, parent);
        o->transform().setPosition(pos);
        return o;
    }
    GameObject* box(const std::string& name, const Vec3& pos, const Vec3& size, bool trigger = false) {
        GameObject* o = place(name, pos);
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return o;
    }
    GameObject* sphere(const std::string& name, const Vec3& pos, float radius) {
        GameObject* o = place(name, pos);
        o->addComponent<SphereCollider>()->radius = radius;
        return o;
    }
    // A ground slab whose top face is at y = 0.
    GameObject* ground(float half = 50) { return box("Ground", {0, -0.5f, 0}, {2 * half, 1, 2 * half}); }
    Rigidbody* body(GameObject* o) { return o->addComponent<Rigidbody>(); }
};

}  // namespace ts::test
