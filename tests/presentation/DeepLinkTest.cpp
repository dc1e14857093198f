// SPDX-License-Identifier: Apache-2.0

#include "presentation/DeepLink.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace presentation {
namespace {

using Kind = DeepLink::Target::Kind;

TEST(DeepLink, IsReadAsWhatItWasMadeFor) {
    const std::pair<platform::URL, DeepLink::Target> rows[] = {
        {DeepLink::delivery("d 1"), {.kind = Kind::delivery, .id = "d%201", .query = "?referral=ios_widget"}},
        {DeepLink::order("42"), {.kind = Kind::order, .id = "42"}},
        {DeepLink::order("T3JkZXI6MQ=="), {.kind = Kind::order, .id = "T3JkZXI6MQ=="}},
        {DeepLink::order("\xF0\x9F\x93\xA6"), {.kind = Kind::order, .id = "%F0%9F%93%A6"}},
        {DeepLink::homeOrders(), {.kind = Kind::homeOrders}},
        {DeepLink::addDelivery(), {.kind = Kind::addDelivery}},
    };
    for (const auto& [link, target] : rows)
        EXPECT_EQ(DeepLink::read(link.absoluteString()), target) << link.absoluteString();
}

TEST(DeepLink, HasAPageForEachOfItsForms) {
    const std::pair<const char*, const char*> rows[] = {
        {"velaapp://delivery/d 1?referral=ios_widget", "/delivery/d%201?referral=ios_widget"},
        {"velaapp://delivery/1", "/delivery/1"},
        {"velaapp://order/42", "/order/42"},
        {"VelaApp://order/42", "/order/42"},
        {"velaapp://home_orders", "/orders"},
        {"velaapp://add_delivery", "/add_delivery"},
    };
    for (const auto& [link, page] : rows) {
        const auto target = DeepLink::read(link);
        ASSERT_TRUE(target) << link;
        EXPECT_EQ(target->page(), page);
    }
}

TEST(DeepLink, SaysInWordsWhatItIsFor) {
    EXPECT_EQ(DeepLink::read("velaapp://order/42")->words(), "the order 42");
    EXPECT_EQ(DeepLink::read("velaapp://home_orders")->words(), "your orders");
}

TEST(DeepLink, IsNoOtherText) {
    for (const char* text : {
             "",
             "order/1",
             "velaapp:",
             "velaapp:order/1",
             "velaapp:/order/1",
             "velaapp:///order/1",
             "velaapp://",
             "velaapp://elsewhere/1",
             "velaapp://orders",
             "velaapp://order",
             "velaapp://order/",
             "velaapp://order//1",
             "velaapp://order/1/",
             "velaapp://order/1/2",
             "velaapp://order/.",
             "velaapp://order/..",
             "velaapp://order/%2e%2E",
             "velaapp://order/a%2Fb",
             "velaapp://order/a%5cb",
             "velaapp://order/a\\b",
             "velaapp://order/1?",
             "velaapp://order/1?a=b",
             "velaapp://order/1?referral=ios_widget",
             "velaapp://delivery/1?referral=other",
             "velaapp://delivery/1?referral=ios_widget&a=b",
             "velaapp://delivery/1?referral=ios_widget?referral=ios_widget",
             "velaapp://delivery/?referral=ios_widget",
             "velaapp://order/1#c",
             "velaapp://person@order/1",
             "velaapp://person:word@order/1",
             "velaapp://order:80/1",
             "velaapp://order:/1",
             "velaapp://order.example/1",
             "velaapp://orderly/1",
             "velaapp://home_orders/",
             "velaapp://home_orders/1",
             "velaapp://home_orders?a=b",
             "velaapp://order/1\n",
             "velaapp://order/1\t2",
             "velaapp://order/a%0Ab",
             "velaapp://order/a%00b",
             "velaapp://order/a%7Fb",
             "velaapp://order/a%C2%85b",
             "velaapp://order/%FF",
             "velaapp://order/\xFF",
             "velaapp://order/%ED%A0%80",
             "https://order/1",
             "file:///order/1",
             "javascript:velaapp://order/1",
             "velaapp:velaapp://order/1",
             "velaapp://velaapp://order/1",
             "velaapp://order/https://elsewhere.example/",
             "--velaapp://order/1",
         })
        EXPECT_EQ(DeepLink::read(text), std::nullopt) << text;
}

TEST(DeepLink, HoldsNoNul) {
    EXPECT_EQ(DeepLink::read(std::string("velaapp://order/1\0", 18)), std::nullopt);
}

TEST(DeepLink, IsAsLongAsItMayBe) {
    const std::string start = "velaapp://order/";
    EXPECT_TRUE(DeepLink::read(start + std::string(DeepLink::longestIdentifier, 'a')));
    EXPECT_FALSE(DeepLink::read(start + std::string(DeepLink::longestIdentifier + 1, 'a')));
    EXPECT_FALSE(DeepLink::read(start + std::string(1 << 20, 'a')));
}

}  // namespace
}  // namespace presentation
