// StoreLinks: building the store's details and developer addresses.
#include "frontend/StoreLinks.h"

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
