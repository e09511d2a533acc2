// The scenario files' syntax: the tokenizer and the readers of numbers.
#include "platform/app/ScenarioSyntax.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ts::scenario {

// Splits a scenario line into tokens, writes a text back in quoted form and reads numbers from
// whole tokens. tokenize undoes quote: both know the same three escapes, for a line break, a quote
// and a backslash. Bad quoting ends in a StepError, while the number readers answer false and
// leave the message to the caller. parseInt32 and parseFloat narrow what parseInt and parseNumber
// have read.
std::vector<Token> tokenize(const std::string& line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;  // a comment starts where a token would
        Token t;
        // A quote opens a quoted text only where a token starts: a"b is one word with the quote in
        // it.
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash that ends the line is kept as plain text, and the missing closing
                // quote is then reported.
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    if (e == 'n') t.text += '\n';
                    else if (e == '"') t.text += '"';
                    else if (e == '\\') t.text += '\\';
                    else throw StepError{std::string("unknown escape \\") + e};
                } else {
                    t.text += d;
                }
            }
            if (!closed) throw StepError{"unterminated quoted text"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "\"";
}

bool parseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // "1.5x" fails because strtod stops at the x, and "1e999" because it overflows to infinity.
    return end && *end == '\0' && std::isfinite(v);
}

bool parseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old ERANGE would reject a good number.
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return end && *end == '\0' && errno != ERANGE;  // never a silently clamped value
}

bool parseInt32(const std::string& s, int& v) {
    long long w;
    if (!parseInt(s, w) || w < INT_MIN || w > INT_MAX) return false;
    v = static_cast<int>(w);
    return true;
}

bool parseFloat(const std::string& s, float& v) {
    double d;
    // The range is tested before the cast, which is undefined for a double outside float's range,
    // such as 1e39.
    if (!parseNumber(s, d) || std::fabs(d) > FLT_MAX) return false;
    v = static_cast<float>(d);
    return true;
}

}  // namespace ts::scenario
