// Buttons pressed without a pointer: Enter on the main button of what is on top, a
// shortcut's own keys and named buttons, the focus moved by the arrow keys, each press
// running its button's calls exactly once on the key's release as a click would, nothing
// for a covered, disabled or hidden button, and nothing while the game holds the pointer.
#include "UiFixtures.h"

#include <gtest/gtest.h>

namespace ts::test {
namespace {

struct Navigation : ::testing::Test {
    TestWorld w;
    Canvas* canvas = makeCanvas(w);
    GameObject* root = &canvas->gameObject();
    Recorder* rec = w.add<Recorder>("Game");
    ScriptedInput& in = w.service<Input>().scripted();
    UiNavigation& nav = w.service<UiService>().navigation();
    // A row of three buttons and one below the middle one.
    Button* left = makeButton(w, "Left", root, {100, 300}, {200, 80}, rec, "TakeInt");
    Button* middle = makeButton(w, "Middle", root, {540, 300}, {200, 80}, rec, "TakeInt");
    Button* right = makeButton(w, "Right", root, {980, 300}, {200, 80}, rec, "TakeInt");
    Button* below = makeButton(w, "Below", root, {540, 500}, {200, 80}, rec, "TakeInt");

    void SetUp() override {
        int n = 0;
        for (Button* b : {left, middle, right, below}) {
            b->onClick[0].argKind = "int";
            b->onClick[0].argument = std::to_string(n++);
        }
        main(middle);
        w.frame();
    }
    static Shortcut* main(Button* b) {
        auto* s = b->gameObject().addComponent<Shortcut>();
        s->keys = {"Return"};
        s->awake();
        return s;
    }
    // Down in one frame, up in the next: the calls run in the frame of the release.
    void tap(Key k) {
        in.tapKey(k);
        w.runFrames(2);
    }
    std::vector<std::string> calls() { return rec->names(); }
};

TEST_F(Navigation, EnterPressesTheMainButtonOnceWhenItComesUp) {
    in.keyDown(Key::Return);
    w.runFrames(3);
    EXPECT_TRUE(calls().empty()) << "nothing while the key is down";
    in.keyUp(Key::Return);
    w.frame();
    ASSERT_EQ(calls(), (std::vector<std::string>{"int 1"}));
    EXPECT_TRUE(rec->calls[0].afterLateUpdate) << "in the user-interface phase, as a click";
    w.runFrames(3);
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Navigation, OnlyWhatIsOnTopTakesEnter) {
    // An overlay covering the screen with a button that takes clicks (a backdrop) and its
    // own main button.
    GameObject* overlay = makeRectObject(w, "Overlay", root, {0, 0}, {1280, 720});
    overlay->addComponent<Image>()->sprite = "backdrop";
    overlay->addComponent<Button>()->interactable = false;
    Button* ok = makeButton(w, "Ok", overlay, {540, 600}, {200, 80}, rec, "Ping");
    w.frame();
    tap(Key::Return);
    EXPECT_TRUE(calls().empty()) << "the overlay has no main button, and it covers the menu's";
    main(ok);
    w.frame();
    tap(Key::Return);
    EXPECT_EQ(calls(), (std::vector<std::string>{"Ping"}));
    overlay->setActive(false);
    w.frame();
    tap(Key::Return);
    EXPECT_EQ(calls(), (std::vector<std::string>{"Ping", "int 1"}));
}

TEST_F(Navigation, APressCountsOnlyForAButtonOnScreenWhenTheKeyWentDown) {
    middle->gameObject().setActive(false);
    w.frame();
    in.keyDown(Key::Return);
    w.frame();
    middle->gameObject().setActive(true);
    w.frame();
    in.keyUp(Key::Return);
    w.frame();
    EXPECT_TRUE(calls().empty()) << "the button came after the key";

    in.keyDown(Key::Return);
    w.frame();
    middle->gameObject().setActive(false);
    w.frame();
    in.keyUp(Key::Return);
    w.frame();
    EXPECT_TRUE(calls().empty()) << "the button went before the key came up";

    middle->gameObject().setActive(true);
    middle->interactable = false;
    w.frame();
    tap(Key::Return);
    EXPECT_TRUE(calls().empty()) << "a button that takes no clicks takes no keys";
}

TEST_F(Navigation, ArrowsMoveAVisibleFocusThatEnterPresses) {
    EXPECT_EQ(nav.focused(), nullptr) << "no focus until an arrow is used";
    struct Step {
        Key key;
        Button* focus;
    };
    const Step steps[] = {
        {Key::Right, middle},                       // the first arrow shows the focus on the main button
        {Key::Right, right},  {Key::Right, right},  // nothing further right
        {Key::Down, below},   {Key::Up, middle},   {Key::Left, left}, {Key::Down, below},
    };
    for (const Step& s : steps) {
        in.tapKey(s.key);
        w.frame();
        EXPECT_EQ(nav.focused(), s.focus) << keyName(s.key) << " to " << s.focus->gameObject().name;
        w.frame();
    }
    tap(Key::Return);
    EXPECT_EQ(calls(), (std::vector<std::string>{"int 3"})) << "the focused button, not the main one";
    EXPECT_EQ(nav.focused(), below);

    in.setPointer({5, 5});
    w.frame();
    EXPECT_EQ(nav.focused(), nullptr) << "the pointer takes over";
    tap(Key::Return);
    EXPECT_EQ(calls().back(), "int 1");

    in.tapKey(Key::Left);
    w.frame();
    below->gameObject().setActive(false);
    left->interactable = false;
    w.frame();
    in.tapKey(Key::Left);
    w.frame();
    EXPECT_EQ(nav.focused(), middle) << "a focus moves past a disabled button";
}

TEST_F(Navigation, AFocusUnderAnOverlayIsNotShownAndComesBackWhenItGoes) {
    in.tapKey(Key::Right);
    w.runFrames(2);
    ASSERT_EQ(nav.focused(), middle);
    GameObject* overlay = makeRectObject(w, "Card", root, {0, 0}, {1280, 720});
    overlay->addComponent<Image>()->sprite = "backdrop";
    overlay->addComponent<Button>();
    w.frame();
    EXPECT_EQ(nav.focused(), nullptr) << "no ring over the card";
    tap(Key::Return);
    EXPECT_TRUE(calls().empty()) << "and Enter does not reach under it";
    overlay->setActive(false);
    w.frame();
    EXPECT_EQ(nav.focused(), middle);
}

TEST_F(Navigation, AShortcutsKeysAndNamedButtonsPressItsButton) {
    auto* s = right->gameObject().addComponent<Shortcut>();
    s->keys = {"P"};
    s->buttons = {"Pause"};
    s->awake();
    w.frame();
    tap(Key::P);
    in.tapButton("Pause");
    w.runFrames(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"int 2", "int 2"}));
    in.holdButton("Pause");
    w.frame();
    right->gameObject().setActive(false);
    w.frame();
    right->gameObject().setActive(true);
    in.releaseButton("Pause");
    w.frame();
    EXPECT_EQ(calls().size(), 2u) << "hidden while held: the press was dropped";
}

TEST_F(Navigation, NothingWhileTheGameHoldsThePointerForPlay) {
    auto* s = right->gameObject().addComponent<Shortcut>();
    s->buttons = {"Pause"};
    s->awake();
    w.service<Input>().setCursorLocked(true);
    w.frame();
    tap(Key::Return);
    in.tapKey(Key::Right);
    w.frame();
    in.tapButton("Pause");
    w.runFrames(2);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(nav.focused(), nullptr);

    // Stopped (a pause, a ready step), the same keys work again.
    w.time().timeScale = 0;
    w.frame();
    tap(Key::Return);
    EXPECT_EQ(calls(), (std::vector<std::string>{"int 1"}));
}

TEST(ShortcutFile, AKeyNameThatNamesNoKeyIsALoadError) {
    Shortcut s;
    s.keys = {"Return", "Enter"};
    auto problem = s.checkFields();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->field, "keys[1]");
    EXPECT_EQ(problem->problem, "no key is named \"Enter\"");
    s.keys = {"Return", "Escape", "P"};
    s.buttons = {"Pause"};
    EXPECT_FALSE(s.checkFields());
}

}  // namespace
}  // namespace ts::test
