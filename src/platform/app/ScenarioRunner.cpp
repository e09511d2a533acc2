// The scenario runner: the steps, one table of name, usage and handler, and the frames they
// run. The syntax, the values and references and the expressions are apart
// (ScenarioSyntax.h, ScenarioValues.h, ScenarioExpressions.h). The format is a contract
// (docs/scenario-format.md): extend it, never change what a step means.
#include "platform/app/ScenarioRunner.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/app/ScenarioExpressions.h"
#include "platform/core/InputFile.h"
#include "platform/core/Printable.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>

namespace ts {

using namespace scenario;

namespace {

// The scenario service runs queued calls at the very start of the next frame.
class ScenarioHooks : public Service {
public:
    explicit ScenarioHooks(World&) {}
    // The queue is moved out before the calls run, so a call that queues another one leaves it for
    // the next frame and does not change the list being walked.
    void phase(Phase p) override {
        if (p != Phase::Input || queued.empty()) return;
        auto run = std::move(queued);
        queued.clear();
        for (auto& f : run) f();
    }
    std::vector<std::function<void()>> queued;
};

}  // namespace

struct ScenarioRunner::Impl {
    explicit Impl(HostConfig config) : host(std::move(config)) {
        host.world().service<ScenarioHooks>();  // first, so its calls precede input and ads
        // The Input service takes ownership of the scripted source. `input` is only a borrowed
        // pointer, through which the axis, hold, release and tap steps drive it.
        auto source = std::make_unique<ScriptedInput>();
        input = source.get();
        host.world().service<Input>().addSource(std::move(source));
    }

    // Declared first because `exprs` is initialised from its world; members are destroyed in
    // reverse order, so the host also outlives it.
    GameHost host;
    ScriptedInput* input = nullptr;
    Expressions exprs{host.world()};
    // Where the log was last printed up to. The `log` step moves it forward; the log checks read
    // from it without moving it.
    std::size_t logMark = 0;
    int lineNo = 0;
    std::uint64_t frameBudget = 0;  // 0: no limit
    // Counts over the runner's whole life: run() resets the line number but not this.
    std::uint64_t framesRun = 0;

    World& world() { return host.world(); }

    // ---- running frames

    // Every frame the scenario runs goes through here, so the budget covers them all.
    void frame() {
        // Tested before counting, so a budget of 10 lets the tenth frame run and stops the
        // eleventh.
        if (frameBudget && framesRun >= frameBudget) throw StepError{budgetSpent()};
        ++framesRun;
        world().frame();
    }

    std::string budgetSpent() const {
        return "the frame budget of " + std::to_string(frameBudget) + " frames is spent";
    }

    // Frames left to run: the budget's rest, or as many as a count can hold.
    double framesLeft() const {
        // The min keeps the unsigned subtraction from wrapping when the budget is set below the
        // frames already run. 9e18 lies just under the largest long long, so a count that passes
        // the check in frames() can be cast.
        return frameBudget ? static_cast<double>(frameBudget - std::min(framesRun, frameBudget)) : 9e18;
    }

    // `shown`: the count as the file wrote it, for the message.
    void frames(double n, const std::string& shown = "") {
        // A count that cannot fit is refused before its first frame, so the step does not run part
        // of the way and then fail.
        if (n > framesLeft()) {
            std::string count = shown.empty() ? formatCount(n) : shown;
            if (frameBudget)
                throw StepError{count + " frames would run past the frame budget of " + std::to_string(frameBudget) +
                                " frames"};
            throw StepError{count + " frames are more than a scenario can run"};
        }
        for (long long i = 0, count = static_cast<long long>(n); i < count; ++i) frame();
    }

    static std::string formatCount(double n) {
        // Larger values would not fit the cast, so they are written by the stream as a double
        // instead.
        if (n < 9e18) return std::to_string(static_cast<long long>(n));
        std::ostringstream s;
        s << n;
        return s.str();
    }

    // Rounds up to whole frames: with a step of 0.25, 0.6 seconds is 2.4 steps and so 3 frames.
    // The 1e-9 keeps a quotient that rounding left a hair above a whole number from costing an
    // extra frame.
    double framesFor(double seconds) {
        double dt = world().time().fixedStep;
        return std::max(0.0, std::ceil(seconds / dt - 1e-9));
    }

    // Queues the call and runs the frame that carries it out, so its effects are in place when the
    // next step is read. That frame counts against the budget like any other.
    void atStartOfNextFrame(std::function<void()> f) {
        world().service<ScenarioHooks>().queued.push_back(std::move(f));
        frame();
    }

    // ---- steps

    // One step of the format: its name, how it is written (the "usage: ..." of a line that
    // does not fit it) and what carries it out. The table is steps() below.
    struct Line;
    struct StepKind {
        const char* name;
        const char* usage;
        void (Impl::*run)(const Line&);
    };
    static const std::vector<StepKind>& steps();

    // A line being run: its tokens, where prints go, and its step.
    struct Line {
        // The members are references into the caller's data and hold only while the step runs. A
        // handler that defers work has to copy what it needs, as callStep does.
        const std::vector<Token>& t;
        std::ostream& out;
        const StepKind& kind;
        // Being noreturn, it lets a handler use the values it has just checked without a return
        // after the call.
        [[noreturn]] void misuse() const { throw StepError{std::string("usage: ") + kind.usage}; }
        // Exactly n tokens, or the step's usage is the error.
        void need(std::size_t n) const {
            if (t.size() != n) misuse();
        }
    };

    // Expects at least one token, which run() ensures by skipping lines that have none. The first
    // row with a matching name wins.
    void step(const std::vector<Token>& t, std::ostream& out) {
        for (const StepKind& k : steps())
            if (t[0].text == k.name) return (this->*k.run)(Line{t, out, k});
        throw StepError{"unknown step '" + t[0].text + "'"};
    }

    void dtStep(const Line& l) {
        l.need(2);
        // Also refused: a step that is zero or infinite once held as a float (zero would
        // switch the world to the wall clock).
        float v;
        // Written as !(v > 0) rather than v <= 0 so that a NaN would be refused too.
        if (!parseFloat(l.t[1].text, v) || !(v > 0)) throw StepError{"dt needs a positive number of seconds"};
        world().time().fixedStep = v;
    }

    void seedStep(const Line& l) {
        l.need(2);
        long long v;
        if (!parseInt(l.t[1].text, v)) throw StepError{"seed needs an integer"};
        // A negative seed is accepted and wraps to unsigned: -1 becomes the largest 64-bit value.
        world().random().setSeed(static_cast<std::uint64_t>(v));
    }

    void storeStep(const Line& l) {
        const auto& t = l.t;
        if (t.size() == 2 && t[1].text == "clear") {
            world().store().clear();
        } else if (t.size() == 4 && t[1].text == "set") {
            long long v;
            // Only the value may be a $NAME; the key is taken as written. The range is tested on
            // the wide integer, so 2147483648 is an error and is not cut down by the cast below.
            if (!parseInt(exprs.substitute(t[3]).text, v) || v < INT32_MIN || v > INT32_MAX)
                throw StepError{"store set needs a 32-bit integer"};
            world().store().setInt(t[2].text, static_cast<int>(v));
        } else {
            l.misuse();
        }
    }

    // A word that parses as an integer is a build index, anything else a scene name. The load is
    // only requested here; the frames that follow carry it out.
    void loadStep(const Line& l) {
        l.need(2);
        const std::string& scene = l.t[1].text;
        long long idx;
        try {
            if (parseInt(scene, idx)) {
                if (idx < 0 || idx > INT_MAX) throw StepError{"scene index " + scene + " is not in the build list"};
                world().loadScene(static_cast<int>(idx));
            } else {
                world().loadScene(scene);
            }
        } catch (const EngineError& e) {
            throw StepError{e.what()};
        }
        // The count of finished loads is the signal that the scene has changed, so it is noted
        // before any frame runs.
        std::uint64_t before = world().loadsCompleted();
        for (int guard = 0; world().loadsCompleted() == before; ++guard) {
            // Gives up after 1001 frames, so a load that never completes ends the scenario even
            // when no frame budget is set.
            if (guard > 1000) throw StepError{"the scene load never took effect"};
            frame();
        }
        // The next step therefore starts one frame after the load was seen to complete.
        frame();
    }

    void framesStep(const Line& l) {
        l.need(2);
        long long n;
        if (!parseInt(l.t[1].text, n) || n < 0) throw StepError{"frames needs a whole number"};
        // The written text goes along so that a refusal quotes the number as the file has it.
        frames(static_cast<double>(n), l.t[1].text);
    }

    void secondsStep(const Line& l) {
        l.need(2);
        double v;
        if (!parseNumber(l.t[1].text, v) || v < 0) throw StepError{"seconds needs a number"};
        frames(framesFor(v));
    }

    // Each obstacle has its own message: no button on the object, the object inactive, or the
    // click turned down by the UI service. The frame runs only after an accepted click.
    void pressStep(const Line& l) {
        l.need(2);
        const std::string& ref = l.t[1].text;
        GameObject* o = asObject(resolve(world(), ref), ref);
        auto* button = o->getComponent<Button>();
        if (!button) throw StepError{"press " + ref + ": " + o->path() + " has no button"};
        if (!o->activeInHierarchy()) throw StepError{"press " + ref + ": the button is not active in the scene"};
        if (!world().service<UiService>().click(*button))
            throw StepError{"press " + ref + ": the button cannot be clicked"};
        frame();
    }

    void setStep(const Line& l) {
        const auto& t = l.t;
        // The ending alone decides: every target that ends in .position is placed as an object and
        // needs exactly five tokens, while other targets go to setField with a single value.
        if (t.size() >= 2 && t[1].text.ends_with(".position")) {
            if (t.size() != 5) throw StepError{"usage: set REF.position X Y Z"};
            placeStep(t);
        } else {
            l.need(3);
            setField(t[1].text, exprs.substitute(t[2]));
        }
    }

    void axisStep(const Line& l) {
        l.need(3);
        float v;
        if (!parseFloat(exprs.substitute(l.t[2]).text, v)) throw StepError{"axis needs a number"};
        input->setAxis(l.t[1].text, v);
    }

    // The button stays down across the following steps until `release` names it.
    void holdStep(const Line& l) {
        l.need(2);
        input->holdButton(l.t[1].text);
    }

    void releaseStep(const Line& l) {
        l.need(2);
        input->releaseButton(l.t[1].text);
    }

    // The names a tap presses as keys; any other name is a virtual button.
    static std::optional<Key> tappedKey(const std::string& name) {
        if (name == "Q") return Key::Q;
        if (name == "Escape") return Key::Escape;
        return std::nullopt;
    }

    // Down for one frame and up for one, so the game runs a frame in each state. A tap always
    // costs two frames.
    void tapStep(const Line& l) {
        l.need(2);
        const std::string& name = l.t[1].text;
        std::optional<Key> key = tappedKey(name);
        if (key) input->keyDown(*key);
        else input->holdButton(name);
        frame();
        if (key) input->keyUp(*key);
        else input->releaseButton(name);
        frame();
    }

    void adsStep(const Line& l) {
        l.need(3);
        // The script call answers with an error text; an empty one means the setting was taken.
        std::string err = world().service<AdSdk>().script(l.t[1].text, l.t[2].text);
        if (!err.empty()) throw StepError{"ads " + l.t[1].text + " " + l.t[2].text + ": " + err};
    }

    void printStep(const Line& l) {
        if (l.t.size() < 2) l.misuse();
        std::size_t n = exprs.length(l.t, 1);
        std::string shown = exprs.evaluate(l.t, 1).shown();  // first, so a failure leaves no half line
        l.out << exprs.text(l.t, 1, n) << " = " << shown << "\n";
    }

    void logStep(const Line& l) {
        l.need(1);
        for (const auto& line : world().log().since(logMark)) l.out << "log: " << line << "\n";
        // Later `log` steps and log checks see only the lines written after this point.
        logMark = world().log().size();
    }

    // expect-log, expect-log-start, expect-no-log, expect-no-log-start: by the step's name.
    void logCheckStep(const Line& l) {
        l.need(2);
        const std::string s = l.kind.name;
        // Both switches come from the step's name: expect-no-log-start ends in -start and begins
        // with expect-no-log, so it is a negated prefix check. Renaming a row in the table changes
        // what it does.
        bool prefix = s.ends_with("-start");
        bool negate = s.rfind("expect-no-log", 0) == 0;
        const std::string& text = l.t[1].text;
        bool seen = false;
        for (const auto& line : world().log().since(logMark))
            if (prefix ? line.rfind(text, 0) == 0 : line == text) {
                seen = true;
                break;
            }
        // Fails in two cases: a forbidden line was seen, or a wanted one was not. The mark stays
        // put, so several checks can examine the same stretch of log.
        if (seen == negate)
            throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + s + " " + quote(text) +
                                (negate ? " was written" : " was not written")};
    }

    // let NAME EXPR, or let NAME FIRST OPERATOR OPERAND ..., where FIRST is a number, a $NAME
    // or an expression with a number for its value.
    void letStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() < 3) l.misuse();
        const Token& head = t[2];
        // A quoted text, a $NAME or a number stands for itself and takes one token. Anything else
        // is an expression, whose length decides where arithmetic may begin.
        bool literal = head.quoted || (head.text.size() > 1 && head.text[0] == '$');
        double first;
        if (!literal && parseNumber(head.text, first)) literal = true;
        std::size_t n = literal ? 1 : exprs.length(t, 2);
        if (t.size() < 2 + n) l.misuse();
        if (t.size() == 2 + n) {
            // Stores what a $NAME holds now, so renaming that one later does not change this name.
            if (literal) exprs.names[t[1].text] = exprs.substitute(head);
            else {
                Value v = exprs.evaluate(t, 2);
                // Text is kept as a quoted token, so later comparisons treat it as text even if it
                // looks like a number. Other values are kept in their shown form.
                exprs.names[t[1].text] = v.kind == Value::Kind::Text ? Token{v.text, true} : Token{v.shown(), false};
            }
            return;
        }
        if (literal) first = exprs.operand(head);
        else {
            Value v = exprs.evaluate(t, 2);
            if (!v.numeric()) throw StepError{"arithmetic takes numbers, not " + v.shown()};
            first = v.number;
        }
        // The result is stored as text and parsed again wherever the name is used.
        exprs.names[t[1].text] = Token{exprs.arithmetic(first, t, 2 + n).shown(), false};
    }

    // set REF.position X Y Z: the object (or the component's object) is put at that world
    // position, as game code would put it.
    void placeStep(const std::vector<Token>& t) {
        const std::string& target = t[1].text;
        // Cuts the ending off to leave the reference: player.position becomes player.
        std::string ref = target.substr(0, target.size() - std::string(".position").size());
        GameObject* o = asObject(resolve(world(), ref), ref);
        Vec3 p;
        for (int i = 0; i < 3; ++i) {
            Token c = exprs.substitute(t[2 + static_cast<std::size_t>(i)]);
            if (c.quoted || !parseFloat(c.text, p[i]))
                throw StepError{"set " + target + ": X Y Z must be numbers in the float range"};
        }
        // Reached only once all three coordinates have parsed, so a bad Z leaves the object where
        // it was.
        o->transform().setPosition(p);
    }

    void expectStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() < 4) l.misuse();
        // The expression takes tokens 1 to n, the operator is at 1 + n and the value at 2 + n. In
        // `expect store coins == 5`, n is 2, the operator is token 3 and the value token 4.
        std::size_t n = exprs.length(t, 1);
        if (t.size() < 1 + n + 2) l.misuse();
        Value actual = exprs.evaluate(t, 1);
        const std::string& op = t[1 + n].text;
        if (t.size() > 1 + n + 2) {
            // The value is arithmetic: a number to compare with.
            Expressions::comparison(op);  // an unknown operator is said before the arithmetic's faults
            // The first number is at 2 + n and the operator pairs start at 3 + n: in `expect time
            // == 2 + 3` they are tokens 3 and 4.
            Value want = exprs.arithmetic(exprs.operand(t[2 + n]), t, 3 + n);
            if (!Expressions::compare(actual, op, want))
                throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + exprs.text(t, 1, n) + " = " +
                                    actual.shown() + ", expected " + op + " " + want.shown()};
            return;
        }
        if (!exprs.compare(actual, op, t[2 + n])) {
            Token expected = exprs.substitute(t[2 + n]);
            throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + exprs.text(t, 1, n) + " = " +
                                actual.shown() + ", expected " + op + " " +
                                (expected.quoted ? quote(expected.text) : expected.text)};
        }
    }

    // Checks the condition, runs a frame and checks again until it holds or the time is up. A
    // condition that already holds costs no frame, and `max 0` checks exactly once.
    void untilStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() < 4) l.misuse();
        std::size_t n = exprs.length(t, 1);
        std::size_t rest = 1 + n;
        if (t.size() != rest + 2 && t.size() != rest + 4) l.misuse();
        // Without `max`, waiting ends after 60 seconds.
        double maxSeconds = 60;
        if (t.size() == rest + 4) {
            if (t[rest + 2].text != "max" || !parseNumber(t[rest + 3].text, maxSeconds) || maxSeconds < 0 ||
                maxSeconds > FLT_MAX)
                l.misuse();
        }
        const std::string& op = t[rest].text;
        double waited = 0;
        std::string last;
        for (;;) {
            try {
                Value v = exprs.evaluate(t, 1);
                if (exprs.compare(v, op, t[rest + 1])) return;
                last = v.shown();
            } catch (const StepError& e) {
                // Only a reference that does not resolve yet is waited for. Other errors, such as
                // an unknown operator, would not mend themselves with more frames, so they end the
                // scenario at once.
                if (e.message.rfind("unknown reference", 0) != 0) throw;
                last = e.message;  // the object may appear in a later frame
            }
            // Comes after the check, so the state left by the last frame is still examined. The
            // 1e-9 keeps rounding in the summed frame times from adding one more frame.
            if (waited >= maxSeconds - 1e-9) break;
            frame();
            waited += world().time().deviceDeltaTime;  // the runner's clock: it runs on under an advert
        }
        throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + exprs.text(t, 1, n) + " = " + last +
                            ", expected " + op + " " + t[rest + 1].text + " within " +
                            formatFloat(static_cast<float>(maxSeconds)) + " seconds"};
    }

    void callStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() != 2 && t.size() != 3) l.misuse();
        const std::string& target = t[1].text;
        // The last dot separates the operation, so the reference itself may contain dots.
        std::size_t dot = target.rfind('.');
        if (dot == std::string::npos) l.misuse();
        std::string ref = target.substr(0, dot), opName = target.substr(dot + 1);
        Node n = deref(resolve(world(), ref), ref);
        if (n.kind != Node::Kind::Component) throw StepError{"call " + target + ": " + ref + " is not a component"};
        Component* c = n.comp;
        const Operation* op = c->type().findOp(opName);
        if (!op) throw StepError{"call " + target + ": " + c->type().name + " has no operation " + opName};
        std::any arg;
        if (t.size() == 3) {
            if (!op->takesArgument()) throw StepError{"call " + target + ": the operation takes no argument"};
            Token a = exprs.substitute(t[2]);
            long long wide;
            int iv;
            float fv;
            // The order matters: a whole number is taken as an int before float is tried, and one
            // too wide for an int is an error instead of quietly becoming a rounded float.
            if (a.quoted) arg = a.text;
            else if (a.text == "true" || a.text == "false") arg = a.text == "true";
            else if (parseInt32(a.text, iv)) arg = iv;
            else if (parseInt(a.text, wide))
                throw StepError{"call " + target + ": " + a.text + " is outside the 32-bit range of an int"};
            else if (parseFloat(a.text, fv)) arg = fv;
            else
                throw StepError{"call " + target +
                                ": the argument must be an int, a float, true/false or a quoted string"};
        }
        // The call runs later, inside the frame, so the component is held through a Ref and looked
        // up again there; if it is gone by then, the call is skipped. The name and argument are
        // captured by value for the same reason.
        Ref<Component> keep(c);
        std::string name = opName;
        atStartOfNextFrame([this, keep, name, arg] {
            if (Component* comp = keep.get()) world().callOperation(*comp, name, arg);
        });
    }

    // Writes straight into the field's memory, so no setter or other game code runs at this point.
    // The kind picks the cast, and the value is checked first, so a refused one leaves the field
    // unchanged.
    void setField(const std::string& ref, const Token& value) {
        Node n = resolve(world(), ref);
        if (n.kind != Node::Kind::Field) throw StepError{"set " + ref + ": not a field"};
        const FieldView& v = n.view;
        int iv;
        float fv;
        switch (v.kind) {
            case FieldKind::Int:
                if (value.quoted || !parseInt32(value.text, iv))
                    throw StepError{"set " + ref + ": expected a 32-bit int"};
                *static_cast<int*>(v.ptr) = iv;
                break;
            case FieldKind::Float:
                if (value.quoted || !parseFloat(value.text, fv))
                    throw StepError{"set " + ref + ": expected a number in the float range"};
                *static_cast<float*>(v.ptr) = fv;
                break;
            case FieldKind::Bool:
                if (value.quoted || (value.text != "true" && value.text != "false"))
                    throw StepError{"set " + ref + ": expected true or false"};
                *static_cast<bool*>(v.ptr) = value.text == "true";
                break;
            // Accepts any token, quoted or not, since every word is a valid string.
            case FieldKind::String: *static_cast<std::string*>(v.ptr) = value.text; break;
            default: throw StepError{"set " + ref + ": only int, float, bool and string fields can be set"};
        }
    }
};

// The steps, as docs/scenario-format.md lists them.
const std::vector<ScenarioRunner::Impl::StepKind>& ScenarioRunner::Impl::steps() {
    // Built once and shared by all runners. The name selects the row and the usage is what
    // misuse() reports, so a new step needs a row here and a handler with the same signature.
    static const std::vector<StepKind> table{
        {"dt", "dt SECONDS", &Impl::dtStep},
        {"seed", "seed N", &Impl::seedStep},
        {"store", "store clear | store set KEY INT", &Impl::storeStep},
        {"load", "load SCENE", &Impl::loadStep},
        {"frames", "frames N", &Impl::framesStep},
        {"seconds", "seconds S", &Impl::secondsStep},
        {"until", "until EXPR OP VALUE [max S]", &Impl::untilStep},
        {"press", "press REF", &Impl::pressStep},
        {"call", "call REF.OPERATION [ARG]", &Impl::callStep},
        {"set", "set REF VALUE", &Impl::setStep},
        {"let", "let NAME EXPR", &Impl::letStep},
        {"axis", "axis NAME VALUE", &Impl::axisStep},
        {"hold", "hold NAME", &Impl::holdStep},
        {"release", "release NAME", &Impl::releaseStep},
        {"tap", "tap NAME", &Impl::tapStep},
        {"ads", "ads KEY VALUE", &Impl::adsStep},
        {"print", "print EXPR", &Impl::printStep},
        {"expect", "expect EXPR OP VALUE", &Impl::expectStep},
        {"log", "log", &Impl::logStep},
        // The four log checks share one usage line.
        {"expect-log", "expect-log TEXT", &Impl::logCheckStep},
        {"expect-log-start", "expect-log TEXT", &Impl::logCheckStep},
        {"expect-no-log", "expect-log TEXT", &Impl::logCheckStep},
        {"expect-no-log-start", "expect-log TEXT", &Impl::logCheckStep},
    };
    return table;
}

ScenarioRunner::ScenarioRunner(HostConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
ScenarioRunner::~ScenarioRunner() = default;
GameHost& ScenarioRunner::host() { return impl_->host; }
// The limit covers frames already run, not just those to come; 0 removes it.
void ScenarioRunner::setFrameBudget(std::uint64_t frames) { impl_->frameBudget = frames; }

// Returns 0 when every line ran, 1 at the first failed expectation and 2 at the first step that
// could not be carried out. Nothing after that line runs. Failures are written to `out` and errors
// to `errors`. Names, the log mark and the world carry over to another run on the same runner.
int ScenarioRunner::run(std::istream& in, std::ostream& out, std::ostream& errors) {
    std::string line;
    impl_->lineNo = 0;
    while (std::getline(in, line)) {
        ++impl_->lineNo;
        try {
            std::vector<Token> t = tokenize(line);
            // Lines without tokens do nothing but have already been counted, so messages give the
            // line as numbered in the file.
            if (t.empty()) continue;
            impl_->step(t, out);
        } catch (const ExpectFailure& f) {
            out << printable(f.message, 1000) << "\n";
            return 1;
        } catch (const StepError& e) {
            errors << "ERROR line " << impl_->lineNo << ": " << printable(e.message, 1000) << "\n";
            return 2;
        } catch (const std::exception& e) {
            // A scene that cannot be loaded, for example: the step cannot be carried out.
            errors << "ERROR line " << impl_->lineNo << ": " << printable(e.what(), 1000) << "\n";
            return 2;
        }
    }
    return 0;
}

int runScenarioFile(HostConfig config, const std::string& file, const std::string& store, std::ostream& out,
                    std::ostream& errors) {
    std::string problem;
    std::optional<std::string> text = readInputFile(file, kScenarioFile, problem);
    if (!text) {
        errors << "ERROR line 0: " << printable(file, 1000) << ": " << problem << "\n";
        return 2;
    }
    std::istringstream in(std::move(*text));
    // With no store named, the run stays in memory: GameHost opens no settings file for this
    // value.
    config.store = store.empty() ? ":memory:" : store;
    // Each file starts from the same seed, whatever the config held; a `seed` step can change it.
    config.seed = 1;
    const char* echo = std::getenv("TREADSTORM_ECHO_LOG");
    // Only the first character counts, so unset, empty or 0 leaves the echo off.
    config.echoLog = echo && *echo == '1';
    ScenarioRunner runner(std::move(config));
    return runner.run(in, out, errors);
}

}  // namespace ts
