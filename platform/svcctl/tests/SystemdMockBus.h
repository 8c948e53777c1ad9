/*
 * Gives each test a bus of its own and helpers to drive and inspect the mock on it. SetUp starts
 * the daemon, waits for its address line, points the environment at it, starts the mock, and waits
 * until the mock owns systemd's bus name; each step relies on the one before. The fixture talks to
 * the mock over its own connection, bus_, apart from the one under test. TearDown undoes all this,
 * also after a SetUp that stopped halfway.
 */
#pragma once
// A private D-Bus daemon with a mock of systemd's manager on it (systemd_mock.py), made the
// system bus of this process for one test and stopped with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class SystemdMockBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/fg-svcctl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::string address = "unix:path=" + folder_ + "/bus";
    // The socket file exists from bind on, before the daemon listens; the printed address is
    // what says it takes connections.
    int ready[2];
    // Close-on-exec keeps both ends out of the children; the daemon gets the write end as the
    // descriptor 3 that spawn sets up.
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    daemon_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address,
                     "--print-address=3"},
                    ready[1]);
    // With this copy left open, a daemon that dies early would never produce an end of input, and
    // the wait would run its full 30 seconds.
    close(ready[1]);
    const bool listening = printsALine(ready[0], std::chrono::seconds(30));
    close(ready[0]);
    ASSERT_TRUE(listening) << "the bus daemon did not come up";
    // Set before the mock is spawned, which inherits it, and before a derived fixture opens the
    // manager under test.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    mock_ = spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", FG_SVCCTL_MOCK_TEMPLATE});
    ASSERT_EQ(sd_bus_new(&bus_), 0);
    ASSERT_GE(sd_bus_set_address(bus_, address.c_str()), 0);
    // Makes the connection introduce itself to the daemon, without which it could not call other
    // peers; this has to come before the start.
    ASSERT_GE(sd_bus_set_bus_client(bus_, 1), 0);
    ASSERT_GE(sd_bus_start(bus_), 0);
    // The mock is a separate process that takes a while to claim its name. A failed query leaves
    // owned at 0 and counts as "not yet".
    ASSERT_TRUE(waitFor([&] {
      sd_bus_error error{};
      sd_bus_message* reply = nullptr;
      // sd-bus reads a D-Bus boolean into an int, so a bool here would be overwritten past its
      // end.
      int owned = 0;
      if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", &error, &reply, "s", "org.freedesktop.systemd1") >= 0)
        sd_bus_message_read(reply, "b", &owned);
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
      return owned != 0;
    })) << "the mock did not come up";
  }

  void TearDown() override {
    sd_bus_flush_close_unref(bus_);
    for (pid_t pid : {mock_, daemon_}) {
      // gtest runs TearDown even when SetUp failed, so a process may never have started. kill with
      // -1 would signal every process this user may signal.
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      // Reaps the child, so no zombie is left and the process is gone before its folder is
      // removed.
      waitpid(pid, nullptr, 0);
    }
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::error_code ignored;
    // The error_code form does not throw, so a leftover file cannot fail the test.
    std::filesystem::remove_all(folder_, ignored);
  }

  // A unit that becomes active startSeconds after a start (never when negative) and inactive
  // stopSeconds after a stop.
  void addUnit(const std::string& name, double startSeconds, double stopSeconds) {
    sd_bus_error error{};
    // "sdd" stands for one string and two doubles, which is why the delays must be passed as
    // double and not as int.
    int result = sd_bus_call_method(bus_, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                    "org.freedesktop.DBus.Mock", "AddMockUnit", &error, nullptr, "sdd",
                                    name.c_str(), startSeconds, stopSeconds);
    EXPECT_GE(result, 0) << (error.message ? error.message : "");
    sd_bus_error_free(&error);
  }

  int loadCalls() {
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    // Stays -1 when the call fails, which a test can tell from a true count of zero.
    int calls = -1;
    if (sd_bus_call_method(bus_, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                           "org.freedesktop.DBus.Mock", "LoadCalls", &error, &reply, "") >= 0)
      sd_bus_message_read(reply, "i", &calls);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return calls;
  }

  // Reads the property directly, without the manager under test; an empty string means the read
  // failed.
  std::string activeState(const std::string& unit) {
    std::string path = "/org/freedesktop/systemd1/unit/" + escaped(unit);
    sd_bus_error error{};
    char* text = nullptr;
    std::string state;
    if (sd_bus_get_property_string(bus_, "org.freedesktop.systemd1", path.c_str(), "org.freedesktop.systemd1.Unit",
                                   "ActiveState", &error, &text) >= 0)
      state = text;
    free(text);
    sd_bus_error_free(&error);
    return state;
  }

  template <typename Condition>
  static bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock is checked, so it runs at least once whatever the
    // limit.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  // Follows systemd's object path escaping, an underscore and the byte in hex, for the dot and the
  // hyphen: "my-db.service" becomes "my_2ddb_2eservice".
  static std::string escaped(const std::string& unit) {
    std::string out;
    for (char c : unit) {
      if (c == '.')
        out += "_2e";
      else if (c == '-')
        out += "_2d";
      else
        out.push_back(c);
    }
    return out;
  }

  // True once fd has given a whole line, false at its end or when the time is up.
  static bool printsALine(int fd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Worked out anew each round, so interruptions and partial lines cannot stretch the total
      // wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd entry{fd, POLLIN, 0};
      const int ready = poll(&entry, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the daemon closed its end or exited without finishing a line.
      if (n <= 0) return false;
      // Chunks without a newline are dropped, since the caller needs to know that a line came and
      // not what it said.
      if (std::memchr(buffer, '\n', static_cast<size_t>(n)) != nullptr) return true;
    }
  }

  // Spawns arguments with stdout on /dev/null and, when given, toChild as its descriptor 3.
  static pid_t spawn(const std::vector<std::string>& arguments, int toChild = -1) {
    std::vector<char*> argv;
    // The pointers borrow from arguments, which outlives the call; posix_spawn takes non-const
    // pointers but leaves the strings alone.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (toChild >= 0) posix_spawn_file_actions_adddup2(&actions, toChild, 3);
    // posix_spawn does not search PATH, so the first argument has to be a full path.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::string folder_;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
  sd_bus* bus_ = nullptr;
};
