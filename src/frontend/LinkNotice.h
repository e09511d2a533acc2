// LinkNotice: what the menu says on screen about a store link it was asked to open - that the
// page went to the browser, that no browser could be opened (no desktop opener, or it found no
// browser to take the address), or that the link is not a web address - with the address as a
// person reads it. Shown for `Seconds` of real time after the last change, then hidden.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Screen.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

class LinkNotice : public ts::Component {
    TS_COMPONENT(LinkNotice)

    static constexpr const char* kOpened = "Opened in your browser:";
    static constexpr const char* kNoBrowser = "No browser could be opened for";
    static constexpr const char* kRefused = "This link is not a web address and was not opened";

    ts::Ref<ts::Text> Message;
    float Seconds = 6;  // real seconds the notice stays after it last changed

    void describe(ts::Fields& f) override;
    void lateUpdate() override;

    // The address was handed to the browser's opener (launch empty: there was none to take it).
    void opening(const std::string& address, std::shared_ptr<const ts::UrlLaunch> launch);
    void refused();

private:
    void show(const std::string& text);

    std::shared_ptr<const ts::UrlLaunch> launch_;
    std::string address_;
    float left_ = 0;
};
