/*
 * Starts a program with its stdout and stderr on two pipes and its stdin on /dev/null, gathers
 * both streams, then reaps the child for its exit code. One poll loop drains both pipes, because
 * reading one to its end first could deadlock with a child blocked on the other, full one. Nothing
 * limits the wait, so a child that never ends holds the caller.
 */
#pragma once
// A program run with its arguments passed byte for byte, for the tests whose arguments are not
// UTF-8 text (file names as a user's disk may hold them), which a QString would change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace camfw::test {

struct RawResult {
  int exitCode = -1;  // -1: ended by a signal (an abort included)
  std::string out;
  std::string err;
};

inline RawResult runRaw(const std::string& program, const std::vector<std::string>& args) {
  RawResult r;
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
    ADD_FAILURE() << "pipe";
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  // The pointers borrow from `args`, which must stay unchanged until the spawn returns; the
  // const_cast only fits the argv type.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // No PATH search is done, and a failure comes back as the return value, not in errno.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return r;
  }
  std::array<pollfd, 2> fds{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks{&r.out, &r.err};
  int open = 2;
  // Ends once both pipes report end of file, which needs the parent's own write ends closed above.
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event counts, as a hangup may arrive without POLLIN.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe is still served.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 3 gives 3, death by SIGABRT gives -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace camfw::test
