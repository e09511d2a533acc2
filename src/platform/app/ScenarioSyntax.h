// The scenario files' syntax, private to the scenario runner: a line's tokens (words and
// quoted texts with their escapes; # outside quotes starts a comment), a text quoted back as
// the file would write it, the numbers a token may write, and the two ways a step ends early.
#pragma once

#include <string>
#include <vector>

namespace ts::scenario {

// A step the runner cannot carry out (exit 2) or an expectation that failed (exit 1).
struct StepError {
    std::string message;
};
struct ExpectFailure {
    std::string message;
};

struct Token {
    std::string text;
    bool quoted = false;
};

// The tokens of one line; a StepError for an unknown escape or an unterminated quote.
std::vector<Token> tokenize(const std::string& line);
// The text in quotes, with its quotes, backslashes and line breaks escaped.
std::string quote(const std::string& s);

// Numbers as a token writes them, the whole token and nothing else: false for anything
// else, for a value past its type's range (never clamped or wrapped) and for infinities.
bool parseNumber(const std::string& s, double& v);
bool parseInt(const std::string& s, long long& v);
// As the game's int and float fields hold them.
bool parseInt32(const std::string& s, int& v);
bool parseFloat(const std::string& s, float& v);

}  // namespace ts::scenario
