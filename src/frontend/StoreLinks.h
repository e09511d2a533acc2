// StoreLinks: the two store addresses the menu opens - this game's details page and the
// maker's developer page. Both are settings of the game: built-in defaults made from the
// store's address, our application identifier and our developer name, which a scene may
// replace with addresses of its own. Only a web address (http or https) is ever opened.
#pragma once

#include "platform/core/Fields.h"

#include <string>
#include <string_view>

struct StoreLinks {
    // The built-in parts the default addresses are made of.
    static constexpr const char* kStore = "https://play.google.com";
    static constexpr const char* kApplicationId = "com.treadstorm.game";
    static constexpr const char* kDeveloperName = "Treadstorm Games";

    // The details page of a game: the store's /store/apps/details with id = its identifier.
    static std::string detailsPage(std::string_view store, std::string_view applicationId);
    // The developer page of a maker: /store/apps/developer with id = the developer name.
    static std::string developerPage(std::string_view store, std::string_view developerName);
    // A query value percent-encoded, so that a space or an '&' in a name stays inside it.
    static std::string encodeQueryValue(std::string_view value);
    // An http or https address (the scheme in any case) with a host, and no control
    // character: what the menu hands the browser. Anything else (a file, a script, another
    // program's scheme) is refused.
    static bool isWebAddress(std::string_view url);
    // The address with its control characters shown as '?', for the log.
    static std::string printable(std::string_view url);
    // The address as a person reads it: printable, without its web scheme.
    static std::string shown(std::string_view url);

    std::string details = detailsPage(kStore, kApplicationId);      // what RateUs opens
    std::string developer = developerPage(kStore, kDeveloperName);  // what More opens

    void describe(ts::Fields& f);
};
