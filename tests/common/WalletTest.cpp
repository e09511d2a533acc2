// The wallet: the balance as it reads (a balance below 0 read as 0 with one line, the store
// left as it is until a change), coins added and prices paid, saturating at the 32-bit limits
// and stored at once; a price the balance does not cover changes nothing.
#include "common/Wallet.h"

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

// A store holding `coins` (or no balance at all) and the log a wallet over it writes to.
struct Purse {
    ts::MemorySettingsStore store;
    ts::Log log;
    explicit Purse(std::optional<int> coins) {
        if (coins) store.setInt(keys::Coins, *coins);
    }
    Wallet open() { return Wallet(store, log); }
};

TEST(Wallet, TheBalanceReadsAsStoredAndOneBelowZeroAsZeroWithOneLine) {
    struct Case {
        std::optional<int> stored;
        int balance;
        std::vector<std::string> lines;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, 0, {}},
             {0, 0, {}},
             {1500, 1500, {}},
             {INT_MAX, INT_MAX, {}},
             {-5000, 0, {"Stored coins -5000 are below 0: 0 is used"}},
             {INT_MIN, 0, {"Stored coins -2147483648 are below 0: 0 is used"}},
         }) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        Purse p(c.stored);
        EXPECT_EQ(p.open().balance(), c.balance);
        EXPECT_EQ(p.log.lines(), c.lines);
        // Only a change writes the key.
        EXPECT_EQ(p.store.has(keys::Coins), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(p.store.getInt(keys::Coins), *c.stored);
        }
    }
}

TEST(Wallet, AddingStoresTheNewBalanceAndSaturates) {
    struct Case {
        int stored;
        long long add;
        int balance;
    };
    for (const Case& c : std::vector<Case>{
             {100, 200, 300},
             {-5000, 500, 500},  // added to the balance as it reads
             {INT_MAX - 10, 50, INT_MAX},
             {INT_MAX, INT_MAX, INT_MAX},
             {10, -30, -20},  // what the wallet is handed is added as it is
         }) {
        SCOPED_TRACE(std::to_string(c.stored) + " + " + std::to_string(c.add));
        Purse p(c.stored);
        Wallet wallet = p.open();
        EXPECT_EQ(wallet.add(c.add), c.balance);
        EXPECT_EQ(wallet.balance(), c.balance);
        EXPECT_EQ(p.store.getInt(keys::Coins), c.balance);
    }
}

TEST(Wallet, APriceIsPaidOnlyWhenTheBalanceCoversIt) {
    struct Case {
        int stored;
        int price;
        std::optional<int> balance;  // none: not paid
    };
    for (const Case& c : std::vector<Case>{
             {1000, 400, 600},
             {400, 400, 0},
             {399, 400, std::nullopt},
             {-5000, 0, 0},  // a price of nothing from a balance read as 0
             {-5000, 1, std::nullopt},
             {INT_MAX, INT_MAX, 0},
         }) {
        SCOPED_TRACE(std::to_string(c.stored) + " pays " + std::to_string(c.price));
        Purse p(c.stored);
        EXPECT_EQ(p.open().pay(c.price), c.balance);
        EXPECT_EQ(p.store.getInt(keys::Coins), c.balance.value_or(c.stored));
        // The balance is read once, as the wallet opens: one line for one below 0.
        EXPECT_EQ(p.log.lines().size(), c.stored < 0 ? 1u : 0u);
    }
}

}  // namespace
