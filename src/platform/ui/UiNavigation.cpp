// UiNavigation: arming presses on the key's down edge, running them on its up edge, and the
// directional search for the next focus.
#include "platform/ui/UiNavigation.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shortcut.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace ts {

namespace {

// Turns a frame's key and named-button edges into focus moves and button presses. step() settles
// the presses armed in earlier steps first, then moves the focus, then arms new presses, so a
// press never runs in the step that armed it. Candidates, arming and release all ask pressable(),
// so a button covered or disabled while the key is down loses its press. The focus and the armed
// presses are kept as Refs between steps, while the candidates are gathered afresh for each move.
bool isBackdrop(const GameObject& o) {
    const Image* img = o.getComponent<Image>();
    if (!img) return false;
    std::string s = img->sprite;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "backdrop";
}

// An inactive object ends the walk for its whole subtree. Parents come before children, which
// gives the scene order that move() falls back on for its first choice and for ties.
void collect(const UiService& ui, const GameObject& obj, std::vector<UiNavigation::Candidate>& out) {
    if (!obj.activeSelf()) return;
    if (const Button* b = obj.getComponent<Button>(); b && UiNavigation::pressable(ui, *b))
        if (std::optional<Rect> r = ui.screenRect(obj)) out.push_back({const_cast<Button*>(b), *r});
    for (auto& ch : obj.children()) collect(ui, *ch, out);
}

}  // namespace

// The hit test must return this very button, so another clickable button over the centre blocks it
// even when that one is not interactable. Overlap that leaves the centre free does not matter.
bool UiNavigation::pressable(const UiService& ui, const Button& b) {
    if (!b.clickable() || !b.interactable || isBackdrop(b.gameObject())) return false;
    std::optional<Rect> r = ui.screenRect(b.gameObject());
    if (!r || r->size.x <= 0 || r->size.y <= 0) return false;
    return ui.buttonAt(r->center()) == &b;
}

std::vector<UiNavigation::Candidate> UiNavigation::candidates(const UiService& ui, const World& world) {
    std::vector<Candidate> out;
    for (auto& root : world.roots()) collect(ui, *root, out);
    return out;
}

// A shortcut already listed keeps its place. Order matters: step() searches from the back for
// Return, so removing and adding again makes a shortcut the newest.
void UiNavigation::add(Shortcut& s) {
    for (auto& r : shortcuts_)
        if (r.get() == &s) return;
    shortcuts_.emplace_back(&s);
}

void UiNavigation::remove(const Shortcut& s) {
    // Entries whose shortcut is gone are swept out in the same pass.
    std::erase_if(shortcuts_, [&](const Ref<Shortcut>& r) { return !r || r.get() == &s; });
}

void UiNavigation::clear() {
    focus_ = {};
    focusShown_ = false;
    armed_.clear();
}

Button* UiNavigation::focused() const { return focusShown_ && !focusCovered_ ? focus_.get() : nullptr; }

// A locked cursor blocks navigation only while time runs; with timeScale at 0 the keys work even
// if the lock is still on. Without an Input service the answer is yes.
bool UiNavigation::navigationAllowed() const {
    const Input* in = world_.findService<Input>();
    return !(in && in->cursorLocked() && world_.time().timeScale != 0);
}

void UiNavigation::arm(const UiService& ui, Button& b, std::optional<Key> key, const std::string& name) {
    if (!pressable(ui, b)) return;
    // A second identical entry would run the click twice on one release. The same button armed by
    // two different keys keeps two entries, each waiting for its own key.
    for (const Armed& a : armed_)
        if (a.button.get() == &b && a.key == key && a.name == name) return;
    armed_.push_back({Ref<Button>(&b), key, name});
}

bool UiNavigation::released(const Input& in, const Armed& a) const {
    return a.key ? in.getKeyUp(*a.key) : in.getButtonUp(a.name);
}

bool UiNavigation::stillHeld(const Input& in, const Armed& a) const {
    return a.key ? in.getKey(*a.key) : in.getButton(a.name);
}

void UiNavigation::move(const UiService& ui, Dir d) {
    std::vector<Candidate> all = candidates(ui, world_);
    if (all.empty()) return;
    Button* current = focus_.get();
    auto at = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.button == current; });
    // Also taken when the focused button is gone or covered, since it is then not among the
    // candidates. A focus hidden by the pointer is not resumed: the choice starts again from the
    // main button.
    if (at == all.end() || !focusShown_) {
        // The first press shows the focus on the main button of what is on top (else the first).
        auto main = std::find_if(all.begin(), all.end(), [](const Candidate& c) {
            const Shortcut* s = c.button->getComponent<Shortcut>();
            return s && s->isMain();
        });
        focus_ = (main != all.end() ? main : all.begin())->button;
        focusShown_ = true;
        return;
    }
    const Vec2 from = at->rect.center();
    // Screen y grows downwards, so Up is negative.
    const Vec2 dir = d == Dir::Up     ? Vec2(0, -1)
                     : d == Dir::Down ? Vec2(0, 1)
                     : d == Dir::Left ? Vec2(-1, 0)
                                      : Vec2(1, 0);
    float best = std::numeric_limits<float>::infinity();
    Button* pick = nullptr;
    for (const Candidate& c : all) {
        if (c.button == current) continue;
        Vec2 delta = c.rect.center() - from;
        float along = glm::dot(delta, dir);
        if (along <= 1) continue;  // not in that direction
        float across = std::fabs(dir.x * delta.y - dir.y * delta.x);
        // For Right, a button 100 px straight ahead scores 100, while one 60 px ahead and 30 px
        // aside scores 60 + 2 * 30 = 120 and loses. On equal scores the earlier in scene order
        // stays.
        float score = along + 2 * across;  // straight ahead before diagonally near
        if (score < best) {
            best = score;
            pick = c.button;
        }
    }
    if (pick) focus_ = pick;
}

void UiNavigation::step(const UiService& ui) {
    Input* in = world_.findService<Input>();
    if (!in) return;
    if (in->pointerPosition() != lastPointer_) {
        focusShown_ = false;  // the pointer took over
        lastPointer_ = in->pointerPosition();
    }
    Button* current = focus_.get();
    // Unlike a covered focus, one whose button is hidden or disabled is forgotten for good.
    if (current && (!current->clickable() || !current->interactable)) {
        focus_ = {};
        focusShown_ = false;
    }

    // Presses armed earlier run on their release; one whose button went away (or that was
    // let go some other way) is dropped, as a click is when its button goes.
    std::vector<Armed> now;
    // Swapped out first, because runClick may run calls that change armed_, for instance through
    // clear(), while this loop is going.
    now.swap(armed_);
    for (const Armed& a : now) {
        Button* b = a.button.get();
        if (!b || !navigationAllowed() || !pressable(ui, *b)) continue;
        // A key neither released this frame nor still held falls through both tests, and its press
        // is dropped.
        if (released(*in, a)) b->runClick();
        else if (stillHeld(*in, a)) armed_.push_back(a);
    }

    // A focus under something that came over it (a card over its panel) is not shown, and
    // comes back when that goes.
    focusCovered_ = false;
    if (!navigationAllowed()) return;

    if (in->getKeyDown(Key::Up)) move(ui, Dir::Up);
    if (in->getKeyDown(Key::Down)) move(ui, Dir::Down);
    if (in->getKeyDown(Key::Left)) move(ui, Dir::Left);
    if (in->getKeyDown(Key::Right)) move(ui, Dir::Right);

    // Comes after the arrows, so Return pressed in the same frame acts on the newly focused
    // button. A focus that cannot be pressed, such as a covered one, gives way to the main button.
    if (in->getKeyDown(Key::Return)) {
        if (Button* f = focusShown_ ? focus_.get() : nullptr; f && pressable(ui, *f)) {
            arm(ui, *f, Key::Return, {});
        } else {
            // The main button of what came on screen last, when several could take it.
            for (auto it = shortcuts_.rbegin(); it != shortcuts_.rend(); ++it) {
                Shortcut* s = it->get();
                Button* b = s && s->isActiveAndEnabled() && s->isMain() ? s->getComponent<Button>() : nullptr;
                if (b && pressable(ui, *b)) {
                    arm(ui, *b, Key::Return, {});
                    break;
                }
            }
        }
    }
    for (auto& ref : shortcuts_) {
        Shortcut* s = ref.get();
        if (!s || !s->isActiveAndEnabled()) continue;
        Button* b = s->getComponent<Button>();
        if (!b) continue;
        // Return is left out because the block above has already chosen its one button.
        for (Key key : s->keyCodes())
            if (key != Key::Return && in->getKeyDown(key)) arm(ui, *b, key, {});
        for (const std::string& name : s->buttons)
            if (in->getButtonDown(name)) arm(ui, *b, std::nullopt, name);
    }
    // Checked last, since the clicks and moves above may have changed both the focus and what
    // covers it.
    if (Button* f = focusShown_ ? focus_.get() : nullptr) focusCovered_ = !pressable(ui, *f);
}

}  // namespace ts
