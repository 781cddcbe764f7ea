// Real signals and stalls while the program opens or reads a network
// stream: a server that holds the open is bounded, a signal before the first
// header keeps its default action, the parent's alarm still fires.
#include "interrupt_fixture.h"
#include "signals/open_deadline.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A live stream whose server stops sending after its first pages.
TEST_F(Interrupt, StalledNetworkSourceIntoFile) {
    TestServer server(shell_quote(ten) + " --live --stall 40000");
    std::string wav = dir + "/stalled.wav";
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/live.opus";
    Spawned p = spawn_program({opus2wav_bin(), url}, "", wav);
    ASSERT_TRUE(wait_until([&] { return file_size(wav) > 44 + 96000; }));
    ASSERT_TRUE(blocked_in(p.pid, "poll"));
    // The open is over: no watchdog of its 60 s bound is left to end a long
    // capture.
    EXPECT_TRUE(contains(proc_file(p.pid, "status"), "\nThreads:\t1\n"));
    kill(p.pid, SIGTERM);
    std::string err;
    EXPECT_EQ(finish_program(p, &err, 5000), 128 + SIGTERM) << err;
    expect_true_file(wav, ten);
    int64_t frames = (file_size(wav) - 44) / 4;
    EXPECT_TRUE(contains(err, "\nInterrupted: played ")) << err;
    EXPECT_TRUE(contains(err, played_tail(frames))) << err;
    EXPECT_FALSE(contains(err, "Error decoding")) << err;
}

// Before the first header there is nothing to save: a signal kills as it
// always did, also while a server keeps the open waiting. SIGALRM is the
// parent's too: the bound on the open does not take it for a timeout.
TEST_F(Interrupt, HangingServerKeepsTheDefaultDeath) {
    TestServer server(shell_quote(ten) + " --silent");
    std::string wav = dir + "/silent.wav";
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/live.opus";
    for (int sig : {SIGINT, SIGALRM}) {
        Spawned p = spawn_program({opus2wav_bin(), url}, "", wav);
        ASSERT_TRUE(blocked_in(p.pid, "poll"));
        kill(p.pid, sig);
        std::string err;
        EXPECT_EQ(finish_program(p, &err, 5000), 128 + sig);
        EXPECT_EQ(err, "");
        EXPECT_EQ(file_size(wav), 0);
    }
}

// An alarm set by the parent before exec ("alarm, then exec") still fires
// while a live stream has gone quiet, at the open or while decoding.
TEST_F(Interrupt, InheritedAlarmStillFires) {
    for (const char *stall : {"40", "40000"}) {
        TestServer server(shell_quote(ten) + " --live --stall " + stall);
        std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/live.opus";
        RunResult r = run_shell("timeout -s KILL 20 perl -e 'alarm 1; exec @ARGV' " +
                                shell_quote(opus2wav_bin()) + " " + url + " > /dev/null");
        EXPECT_EQ(r.status, 128 + SIGALRM) << stall << r.err;
    }
}

// A response that never completes, because a folded header line keeps the
// URL library busy or because the head comes a byte every few seconds, ends
// the open after 60 s with one line; nothing is written and no file is tried.
// Each run's monotonic clock reads the bound less 6 s behind the truth, so
// its bound is over 6 s after it starts, and all run at once.
TEST_F(Interrupt, OpeningAUrlIsBounded) {
    setenv("FAIL_CALLS_CLOCK_BEHIND", std::to_string(URL_OPEN_BOUND_SECONDS - 6).c_str(), 1);
    TestServer folded(shell_quote(ten) + " --fold");
    TestServer trickling(shell_quote(ten) + " --trickle 3");
    std::string trickle_url = "http://127.0.0.1:" + std::to_string(trickling.port) + "/live.opus";
    // A standard error that is a full pipe nobody reads: the timeout line
    // cannot be written, and the bound still ends the run 2 s later.
    std::string stuck = dir + "/stuck.fifo";
    FullFifo stuck_pipe(stuck);
    struct Run {
        std::string name;
        std::string calls; // made to fail (tests/support/fail_calls.c)
        std::vector<std::string> args;
        std::string line; // on standard error
        int status;
        Spawned program;
    } runs[] = {
        {"folded header line",
         "",
         {opus2wav_bin(), "http://127.0.0.1:" + std::to_string(folded.port) + "/live.opus"},
         "Failed to open file 'http://127.0.0.1:" + std::to_string(folded.port) +
             "/live.opus': timed out after 60 s\n",
         1,
         {}},
        {"trickled head, password hidden",
         "",
         {opus2wav_bin(),
          "HTTP://dj:s3cret@127.0.0.1:" + std::to_string(trickling.port) + "/live.opus"},
         "Failed to open file 'HTTP://dj:***@127.0.0.1:" + std::to_string(trickling.port) +
             "/live.opus': timed out after 60 s\n",
         1,
         {}},
        {"no queued signal to be had",
         "",
         {"/usr/bin/prlimit", "--sigpending=0", "--", opus2wav_bin(), trickle_url},
         "Failed to open file '" + trickle_url + "': timed out after 60 s\n",
         1,
         {}},
        {"no thread to be had",
         "threads",
         {opus2wav_bin(), trickle_url},
         "Failed to open file '" + trickle_url + "': timed out after 60 s\n",
         1,
         {}},
        {"real-time signals blocked by the parent",
         "",
         realtime_blocked({opus2wav_bin(), trickle_url}),
         "Failed to open file '" + trickle_url + "': timed out after 60 s\n",
         1,
         {}},
        {"standard error stuck",
         "",
         {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + shell_quote(stuck), opus2wav_bin(),
          trickle_url},
         "",
         1,
         {}},
        {"a real-time signal from outside",
         "",
         {opus2wav_bin(), trickle_url},
         "",
         128 + SIGRTMIN + 1,
         {}},
    };
    for (Run &run : runs) {
        std::vector<std::string> args = failing_before("clock-behind " + run.calls);
        args.insert(args.end(), run.args.begin(), run.args.end());
        run.program = spawn_program(args, "", dir + "/bounded.wav");
    }
    // Without a thread, a stream whose open was over in time is decoded past
    // the bound: its timer is disarmed with the open. It stalls after its
    // first pages and is stopped once the others have timed out.
    TestServer stalling(shell_quote(ten) + " --live --stall 40000");
    std::vector<std::string> capture_args = failing_before("clock-behind threads");
    capture_args.insert(
        capture_args.end(),
        {opus2wav_bin(), "http://127.0.0.1:" + std::to_string(stalling.port) + "/"});
    Spawned capture = spawn_program(capture_args, "", dir + "/capture.wav");
    // The signal from outside comes while the open is under way (its
    // watchdog is running); the run ends by it, as it would without the bound.
    Spawned &signalled = runs[6].program;
    ASSERT_TRUE(wait_until(
        [&] { return contains(proc_file(signalled.pid, "status"), "\nThreads:\t2\n"); }));
    kill(signalled.pid, SIGRTMIN + 1);
    for (Run &run : runs) {
        std::string err;
        EXPECT_EQ(finish_program(run.program, &err, 40000), run.status) << run.name;
        EXPECT_EQ(err, run.line) << run.name;
    }
    EXPECT_EQ(file_size(dir + "/bounded.wav"), 0);
    ASSERT_GT(file_size(dir + "/capture.wav"), 44 + 96000);
    kill(capture.pid, SIGTERM);
    std::string capture_err;
    EXPECT_EQ(finish_program(capture, &capture_err, 5000), 128 + SIGTERM) << capture_err;
    EXPECT_TRUE(contains(capture_err, "\nInterrupted: played ")) << capture_err;
}

} // namespace
