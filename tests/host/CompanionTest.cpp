// SPDX-License-Identifier: Apache-2.0

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/host/Person.hpp"

namespace host {
namespace {

class Companion : public Person {
  protected:
    std::string status() {
        const auto result = companion({"status"});
        EXPECT_EQ(result.status, 0) << result.errors;
        return result.output;
    }
    static constexpr const char* hidden = "(not shown: it may hold a password)";
    static constexpr const char* noURL = "(not shown: it is no URL)";

    bool says(const std::string& line) {
        return ("\n" + status()).find("\n" + line + "\n") != std::string::npos;
    }
};

TEST_F(Companion, SignsInAndOut) {
    EXPECT_TRUE(says("signed in: no"));
    signIn();
    EXPECT_TRUE(says("signed in: yes"));
    EXPECT_TRUE(says("access token: stored"));
    EXPECT_TRUE(says("refresh token: stored"));
    EXPECT_TRUE(says("user id: 12345"));
    const auto out = companion({"sign-out"});
    EXPECT_EQ(out.status, 0) << out.errors;
    EXPECT_TRUE(says("signed in: no"));
    EXPECT_TRUE(says("refresh token: none"));
    EXPECT_TRUE(says("user id: none"));
}

TEST_F(Companion, SignsInIntoTheOlderLocation) {
    EXPECT_EQ(companion({"sign-in", "--legacy"}, credentials).status, 0);
    EXPECT_TRUE(says("access token: none"));
    EXPECT_TRUE(says("legacy access token: stored"));
    EXPECT_TRUE(says("legacy refresh token: stored"));
    EXPECT_EQ(companion({"sign-out"}).status, 0);
    EXPECT_TRUE(says("legacy access token: none"));
    EXPECT_TRUE(says("legacy refresh token: none"));
}

TEST_F(Companion, ReplacesAnEarlierSignInWhereverItLay) {
    EXPECT_EQ(companion({"sign-in", "--legacy"}, credentials).status, 0);
    signIn();
    EXPECT_TRUE(says("legacy access token: none"));
    EXPECT_EQ(companion({"sign-in"}, credentials).status, 0);
    EXPECT_TRUE(says("user id: none"));
}

TEST_F(Companion, RefusesWhatIsNoPairOfTokens) {
    signIn();
    const char* inputs[] = {
        "",
        "not JSON",
        "[]",
        "{}",
        R"({"accessToken":"a"})",
        R"({"accessToken":"a","refreshToken":7})",
        R"({"accessToken":"","refreshToken":"b"})",
        R"({"accessToken":"a","refreshToken":"b","more":1})",
        "{\"accessToken\":\"\xff\",\"refreshToken\":\"b\"}",
    };
    for (const auto* input : inputs) {
        const auto result = companion({"sign-in"}, input);
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_TRUE(result.errors.starts_with("vela-companion: ")) << input;
        EXPECT_EQ(result.output, "") << input;
    }
    EXPECT_EQ(companion({"sign-in"}, std::string(1 << 20, ' ')).status, 1);
    EXPECT_TRUE(says("user id: 12345"));
}

TEST_F(Companion, RefusesTokensThatNoRequestCanCarry) {
    signIn();
    for (const auto* character : {"\\u0000", "\\n", "\\r", "\\t", "\\u001b", "\\u001f", "\\u007f"}) {
        for (const std::string bad : {"accessToken", "refreshToken"}) {
            const std::string good = bad == "accessToken" ? "refreshToken" : "accessToken";
            const auto result = companion({"sign-in"}, R"({")" + good + R"(":"secret-good",")" + bad +
                                                           R"(":"secret-)" + character + R"(bad"})");
            EXPECT_EQ(result.status, 1) << character;
            EXPECT_NE(result.errors.find("the input's \"" + bad + "\" holds a control character"),
                      std::string::npos)
                << result.errors;
            EXPECT_EQ(result.errors.find("secret-"), std::string::npos) << result.errors;
        }
    }
    EXPECT_TRUE(says("user id: 12345"));
}

TEST_F(Companion, NamesTheKeychainsThereAre) {
    environment["VELA_KEYCHAIN"] = "bogus";
    for (const char* command : {"status", "sign-in", "sign-out"}) {
        const auto result = companion({command}, credentials);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_NE(result.errors.find("VELA_KEYCHAIN names no keychain: it may be embedded or secret-service"),
                  std::string::npos)
            << result.errors;
    }
    const auto result = widget({"timeline"});
    EXPECT_NE(result.errors.find("with reason notAvailable"), std::string::npos) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(keychainFile()));
}

TEST_F(Companion, NeverPrintsAToken) {
    signIn();
    std::string everything;
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"status"}, {"--help"}, {"defaults", "read", "userId"}, {"sign-in", "--help"}}) {
        const auto result = companion(arguments);
        everything += result.output + result.errors;
    }
    everything += companion({"sign-in"}, credentials).output;
    EXPECT_EQ(everything.find("secret-"), std::string::npos);
}

TEST_F(Companion, KeepsItsFilesToThePerson) {
    signIn();
    for (const auto& file : {keychainFile(), defaultsFile()}) {
        struct stat status = {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
        ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0) << file;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << file;
    }
}

TEST_F(Companion, KeepsNoDeletedTokenInTheFile) {
    signIn();
    EXPECT_EQ(companion({"sign-out"}).status, 0);
    for (const auto& file : std::filesystem::directory_iterator(keychainFile().parent_path())) {
        std::ifstream stream(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)), {});
        EXPECT_EQ(bytes.find("secret-"), std::string::npos) << file.path();
    }
}

TEST_F(Companion, ReadsWritesAndDeletesDefaults) {
    EXPECT_EQ(companion({"defaults", "read", "PONTAL_URL"}).status, 1);
    EXPECT_EQ(companion({"defaults", "write", "PONTAL_URL", "http://127.0.0.1:8080"}).status, 0);
    EXPECT_EQ(companion({"defaults", "read", "PONTAL_URL"}).output, "http://127.0.0.1:8080\n");
    EXPECT_EQ(companion({"defaults", "write", "--integer", "count", "--", "-7"}).status, 0);
    EXPECT_EQ(companion({"defaults", "read", "count"}).output, "-7\n");
    EXPECT_EQ(companion({"defaults", "write", "dash", "--", "-x"}).status, 0);
    EXPECT_EQ(companion({"defaults", "read", "dash"}).output, "-x\n");
    EXPECT_EQ(companion({"defaults", "write", "empty", ""}).status, 0);
    EXPECT_EQ(companion({"defaults", "read", "empty"}).output, "\n");
    EXPECT_EQ(companion({"defaults", "delete", "PONTAL_URL"}).status, 0);
    EXPECT_EQ(companion({"defaults", "read", "PONTAL_URL"}).status, 1);
    EXPECT_EQ(companion({"defaults", "delete", "PONTAL_URL"}).status, 0);
}

TEST_F(Companion, RefusesAnIntegerThatIsNone) {
    for (const auto* text : {"", "x", "1.5", "9223372036854775808", "1 "})
        EXPECT_EQ(companion({"defaults", "write", "--integer", "count", text}).status, 2) << text;
}

TEST_F(Companion, ExitsWithTwoOnWrongUsage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"sign"}, {"sign-in", "token"}, {"defaults"}, {"defaults", "write", "key"}, {"open"}}) {
        const auto result = companion(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors, "");
    }
}

TEST_F(Companion, HelpsWithAnExampleForEveryCommand) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"},
                                                                       {"sign-in", "--help"},
                                                                       {"sign-out", "--help"},
                                                                       {"status", "--help"},
                                                                       {"defaults", "--help"},
                                                                       {"defaults", "read", "--help"},
                                                                       {"defaults", "write", "--help"},
                                                                       {"defaults", "delete", "--help"},
                                                                       {"open", "--help"}}) {
        const auto result = companion(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("Example:\n"), std::string::npos) << arguments.front();
    }
}

TEST_F(Companion, FindsTheAccountServersPageForEachLink) {
    const std::pair<const char*, const char*> rows[] = {
        {"velaapp://order/42", "http://127.0.0.1:9/order/42\n"},
        {"velaapp://delivery/d 1?referral=ios_widget",
         "http://127.0.0.1:9/delivery/d%201?referral=ios_widget\n"},
        {"velaapp://home_orders", "http://127.0.0.1:9/orders\n"},
        {"velaapp://add_delivery", "http://127.0.0.1:9/add_delivery\n"},
        {"https://shop.example/x", "https://shop.example/x\n"},
    };
    for (const auto& [link, page] : rows)
        EXPECT_EQ(companion({"open", "--print", link}).output, page) << link;
    for (const auto* link :
         {"file:///etc/passwd", "velaapp://elsewhere/1", "javascript:alert(1)", "not a link",
          "http://shop.example/x", "velaapp://order/1/2", "velaapp://order/a%2Fb", "https:x"})
        EXPECT_EQ(companion({"open", "--print", link}).status, 1) << link;
}

TEST_F(Companion, SaysSoWhenTheKeychainCannotBeUsed) {
    signIn();
    std::ofstream(keychainFile(), std::ios::trunc)
        << "this is no keychain, but it is long enough to be looked at";
    EXPECT_EQ(companion({"sign-in"}, credentials).status, 1);
    EXPECT_EQ(companion({"sign-out"}).status, 1);
    EXPECT_EQ(companion({"status"}).status, 1);
    std::ifstream stream(keychainFile());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stream)), {}),
              "this is no keychain, but it is long enough to be looked at");
}

TEST_F(Companion, SaysSoWhereSomethingOfThePersonStays) {
    namespace fs = std::filesystem;
    const auto left = folder.path() / "vela-widget/entry.json";
    fs::create_directories(left);
    for (const auto& each : {folder.path(), left.parent_path()}) fs::permissions(each, fs::perms::owner_all);
    environment["XDG_RUNTIME_DIR"] = folder.path().string();
    EXPECT_EQ(companion({"sign-in"}, credentials).status, 1);
    const auto result = companion({"sign-out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "vela-companion: signed out, but what a live host left is still there: what lies in " +
                  left.parent_path().string() + " cannot be removed: Is a directory\n");
    EXPECT_THAT(companion({"status"}).output, ::testing::HasSubstr("signed in: no"));
    fs::remove(left);
    EXPECT_EQ(companion({"sign-out"}).status, 0);
    EXPECT_FALSE(fs::exists(left.parent_path()));
}

TEST_F(Companion, SaysSoWhereNoDataFolderCanBeHad) {
    environment["XDG_DATA_HOME"] = "/dev/null";
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"status"},
                                                                       {"sign-in"},
                                                                       {"sign-out"},
                                                                       {"defaults", "read", "a"},
                                                                       {"defaults", "write", "a", "b"},
                                                                       {"defaults", "delete", "a"},
                                                                       {"open", "velaapp://order/1"}}) {
        const auto result = companion(arguments, credentials);
        EXPECT_EQ(result.status, 1) << arguments.front();
        EXPECT_NE(result.errors.find("vela-companion: "), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("/dev/null"), std::string::npos) << result.errors;
    }
}

TEST_F(Companion, ShowsNoUserInformationOfAnAddress) {
    const std::pair<const char*, const char*> rows[] = {
        {"https://account.example", "https://account.example"},
        {"https://account.example:8443/base?a=b", "https://account.example:8443/base?a=b"},
        {"https://user:secret@account.example", "https://account.example"},
        {"https://user:secret@account.example:8443/base", "https://account.example:8443/base"},
        {"https://secret@account.example/", "https://account.example/"},
        {"https://us%40er:sec%3Aret@account.example", "https://account.example"},
        {"https://user:sec@ret@account.example", "https://account.example"},
        {"HTTPS://user:secret@[::1]:1/", "HTTPS://[::1]:1/"},
        {"https://user:secret@account.example:port", noURL},
        {"https://user:secret%40account.example", noURL},
        {"https://secret%40account.example", hidden},
        {"https://user:1/secret@account.example", hidden},
        {"https://account.example/@secret", hidden},
        {"https:user:secret@account.example", hidden},
        {"https:/user:secret@account.example", hidden},
        {"user:secret@account.example", hidden},
        {"//user:secret@account.example", noURL},
        {"secret@account.example", noURL},
        {"account.example", noURL},
        {"", noURL},
        {"https://user:secret\xEF\xBC\xA0"
         "account.example/",
         noURL},
        {"https://secret\xEF\xBC\xA0"
         "account.example/",
         hidden},
        {"https://secret%EF%BC%A0account.example/", hidden},
        {"https://secret\xEF\xB9\xAB"
         "account.example/",
         hidden},
        {"https://secret%2540account.example/", hidden},
        {"https://secret%252540account.example/", hidden},
        {"https://user:1/secret%EF%BC%A0account.example/", hidden},
        {"https://b\xC3\xBC"
         "cher.example",
         "https://b%C3%BCcher.example"},
    };
    for (const auto& [address, shown] : rows) {
        EXPECT_EQ(companion({"defaults", "write", "PONTAL_URL", address}).status, 0);
        EXPECT_TRUE(says(std::string("account server: ") + shown)) << address << "\n" << status();
    }
    EXPECT_EQ(companion({"defaults", "delete", "PONTAL_URL"}).status, 0);
    environment["BASE_URL"] = "http://user:secret@127.0.0.1:9";
    EXPECT_TRUE(says("account server: http://127.0.0.1:9"));
    EXPECT_EQ(companion({"open", "--print", "velaapp://order/42"}).output, "http://127.0.0.1:9/order/42\n");
}

TEST_F(Companion, LosesNothingOfADamagedDefaultsFile) {
    std::filesystem::create_directories(defaultsFile().parent_path());
    std::ofstream(defaultsFile()) << R"({"PONTAL_URL": "http://half)";
    EXPECT_EQ(companion({"defaults", "write", "a", "b"}).status, 1);
    EXPECT_EQ(companion({"defaults", "read", "PONTAL_URL"}).status, 1);
    std::ifstream stream(defaultsFile());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stream)), {}), R"({"PONTAL_URL": "http://half)");
}

TEST_F(Companion, SaysWhatToDoAboutAKeyringThatIsNotThere) {
    environment["VELA_KEYCHAIN"] = "secret-service";
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    for (const auto& result :
         {companion({"sign-in"}, credentials), companion({"status"}), companion({"sign-out"})}) {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find("the desktop's keyring does not answer: start it, anew where it hangs"),
                  std::string::npos)
            << result.errors;
    }
}

}  // namespace
}  // namespace host
