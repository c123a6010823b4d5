// SPDX-License-Identifier: GPL-3.0-or-later
// The chooser among sources over scripted sources and an injected clock: each country's order,
// what passes a source over and what ends the lookup, the rests after refusals, the deadline.
#include <gtest/gtest.h>

#include <deque>

#include "SourceChooser.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;

// A source that gives the answers it is handed, one per lookup, the last one again and again.
class ScriptedSource : public QuoteSource {
  public:
    explicit ScriptedSource(std::string price) { answers.push_back(Price(std::move(price))); }
    static SourceAnswer Price(std::string price) {
        ShareQuote quote;
        quote.price = std::move(price);
        quote.closes = {{1, 1.0}};
        return SourceAnswer::Found(quote);
    }
    static SourceAnswer Refused() {
        SourceAnswer answer = SourceAnswer::Failed("refused (status 429)");
        answer.refused = true;
        return answer;
    }
    SourceAnswer LookupWithin(const ShareSymbol&, bool, Deadline) override {
        ++calls;
        SourceAnswer answer = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return answer;
    }
    std::deque<SourceAnswer> answers;
    int calls = 0;
};

class SourceChooserTest : public ::testing::Test {
  protected:
    SourceChooser Make(const char* file, bool finnhubKey = true) {
        return SourceChooser(
            {{SourceId::Yahoo, &yahoo},
             {SourceId::Nasdaq, &nasdaq},
             {SourceId::Finnhub, &finnhub, finnhubKey},
             {SourceId::TwelveData, &twelve},
             {SourceId::AlphaVantage, &alpha}},
            ParseSourcesSettings(file), [this] { return now; },
            [this] { return 1'800'000'000 + (now - start) / 1s; });
    }
    std::string Price(SourceChooser& chooser, const char* country) {
        const SourceAnswer answer = chooser.Lookup({country, "ABC"}, true);
        return answer.outcome == Outcome::Found ? answer.quote.price : "(" + answer.reason + ")";
    }
    ScriptedSource yahoo{"yahoo"}, nasdaq{"nasdaq"}, finnhub{"finnhub"}, twelve{"twelve"},
        alpha{"alpha"};
    const std::chrono::steady_clock::time_point start =
        std::chrono::steady_clock::time_point{} + 1000h;
    std::chrono::steady_clock::time_point now = start;
};

TEST_F(SourceChooserTest, EachCountryItsOwnOrder) {
    yahoo.answers = {SourceAnswer::Failed("status 500")};
    auto chooser = Make(
        "[Order]\nGB=yahoo,twelvedata\nDE=alphavantage,finnhub\n"
        "*=yahoo,finnhub,twelvedata\n");
    const struct {
        const char* country;
        const char* price;
    } cases[] = {
        {"GB", "twelve"}, {"gb", "twelve"}, {"DE", "alpha"}, {"JP", "finnhub"}, {"US", "finnhub"}};
    for (const auto& c : cases) EXPECT_EQ(Price(chooser, c.country), c.price) << c.country;
    EXPECT_EQ(yahoo.calls, 4);  // not in DE's order
    EXPECT_EQ(nasdaq.calls, 0);
    EXPECT_EQ(chooser.Served().at("GB:ABC").source, SourceId::TwelveData);
    EXPECT_EQ(chooser.Served().at("DE:ABC").source, SourceId::AlphaVantage);
}

TEST_F(SourceChooserTest, WhatPassesASourceOverAndWhatEndsTheLookup) {
    const struct {
        const char* what;
        SourceAnswer first;
        const char* price;  // "" for no price
        int secondCalls;
    } cases[] = {
        {"a failure", SourceAnswer::Failed("no price in the answer"), "twelve", 1},
        {"a refusal", ScriptedSource::Refused(), "twelve", 1},
        {"over its pace", SourceAnswer::Failed("not asked: over its pace of 8 a minute"), "twelve",
         1},
        {"no such share", SourceAnswer::NotFound("no such symbol"), "", 0},
        {"no network", SourceAnswer::Failed("no network", true), "", 0},
        {"cut off at the deadline", SourceAnswer::Failed("no answer within 2 s", false, true), "",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        yahoo = ScriptedSource("yahoo");
        twelve = ScriptedSource("twelve");
        yahoo.answers = {c.first};
        auto chooser = Make("[Order]\nGB=yahoo,twelvedata\n");
        const SourceAnswer answer = chooser.Lookup({"GB", "ABC"}, true);
        EXPECT_EQ(answer.outcome == Outcome::Found ? answer.quote.price : "", c.price);
        EXPECT_EQ(twelve.calls, c.secondCalls);
        if (answer.outcome == Outcome::Failed) {
            // A page without a network says so first, as the source said it.
            if (c.first.noNetwork) EXPECT_EQ(answer.reason, c.first.reason);
            EXPECT_EQ(answer.noNetwork, c.first.noNetwork);
            EXPECT_EQ(answer.outOfTime, c.first.outOfTime);
        }
    }
}

TEST_F(SourceChooserTest, NoStepStartsOnceTheDeadlineHasCome) {
    yahoo.answers = {SourceAnswer::Failed("status 500")};
    auto chooser = Make("[Order]\nGB=yahoo,twelvedata\n");
    const SourceAnswer inTime =
        chooser.LookupWithin({"GB", "ABC"}, true, std::chrono::steady_clock::now() + 1h);
    EXPECT_EQ(inTime.quote.price, "twelve");
    // The first source failed by itself with the deadline past: the next is not asked.
    const SourceAnswer late =
        chooser.LookupWithin({"GB", "ABC"}, true, std::chrono::steady_clock::now() - 1ms);
    EXPECT_EQ(late.outcome, Outcome::Failed);
    EXPECT_TRUE(late.outOfTime);
    EXPECT_EQ(twelve.calls, 1);
}

TEST_F(SourceChooserTest, ASourceThatRefusedRestsLongerEachTime) {
    twelve.answers = {ScriptedSource::Refused()};
    auto chooser = Make("[Order]\nGB=twelvedata,alphavantage\n");
    // Rests of 1, 2, 4, ... minutes, at most an hour: asked again only when each has passed.
    std::vector<int> restMinutes;
    for (int refusal = 0; refusal < 9; ++refusal) {
        EXPECT_EQ(Price(chooser, "GB"), "alpha");
        const int callsAfterRefusal = twelve.calls;
        int minutes = 0;
        while (twelve.calls == callsAfterRefusal) {
            now += 1min;
            ++minutes;
            Price(chooser, "GB");
        }
        // The lookup that asked it again was refused again: the next rest is from there.
        restMinutes.push_back(minutes);
    }
    EXPECT_EQ(restMinutes, (std::vector<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    const std::vector<ChooserSourceState> states = chooser.States();
    const auto state = std::find_if(states.begin(), states.end(),
                                    [](const auto& s) { return s.id == SourceId::TwelveData; });
    ASSERT_NE(state, states.end());
    EXPECT_GT(state->restingUntil, 0);
    EXPECT_NE(state->failureReason.find("429"), std::string::npos);

    // A price ends the rests: the next refusal rests a minute again.
    now += 2h;
    twelve.answers = {ScriptedSource::Price("twelve"), ScriptedSource::Refused()};
    EXPECT_EQ(Price(chooser, "GB"), "twelve");
    EXPECT_EQ(Price(chooser, "GB"), "alpha");  // refused
    now += 1min;
    const int before = twelve.calls;
    Price(chooser, "GB");
    EXPECT_EQ(twelve.calls, before + 1);
}

TEST_F(SourceChooserTest, ASourceWithoutItsKeyIsNeverAsked) {
    auto chooser = Make("[Order]\nUS=finnhub,nasdaq\n", false);
    EXPECT_EQ(Price(chooser, "US"), "nasdaq");
    EXPECT_EQ(finnhub.calls, 0);
    auto only = Make("[Order]\nUS=finnhub\n", false);
    EXPECT_EQ(only.Lookup({"US", "ABC"}, false).outcome, Outcome::Failed);
}

}  // namespace
}  // namespace quotelark::quoteserver
