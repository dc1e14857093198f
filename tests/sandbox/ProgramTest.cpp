// SPDX-License-Identifier: Apache-2.0

// The program itself, as a person or a script starts it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/sandbox/RunningSandbox.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct Outcome {
    int status;
    std::string output;
    std::string errors;
};

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

class Program : public testing::Test {
  public:
    ~Program() override {
        for (const pid_t child : children_) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }

  protected:
    Program() {
        char pattern[] = "/tmp/vela-sandbox-XXXXXX";
        folder_ = mkdtemp(pattern);
    }

    std::filesystem::path path(const std::string& name) const { return folder_ / name; }

    pid_t start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), SANDBOX_PROGRAM);
        const pid_t child = fork();
        if (child == 0) {
            redirect(STDOUT_FILENO, "output");
            redirect(STDERR_FILENO, "errors");
            std::vector<char*> pointers;
            for (std::string& argument : arguments) pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            execv(SANDBOX_PROGRAM, pointers.data());
            _exit(127);
        }
        children_.push_back(child);
        return child;
    }

    Outcome end(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        std::erase(children_, child);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), contentsOf(path("output")),
                contentsOf(path("errors"))};
    }

    Outcome run(const std::vector<std::string>& arguments) { return end(start(arguments)); }

    /// Waits for the ready file; the program's end is awaited no longer than it lives.
    std::string ready() const {
        while (!std::filesystem::exists(path("ready"))) {
            if (waitpid(children_.back(), nullptr, WNOHANG) != 0) return {};
            std::this_thread::sleep_for(5ms);
        }
        return contentsOf(path("ready"));
    }

  private:
    void redirect(int descriptor, const std::string& name) const {
        const int file = open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, descriptor);
    }

    std::filesystem::path folder_;
    std::vector<pid_t> children_;
};

TEST_F(Program, PrintsCredentialsAsTheCompanionReadsThem) {
    const Outcome outcome = run({"--print-credentials"});
    EXPECT_EQ(outcome.status, 0);
    const boost::json::object tokens = boost::json::parse(outcome.output).as_object();
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(tokens.at("accessToken").is_string());
    EXPECT_TRUE(tokens.at("refreshToken").is_string());
}

TEST_F(Program, ServesWhereItsReadyFileSaysUntilItIsToldToEnd) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const pid_t program = start({"--scenario", "one", "--ready-file", path("ready")});
        const std::string baseURL = ready();
        ASSERT_EQ(baseURL.rfind("http://127.0.0.1:", 0), 0u);
        tests::Connection connection(baseURL);
        connection.send(tests::requestText("GET", "/", {}, {}));
        EXPECT_EQ(connection.receive().status, 200);
        kill(program, signal);
        const Outcome outcome = end(program);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, baseURL + "\n");
        EXPECT_FALSE(std::filesystem::exists(path("ready")));
    }
}

TEST_F(Program, ShowsTheEventsOfARunningSandbox) {
    const pid_t program = start({"--scenario", "empty", "--ready-file", path("ready")});
    const std::string baseURL = ready();
    const Outcome byFile = run({"events", "--ready-file", path("ready")});
    EXPECT_EQ(byFile.status, 0);
    EXPECT_TRUE(boost::json::parse(byFile.output).as_object().contains("events"));
    EXPECT_EQ(run({"events", "--url", baseURL}).output, byFile.output);
    setenv("BASE_URL", baseURL.c_str(), 1);
    EXPECT_EQ(run({"events"}).output, byFile.output);
    unsetenv("BASE_URL");
    kill(program, SIGTERM);
    end(program);
    EXPECT_EQ(run({"events", "--url", baseURL}).status, 1);
    EXPECT_EQ(run({"events"}).status, 1);
    EXPECT_EQ(run({"events", "--url", "nowhere"}).status, 1);
    const Outcome unreachable = run({"events", "--url", "http://us:secret@127.0.0.1:1"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_THAT(unreachable.errors, Not(HasSubstr("secret")));
    EXPECT_THAT(run({"events", "--url", "http://us:secret\xEF\xBC\xA0h/"}).errors, Not(HasSubstr("secret")));
}

TEST_F(Program, WritesWhatAnHTTPSClientMustTrust) {
    const pid_t program = start({"--tls", "--ready-file", path("ready"), "--ca-file", path("ca.pem"),
                                 "--ca-folder", path("trusted")});
    const std::string baseURL = ready();
    EXPECT_THAT(contentsOf(path("ca.pem")), HasSubstr("BEGIN CERTIFICATE"));
    EXPECT_FALSE(std::filesystem::is_empty(path("trusted")));
    EXPECT_EQ(run({"events", "--url", baseURL, "--ca-file", path("ca.pem")}).status, 0);
    EXPECT_EQ(run({"events", "--url", baseURL}).status, 1);
    kill(program, SIGTERM);
    end(program);
}

TEST_F(Program, WritesItsBundleOverOneWhoseResourcesAreGone) {
    const std::filesystem::path bundle = path("bundle");
    std::filesystem::create_directory(bundle);
    std::filesystem::create_symlink("/nonexistent/fonts.conf", bundle / "fonts.conf");
    std::ofstream(bundle / "Assets.catalogue") << "a person's own";
    const pid_t program = start({"--bundle", bundle, "--ready-file", path("ready")});
    EXPECT_FALSE(ready().empty());
    kill(program, SIGTERM);
    EXPECT_EQ(end(program).errors, "");
    EXPECT_TRUE(std::filesystem::exists(bundle / "fonts.conf"));
    EXPECT_EQ(contentsOf(bundle / "Assets.catalogue"), "a person's own");
}

TEST_F(Program, EndsByItself) {
    EXPECT_EQ(run({"--stop-after", "1"}).status, 0);
}

TEST_F(Program, EndsWithItsParent) {
    const pid_t parent = fork();
    if (parent == 0) {
        start({"--stop-with-parent", "--ready-file", path("ready")});
        ready();
        _exit(0);
    }
    waitpid(parent, nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::filesystem::exists(path("ready")) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(std::filesystem::exists(path("ready")));
}

TEST_F(Program, EndsAtOnceWithAProcessThatHasEnded) {
    const pid_t other = fork();
    if (other == 0) _exit(0);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(run({"--stop-with", std::to_string(other), "--stop-after", "20"}).status, 0);
    EXPECT_EQ(run({"--stop-with", "0"}).status, 2);
}

TEST_F(Program, NamesTheWordThatIsUnknown) {
    EXPECT_THAT(run({"bogus"}).errors,
                StartsWith("vela-sandbox: there is no command \"bogus\"; there is events\n"));
    EXPECT_THAT(run({"evnets"}).errors, HasSubstr("did you mean \"events\"?"));
    EXPECT_THAT(run({"--scenarios"}).errors, HasSubstr("did you mean \"--scenario\"?"));
    EXPECT_EQ(run({"bogus"}).status, 2);
}

TEST_F(Program, ReportsWrongUsageAndFailure) {
    EXPECT_EQ(run({"--nonsense"}).status, 2);
    EXPECT_EQ(run({"--unauthorized", "maybe"}).status, 2);
    EXPECT_EQ(run({"--status", "99"}).status, 2);
    EXPECT_EQ(run({"--redirect", "home"}).status, 2);
    const Outcome outcome = run({"--scenario", "no-such"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("no-such"));
    EXPECT_EQ(run({"--ready-file", path("no/such/folder/ready")}).status, 1);
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output, HasSubstr("Example:"));
}

}  // namespace
