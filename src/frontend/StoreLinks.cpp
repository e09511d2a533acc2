// StoreLinks: building the store's details and developer addresses, and telling a web
// address from any other.
#include "frontend/StoreLinks.h"

#include <algorithm>
#include <cctype>

namespace {

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The length of "http://" or "https://" at the start, in any case; 0 for another start.
std::size_t webSchemeLength(std::string_view url) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (url.size() < scheme.size()) continue;
        bool same = std::equal(scheme.begin(), scheme.end(), url.begin(),
                               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
        if (same) return scheme.size();
    }
    return 0;
}

}  // namespace

// Works byte by byte, so a multi-byte character becomes one escape per byte.
std::string StoreLinks::encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, because a negative char would make c >> 4 index before the start of kHex.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first: a space, 0x20, gives digits 2 and 0, so %20.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// The store goes in unencoded and must have no trailing slash, or the path would start with two.
std::string StoreLinks::detailsPage(std::string_view store, std::string_view applicationId) {
    return std::string(store) + "/store/apps/details?id=" + encodeQueryValue(applicationId);
}

std::string StoreLinks::developerPage(std::string_view store, std::string_view developerName) {
    return std::string(store) + "/store/apps/developer?id=" + encodeQueryValue(developerName);
}

void StoreLinks::describe(ts::Fields& f) {
    f("details", details);
    f("developer", developer);
}

bool StoreLinks::isWebAddress(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), [](char c) { return control(static_cast<unsigned char>(c)); }))
        return false;
    std::size_t host = webSchemeLength(url);
    // The host runs up to the path, the query or the fragment, and must not be empty.
    return host > 0 && host < url.size() && url[host] != '/' && url[host] != '?' && url[host] != '#';
}

std::string StoreLinks::printable(std::string_view url) {
    std::string out(url);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return control(static_cast<unsigned char>(c)); }, '?');
    return out;
}

std::string StoreLinks::shown(std::string_view url) { return printable(url.substr(webSchemeLength(url))); }
