// SPDX-License-Identifier: Apache-2.0

#include "server/Diagnosis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "host/protocol/DiagnosisCoding.hpp"
#include "host/protocol/MessageChannel.hpp"
#include "platform/Bundle/Bundle.hpp"
#include "server/TokenKeychain.hpp"
#include "tests/support/Awaited.hpp"
#include "tests/support/InMemoryItemStore.hpp"
#include "tests/support/InMemoryUserDefaults.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/ScriptedURLSession.hpp"

namespace server {
namespace {

using platform::testing::InMemoryUserDefaults;
using platform::testing::ScriptedURLSession;

SharedDefaults defaultsWith(const boost::json::object& values) {
    return {std::make_unique<InMemoryUserDefaults>(values), "https://user:secret@server.example"};
}

class DiagnosisTest : public ::testing::Test {
  protected:
    Diagnosis diagnosed() { return platform::testing::awaited(diagnosis(defaultsWith({}), session_)); }

    platform::testing::InMemoryItemStore store_;
    platform::SecItemStore::Override override_{store_};
    platform::testing::ScopedEnvironment environment_{{"VELA_KEYCHAIN", std::nullopt}};
    std::shared_ptr<ScriptedURLSession> session_ = std::make_shared<ScriptedURLSession>();
};

TEST_F(DiagnosisTest, AsksTheServerOnceAndWithoutCredentials) {
    TokenKeychain().store("access", "refresh");
    session_->answer(404, "nothing here");
    const auto found = diagnosed();
    EXPECT_EQ(found.serverStatus, 404);
    EXPECT_EQ(found.credentials.state, CredentialState::stored);
    ASSERT_EQ(session_->requests().size(), 1U);
    const auto request = session_->requests().front();
    EXPECT_EQ(request.httpMethod, "GET");
    EXPECT_TRUE(request.headers.empty());
    EXPECT_EQ(request.httpBody, "");
    EXPECT_EQ(request.timeoutInterval, std::chrono::seconds(10));
    EXPECT_EQ(request.timeoutIntervalForResource, std::chrono::seconds(10));
}

TEST_F(DiagnosisTest, NamesWhatIsInUse) {
    session_->answer(200, "");
    const auto found = diagnosed();
    const auto& bundle = platform::Bundle::main();
    EXPECT_EQ(found.bundle, bundle.resourceFolder().string());
    EXPECT_EQ(found.isBundleWhole, bundle.infoDictionary().has_value());
    EXPECT_EQ(found.suite, suiteName());
    EXPECT_EQ(found.keychain, "embedded");
}

TEST_F(DiagnosisTest, SaysNothingSecretOfTheAddress) {
    session_->answer(200, "");
    EXPECT_EQ(diagnosed().serverAddress, "https://server.example");
}

TEST_F(DiagnosisTest, TellsACertificateFromANetworkThatIsAway) {
    session_->answer(platform::URLErrorCode::secureConnectionFailed);
    EXPECT_TRUE(diagnosed().isConnectionInsecure);
    session_->answer(platform::URLErrorCode::cannotFindHost);
    const auto away = diagnosed();
    EXPECT_FALSE(away.isConnectionInsecure);
    EXPECT_FALSE(away.serverFault.empty());
    EXPECT_EQ(away.serverStatus, std::nullopt);
}

TEST_F(DiagnosisTest, AnAddressThatIsNoneIsAskedNothing) {
    const auto found =
        platform::testing::awaited(diagnosis(defaultsWith({{"PONTAL_URL", "no address"}}), session_));
    EXPECT_TRUE(session_->requests().empty());
    EXPECT_EQ(found.serverFault, "it is no address");
}

TEST_F(DiagnosisTest, ComesOutOfItsJSONAsItWentIn) {
    Diagnosis whole = {.credentials = {.state = CredentialState::locked, .tokens = 7},
                       .keychain = "secret-service",
                       .serverAddress = "https://server.example",
                       .serverStatus = 200,
                       .serverFault = "why",
                       .isConnectionInsecure = true,
                       .bundle = "/bundle",
                       .isBundleWhole = true,
                       .suite = "group"};
    for (const auto& status : {std::optional(200), std::optional<int>()}) {
        whole.serverStatus = status;
        const auto object = host::diagnosisObject(whole);
        EXPECT_EQ(host::diagnosisObject(host::diagnosisFromValue(object)), object);
    }
}

TEST_F(DiagnosisTest, JSONOfAnotherShapeIsRefused) {
    const auto whole = host::diagnosisObject({});
    EXPECT_NO_THROW(host::diagnosisFromValue(whole));
    for (const auto& member : whole) {
        auto without = whole;
        without.erase(member.key());
        EXPECT_THROW(host::diagnosisFromValue(without), host::ProtocolError) << member.key();
        auto wrong = whole;
        wrong[member.key()] = boost::json::array();
        EXPECT_THROW(host::diagnosisFromValue(wrong), host::ProtocolError) << member.key();
    }
    EXPECT_THROW(host::diagnosisFromValue(nullptr), host::ProtocolError);
}

TEST(WantsNotifications, AsTheSettingSays) {
    const std::vector<std::pair<boost::json::value, bool>> cases = {
        {true, true}, {false, false}, {1, true},    {0, false},    {"true", true},  {"yes", true},
        {"on", true}, {"1", true},    {"0", false}, {"no", false}, {nullptr, false}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(wantsNotifications(defaultsWith({{"notifications", value}})), expected) << value;
    EXPECT_FALSE(wantsNotifications(defaultsWith({})));
}

}  // namespace
}  // namespace server
