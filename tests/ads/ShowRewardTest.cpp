// The reward notice: "Loaded", then "Sdk Initialized" once, then one notice per outcome
// under "reward", which it consumes; and a requester earlier in scene order takes a real
// video's outcome before the notice sees it.
#include "AdsFixture.h"

#include "ads/ShowReward.h"
#include "platform/ui/Text.h"

using namespace ts;
using ads_test::AdsTest;
using ads_test::fieldOf;

namespace {

// Asks for a rewarded video the way the battle and the menu do: armed, it polls "reward"
// every frame, takes 1 or 2 and writes 0.
class VideoRequester : public Component {
    TS_COMPONENT(VideoRequester)
public:
    bool armed = false;
    int credited = 0;
    void update() override {
        // Unarmed, it leaves the outcome in the store for whoever else reads it.
        if (!armed) return;
        int r = world().store().getInt(keys::reward, 0);
        if (r != 1 && r != 2) return;
        credited = r;
        // Writing 0 at once is what hides the outcome from components updated later in the same
        // frame.
        world().store().setInt(keys::reward, 0);
        armed = false;
    }
};
TS_REGISTER(VideoRequester, Component) {}

}  // namespace

class Notice : public AdsTest {
protected:
    // Result is assigned before a frame runs, so the notice has its text to write to when it says
    // "Loaded".
    ShowReward* makeNotice() {
        GameObject* o = w.createObject("Notice");
        auto* notice = o->addComponent<ShowReward>();
        notice->Result = o->addComponent<Text>();
        return notice;
    }
    static const std::string& text(ShowReward& n) { return n.Result->text; }
};

TEST_F(Notice, SaysLoadedThenSdkInitializedOncePerLifetime) {
    ShowReward* n = makeNotice();
    w.frame();
    EXPECT_EQ(text(*n), "Loaded");
    w.store().setInt(keys::MopubInitialized, 1);
    w.frame();
    EXPECT_EQ(text(*n), "Sdk Initialized");
    // The stored flag stays 1, so a notice that wrote on every frame would overwrite this text
    // within the three frames below.
    n->Result->text = "something else";
    w.runFrames(3);
    EXPECT_EQ(text(*n), "something else");
}

struct OutcomeCase {
    int reward;
    const char* notice;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << "reward " << c.reward << " (" << c.notice << ")"; }

class NoticeOutcome : public Notice, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(NoticeOutcome, WritesEachOutcomeOnceAndConsumesIt) {
    const OutcomeCase& c = GetParam();
    ShowReward* n = makeNotice();
    w.frame();
    w.store().setInt(keys::reward, c.reward);
    w.frame();
    EXPECT_EQ(text(*n), c.notice);
    EXPECT_EQ(reward(), 0);
    // A marker in place of the notice: if the outcome were handled twice, or the text cleared
    // later, it would be gone.
    n->Result->text = "seen";
    w.runSeconds(11);  // past the 10-second ClearText, which leaves the text alone
    EXPECT_EQ(text(*n), "seen");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, NoticeOutcome,
                         ::testing::Values(OutcomeCase{1, "Congratulation you got your reward"},
                                           OutcomeCase{2, "Sorry! Video failed to load"}));

// 3 is neither of the known outcomes, 1 and 2. It must stay in the store, not be reset to 0.
TEST_F(Notice, NoOutcomeOrAnUnknownOneIsLeftAlone) {
    ShowReward* n = makeNotice();
    w.store().setInt(keys::reward, 3);
    w.runFrames(2);
    EXPECT_EQ(text(*n), "Loaded");
    EXPECT_EQ(reward(), 3);
}

// Both notices fall due in one frame and the reward has to be written last. The text alone would
// not show that the ready step ran as well, so its private flag is read too.
TEST_F(Notice, ReadyAndARewardOnTheFirstFrameLeaveTheRewardVisible) {
    w.store().setInt(keys::MopubInitialized, 1);
    w.store().setInt(keys::reward, 1);
    ShowReward* n = makeNotice();
    w.frame();
    EXPECT_EQ(text(*n), "Congratulation you got your reward");
    EXPECT_TRUE(fieldOf<bool>(*n, "sdkinitialize"));
    EXPECT_EQ(reward(), 0);
}

// One row gives who is created first, what the requester ends up with and what the notice shows.
struct OrderCase {
    bool requesterFirst;
    int credited;
    const char* notice;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << (c.requesterFirst ? "requester first" : "notice first"); }

class SceneOrder : public Notice, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SceneOrder, TheFirstReaderInSceneOrderTakesARealVideosOutcome) {
    const OrderCase& c = GetParam();
    AdManager* m = makeManager();
    VideoRequester* requester = nullptr;
    ShowReward* n = nullptr;
    // Creation order gives the scene order here, so the requester is made either before or after
    // the notice.
    if (c.requesterFirst) requester = w.add<VideoRequester>("Requester");
    n = makeNotice();
    if (!c.requesterFirst) requester = w.add<VideoRequester>("Requester");
    // This also gets the first rewarded video loaded, which showRewardedVideo needs below.
    runUntilSettled();
    ASSERT_EQ(text(*n), "Sdk Initialized");

    requester->armed = true;
    m->showRewardedVideo();
    w.runSeconds(2);  // shown, received reward, closed
    EXPECT_EQ(requester->credited, c.credited);
    // If the notice reads first, it resets the store to 0 and the requester never sees the 1: it
    // credits 0 and stays armed. If the requester reads first, it credits 1 and disarms, and the
    // notice keeps its old text.
    EXPECT_EQ(requester->armed, c.credited == 0);
    EXPECT_EQ(text(*n), c.notice);
    EXPECT_EQ(reward(), 0) << "nothing may be left for a later request";
}

INSTANTIATE_TEST_SUITE_P(Orders, SceneOrder,
                         ::testing::Values(OrderCase{true, 1, "Sdk Initialized"},
                                           OrderCase{false, 0, "Congratulation you got your reward"}),
                         [](const auto& info) {
                             // Named by hand because GoogleTest allows only letters, digits and
                             // underscores in these names, and the PrintTo text has a space.
                             return std::string(info.param.requesterFirst ? "RequesterFirst" : "NoticeFirst");
                         });
