// LinkNotice: the store link's outcome on screen, following the opener until it has finished.
#include "frontend/LinkNotice.h"

#include "frontend/StoreLinks.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

using namespace ts;

TS_REGISTER(LinkNotice, Component) {}

void LinkNotice::describe(Fields& f) {
    f("Message", Message);
    f("Seconds", Seconds);
}

void LinkNotice::show(const std::string& text) {
    left_ = Seconds;
    if (Text* t = Message.get()) {
        t->text = text;
        t->gameObject().setActive(true);
    }
}

void LinkNotice::opening(const std::string& address, std::shared_ptr<const UrlLaunch> launch) {
    address_ = StoreLinks::shown(address);
    launch_ = std::move(launch);
    // The opener has started: the page is on its way, unless it comes back empty-handed.
    show(std::string(launch_ ? kOpened : kNoBrowser) + "\n" + address_);
}

void LinkNotice::refused() {
    launch_.reset();
    show(kRefused);
}

void LinkNotice::lateUpdate() {
    if (launch_ && launch_->state() != UrlLaunch::State::Opening) {
        bool failed = launch_->state() == UrlLaunch::State::Failed;
        launch_.reset();
        if (failed) show(std::string(kNoBrowser) + "\n" + address_);
    }
    if (left_ <= 0) return;
    left_ -= world().time().unscaledDeltaTime;
    if (left_ <= 0 && Message) Message->gameObject().setActive(false);
}
