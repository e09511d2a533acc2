// Escaping and cutting text for messages.
#include "platform/core/Printable.h"

#include <cstdio>

namespace ts {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts
// none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t sequenceAt(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(at);
    std::size_t n = c < 0x80                   ? 1
                    : (c >= 0xc2 && c <= 0xdf) ? 2
                    : (c >= 0xe0 && c <= 0xef) ? 3
                    : (c >= 0xf0 && c <= 0xf4) ? 4
                                               : 0;
    if (n == 0 || at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
    unsigned char second = n > 1 ? byte(at + 1) : 0;
    if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) || (c == 0xf0 && second < 0x90) ||
        (c == 0xf4 && second > 0x8f))
        return 0;
    return n;
}

// Appends s[from, to), escaped.
void appendEscaped(std::string& out, std::string_view s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to;) {
        std::size_t n = sequenceAt(s, i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (n == 0 || (n == 1 && (c < 0x20 || c == 0x7f))) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
}

// The start of the sequence that holds byte `at` (so a cut never splits one).
std::size_t sequenceStart(std::string_view s, std::size_t at) {
    for (std::size_t back = 0; back < 4 && at >= back; ++back)
        if (std::size_t n = sequenceAt(s, at - back); n > back) return at - back;
    return at;
}

}  // namespace

std::string printable(std::string_view text, std::size_t most) {
    std::string out;
    if (text.size() <= most) {
        appendEscaped(out, text, 0, text.size());
        return out;
    }
    // The beginning says where, the end often why: keep two thirds of the one, a third of
    // the other.
    std::size_t head = sequenceStart(text, most * 2 / 3);
    std::size_t tail = sequenceStart(text, text.size() - most / 3);
    if (tail < head) tail = head;
    appendEscaped(out, text, 0, head);
    out += " ... (" + std::to_string(tail - head) + " bytes left out) ... ";
    appendEscaped(out, text, tail, text.size());
    return out;
}

}  // namespace ts
