// The player's coins: the one owner of their arithmetic. A wallet reads the balance once, as
// it is opened - a balance below 0, which no play makes (an edited, damaged or older store),
// read as 0 with one log line, the store keeping what it holds until the next change - and
// every change (coins earned in battle, a video's reward, a price paid in the shop)
// saturates at the 32-bit limits and is stored at once. Open one for each look or change.
#pragma once

#include "common/StoredKeys.h"

#include <optional>
#include <string>

class Wallet {
public:
    Wallet(ts::SettingsStore& store, ts::Log& log) : store_(store), balance_(read(store, log)) {}

    int balance() const { return balance_; }
    // Adds `coins` and gives the new balance.
    int add(long long coins) {
        balance_ = ts::addSaturating(balance_, coins);
        store_.setInt(keys::Coins, balance_);
        return balance_;
    }
    // Pays `price` when the balance covers it and gives the new balance; with too few coins
    // nothing changes.
    std::optional<int> pay(int price) {
        if (balance_ < price) return std::nullopt;
        return add(-static_cast<long long>(price));
    }

private:
    static int read(const ts::SettingsStore& store, ts::Log& log) {
        int coins = storedValue(store, keys::Coins);
        if (coins >= 0) return coins;
        log.write("Stored coins " + std::to_string(coins) + " are below 0: 0 is used");
        return 0;
    }

    ts::SettingsStore& store_;
    int balance_;
};
