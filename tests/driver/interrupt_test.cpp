// Real signals sent to the built program during real runs: the run stops, the
// header on a file output is made true for what the file holds, one line says
// so, and the process still ends by the signal it got.
#include "run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Interrupt : public testing::Test {
  protected:
    static std::string dir;
    static std::string ten;    // 10 s, pages of 100 ms
    static std::string chatty; // 1 s, then a link whose comment fills a pipe
    static std::string two_minutes;

    static void SetUpTestSuite() {
        dir = make_temp_dir();
        ten = dir + "/ten.opus";
        chatty = dir + "/chatty.opus";
        make_opus(ten, "ms=10000 pagems=100");
        make_opus(chatty, "ms=1000 pagems=100 -- ms=1000 tag=COMMENT=" + std::string(90000, 'x'));
        two_minutes = dir + "/two_minutes.opus";
        make_opus(two_minutes, "ms=120000");
    }

    // What a run stopped by a signal must leave in a seekable output: a header
    // for exactly the whole frames behind it, and those frames as decoded.
    static void expect_true_file(const std::string &wav, const std::string &input,
                                 int64_t expected_frames = -1) {
        std::string bytes = read_file(wav);
        ASSERT_GE(bytes.size(), 44u);
        ASSERT_EQ((bytes.size() - 44) % 4, 0u) << "a partial frame after an interrupt";
        int64_t frames = static_cast<int64_t>((bytes.size() - 44) / 4);
        if (expected_frames >= 0) {
            EXPECT_EQ(frames, expected_frames);
        }
        EXPECT_TRUE(same_bytes(bytes.substr(0, 44), expected_final_header(frames)));
        EXPECT_TRUE(
            same_bytes(bytes.substr(44), reference_pcm(input).substr(0, bytes.size() - 44)));
    }

    // What /proc/PID/name of the program says now.
    static std::string proc_file(int pid, const char *name) {
        return read_file("/proc/" + std::to_string(pid) + "/" + name);
    }

    // Waits until the program is blocked in the kernel at where (a part of
    // the name in /proc/PID/wchan: "pipe_read", "pipe_write", "poll").
    static bool blocked_in(int pid, const char *where) {
        return wait_until([&] { return contains(proc_file(pid, "wchan"), where); });
    }

    static std::string played_tail(int64_t frames) {
        return " (" + std::to_string(frames) + " samples @ 48 kHz).\n";
    }
};

std::string Interrupt::dir, Interrupt::ten, Interrupt::chatty, Interrupt::two_minutes;

// Standard input fed a third of the file and then left open: the run waits
// for more input when the signal comes.
TEST_F(Interrupt, SlowlyFedPipeIntoFile) {
    std::string input = read_file(ten);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::string wav = dir + "/fed" + std::to_string(sig) + ".wav";
        Spawned p = spawn_program({opus2wav_bin(), "-"}, "|", wav);
        ASSERT_EQ(write(p.input, input.data(), input.size() / 3),
                  static_cast<ssize_t>(input.size() / 3));
        // Some audio has been written: the run is waiting for the rest.
        ASSERT_TRUE(wait_until([&] { return file_size(wav) > 44 + 96000; })) << sig;
        ASSERT_TRUE(blocked_in(p.pid, "pipe_read")) << sig;
        kill(p.pid, sig);
        std::string err;
        EXPECT_EQ(finish_program(p, &err), 128 + sig) << err;
        int64_t frames = (file_size(wav) - 44) / 4;
        EXPECT_GT(frames, 0);
        EXPECT_LT(frames, 480000);
        expect_true_file(wav, ten);
        EXPECT_TRUE(contains(err, "\nInterrupted: played ")) << err;
        EXPECT_TRUE(contains(err, played_tail(frames))) << err;
        EXPECT_FALSE(contains(err, "Done: played")) << err;
        EXPECT_FALSE(contains(err, "Error")) << err;
    }
}

// Input that stalls after a few pages, through standard input and through a
// named FIFO, at offsets inside and between pages: the blocked read comes
// back to the loop, however the stall falls.
TEST_F(Interrupt, StalledPipeOrFifoInputEndsPromptly) {
    std::string input = read_file(ten);
    std::string fifo = dir + "/in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int round = 0;
    for (bool named : {false, true}) {
        for (size_t offset : {3000, 9001, 30000, 61234}) {
            int sig = round++ % 2 ? SIGINT : SIGTERM;
            std::string wav = dir + "/stall" + std::to_string(round) + ".wav";
            Spawned p = named ? spawn_program({opus2wav_bin(), fifo}, "", wav)
                              : spawn_program({opus2wav_bin(), "-"}, "|", wav);
            int feed = named ? open(fifo.c_str(), O_WRONLY) : p.input;
            ASSERT_EQ(write(feed, input.data(), offset), static_cast<ssize_t>(offset));
            ASSERT_TRUE(wait_until([&] { return file_size(wav) >= 44; }));
            ASSERT_TRUE(blocked_in(p.pid, "pipe_read")) << named << " " << offset;
            kill(p.pid, sig);
            std::string err;
            EXPECT_EQ(finish_program(p, &err, 3000), 128 + sig) << named << " " << offset;
            if (named) {
                close(feed);
            }
            expect_true_file(wav, ten);
            EXPECT_TRUE(contains(err, "\nInterrupted: played ")) << err;
        }
    }
}

// A seekable input into a file, stopped while the program is held up writing
// the second link's block to standard error: the first header (exact for the
// declared 2 s) is rewritten for the first link, the length check still
// speaks. The same for SIGXCPU, which a soft CPU limit sends, and when no
// timer can be made for the wake-up (no queued signal to be had) while
// standard error is a pipe that is never read, so that every line after the
// signal blocks too. A second signal while it finishes ends the process at
// once.
TEST_F(Interrupt, SeekableInputIntoFileAndASecondSignal) {
    std::string wav = dir + "/chatty.wav";
    // Standard error into a pipe of its own that is never read.
    std::vector<std::string> error_unread = {"/bin/sh", "-c", "exec \"$@\" 2>\"$UNREAD\"", "sh"};
    const struct {
        std::vector<std::string> before;
        int sig;
        bool error_unread;
    } rows[] = {
        {{}, SIGINT, false},
        {{"/usr/bin/prlimit", "--core=0", "--"}, SIGXCPU, false},
        {{}, SIGTERM, true},
        {{"/usr/bin/prlimit", "--sigpending=0", "--"}, SIGTERM, true},
    };
    Spawned p;
    std::string err;
    std::vector<int> unread_readers;
    for (const auto &row : rows) {
        std::vector<std::string> args = row.before;
        if (row.error_unread) {
            std::string fifo = dir + "/unread" + std::to_string(unread_readers.size()) + ".fifo";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            unread_readers.push_back(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
            setenv("UNREAD", fifo.c_str(), 1);
            args.insert(args.begin(), error_unread.begin(), error_unread.end());
        }
        args.insert(args.end(), {opus2wav_bin(), chatty});
        p = spawn_program(args, "", wav);
        // The first link is written; the comment of the second fills the pipe.
        ASSERT_TRUE(wait_until([&] {
            return file_size(wav) == static_cast<int64_t>(44 + wav_data_bytes(samples_in_ms(1000)));
        }));
        ASSERT_TRUE(blocked_in(p.pid, "pipe_write"));
        kill(p.pid, row.sig);
        err.clear();
        EXPECT_EQ(finish_program(p, &err, 5000), 128 + row.sig);
        expect_true_file(wav, chatty, 48000);
        if (!row.error_unread) {
            EXPECT_TRUE(contains(err, "\nInterrupted: played 1.000s (48000 samples @ 48 kHz).\n\n"
                                      "WARNING: Number of output samples does not match declared "
                                      "file duration.\n"))
                << row.sig << err.substr(err.size() > 300 ? err.size() - 300 : 0);
        }
    }
    for (int reader : unread_readers) {
        close(reader);
    }

    // A second signal while it is still held up by standard error cannot
    // leave the first header (exact for 2 s) behind: the run ends as the
    // first signal asked, with a true header.
    p = spawn_program({opus2wav_bin(), chatty}, "", wav);
    ASSERT_TRUE(wait_until([&] {
        return file_size(wav) == static_cast<int64_t>(44 + wav_data_bytes(samples_in_ms(1000)));
    }));
    ASSERT_TRUE(blocked_in(p.pid, "pipe_write"));
    kill(p.pid, SIGINT);
    kill(p.pid, SIGTERM);
    err.clear();
    EXPECT_EQ(finish_program(p, &err), 128 + SIGINT);
    expect_true_file(wav, chatty, 48000);
}

// Two signals close together, as a service manager (TERM, then HUP) or a
// closing terminal and an impatient user send them, or a burst of one: none
// may end the run before its header is true. The process ends by the signal
// it took first.
TEST_F(Interrupt, SeveralSignalsAtOnceLeaveATrueHeader) {
    const std::vector<int> cases[] = {
        {SIGTERM, SIGHUP}, {SIGTERM, SIGINT}, {SIGINT, SIGINT, SIGINT, SIGINT, SIGINT}};
    int round = 0;
    for (const std::vector<int> &signals : cases) {
        for (int attempt = 0; attempt < 3; attempt++) {
            std::string wav = dir + "/several" + std::to_string(round++) + ".wav";
            Spawned p = spawn_program({opus2wav_bin(), two_minutes}, "", wav);
            ASSERT_TRUE(wait_until([&] { return file_size(wav) > 44 + 960000; }));
            for (int sig : signals) {
                kill(p.pid, sig);
            }
            std::string err;
            int status = finish_program(p, &err);
            EXPECT_TRUE(status == 128 + signals[0] || status == 128 + signals[1]) << status;
            expect_true_file(wav, two_minutes);
            EXPECT_LT(file_size(wav),
                      static_cast<int64_t>(44 + wav_data_bytes(samples_in_ms(120000))))
                << "ended before the signals";
        }
    }
}

// Descriptors handed over non-blocking, on each end, against a slow peer: the
// program waits for them, and the output is that of a blocking run.
TEST_F(Interrupt, NonBlockingDescriptorsAgainstASlowPeer) {
    std::string wav = dir + "/nonblocking.wav";
    RunResult r = run_shell(
        "{ sleep 0.3; head -c 30000 " + shell_quote(ten) + "; sleep 0.3; tail -c +30001 " +
        shell_quote(ten) +
        "; } | python3 -c 'import os, sys; os.set_blocking(0, False); os.set_blocking(1, False); "
        "os.execv(sys.argv[1], sys.argv[1:])' " +
        shell_quote(opus2wav_bin()) + " - | { sleep 0.5; cat; } > " + shell_quote(wav) +
        "; exit ${PIPESTATUS[1]}");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "\nDone: played 10.000s (480000 samples @ 48 kHz).\n")) << r.err;
    EXPECT_TRUE(same_bytes(read_file(wav), expected_header(0) + reference_pcm(ten)));
}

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

// Into a pipe nobody reads: the run is blocked in its write, with packets of
// 20, 60 and 120 ms (a block that the pipe takes only in part). Nothing can be
// rewritten; the line and the death by the signal remain.
TEST_F(Interrupt, BlockedWritingIntoAFullPipe) {
    std::string sixty = dir + "/sixty.opus", long_frames = dir + "/long.opus";
    make_opus(sixty, "ms=60000 frame=60");
    make_opus(long_frames, "ms=60000 frame=120");
    int round = 0;
    for (const std::string &input : {ten, sixty, long_frames}) {
        std::string fifo = dir + "/full" + std::to_string(round++) + ".fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        Spawned p = spawn_program({opus2wav_bin(), input}, "", fifo);
        // The pipe (64 KiB) cannot take three blocks of 23040 bytes: once it
        // holds more than the header and two of them, the program is blocked.
        ASSERT_TRUE(wait_until([&] {
            int queued = 0;
            return ioctl(reader, FIONREAD, &queued) == 0 && queued > 44 + 2 * 23040;
        }));
        ASSERT_TRUE(blocked_in(p.pid, "pipe_write"));
        kill(p.pid, SIGTERM);
        std::string err;
        EXPECT_EQ(finish_program(p, &err, 3000), 128 + SIGTERM) << input << err;
        close(reader);
        EXPECT_TRUE(contains(err, "\nInterrupted: played ")) << err;
        EXPECT_TRUE(contains(err, "Output WAV file will be corrupt.\n")) << err;
        EXPECT_FALSE(contains(err, "Error writing")) << err;
    }
}

// A pipe that is full before the program starts: the run is blocked writing
// its first header when the signal comes, and still ends as an interrupted
// run with no frames.
TEST_F(Interrupt, BlockedWritingTheFirstHeader) {
    std::string fifo = dir + "/prefilled.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    Spawned p = spawn_program({opus2wav_bin(), ten}, "", fifo);
    ASSERT_TRUE(blocked_in(p.pid, "pipe_write"));
    kill(p.pid, SIGTERM);
    std::string err;
    EXPECT_EQ(finish_program(p, &err, 3000), 128 + SIGTERM) << err;
    EXPECT_TRUE(contains(err, "\nInterrupted: played 0.000s (0 samples @ 48 kHz).\n")) << err;
    close(filler);
    close(reader);
}

// Under nohup SIGHUP stays ignored after a SIGTERM has been caught, also while
// the run is held up by a standard error that nobody reads.
TEST_F(Interrupt, IgnoredSignalStaysIgnoredAfterAnInterrupt) {
    std::string wav = dir + "/nohup.wav";
    Spawned p = spawn_program({"/usr/bin/nohup", opus2wav_bin(), chatty}, "", wav);
    ASSERT_TRUE(wait_until([&] {
        return file_size(wav) == static_cast<int64_t>(44 + wav_data_bytes(samples_in_ms(1000)));
    }));
    ASSERT_TRUE(blocked_in(p.pid, "pipe_write"));
    kill(p.pid, SIGTERM);
    // Handled once it is no longer pending: an ignored SIGHUP would be dropped.
    ASSERT_TRUE(wait_until(
        [&] { return contains(proc_file(p.pid, "status"), "ShdPnd:\t0000000000000000"); }));
    kill(p.pid, SIGHUP);
    std::string err;
    EXPECT_EQ(finish_program(p, &err, 5000), 128 + SIGTERM);
    expect_true_file(wav, chatty, 48000);
    EXPECT_TRUE(contains(err, "\nInterrupted: played 1.000s (48000 samples @ 48 kHz).\n"))
        << err.substr(err.size() > 300 ? err.size() - 300 : 0);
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
// Both run at once, so the suite waits one minute.
TEST_F(Interrupt, OpeningAUrlIsBounded) {
    TestServer folded(shell_quote(ten) + " --fold");
    TestServer trickling(shell_quote(ten) + " --trickle 3");
    std::string trickle_url = "http://127.0.0.1:" + std::to_string(trickling.port) + "/live.opus";
    // A standard error that is a full pipe nobody reads: the timeout line
    // cannot be written, and the bound still ends the run 2 s later.
    std::string stuck = dir + "/stuck.fifo";
    ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
    int stuck_reader = open(stuck.c_str(), O_RDONLY | O_NONBLOCK);
    int filler = open(stuck.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(stuck_reader, 0);
    ASSERT_GE(filler, 0);
    std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    const std::string block_realtime =
        "import signal,os,sys; signal.pthread_sigmask(signal.SIG_BLOCK, "
        "range(signal.SIGRTMIN, signal.SIGRTMAX+1)); os.execv(sys.argv[1], sys.argv[1:])";
    struct Run {
        std::string name;
        std::vector<std::string> args;
        std::string line; // on standard error
        int status;
        Spawned program;
    } runs[] = {
        {"folded header line",
         {opus2wav_bin(), "http://127.0.0.1:" + std::to_string(folded.port) + "/live.opus"},
         "Failed to open file 'http://127.0.0.1:" + std::to_string(folded.port) +
             "/live.opus': timed out after 60 s\n",
         1,
         {}},
        {"trickled head, password hidden",
         {opus2wav_bin(),
          "HTTP://dj:s3cret@127.0.0.1:" + std::to_string(trickling.port) + "/live.opus"},
         "Failed to open file 'HTTP://dj:***@127.0.0.1:" + std::to_string(trickling.port) +
             "/live.opus': timed out after 60 s\n",
         1,
         {}},
        {"no queued signal to be had",
         {"/usr/bin/prlimit", "--sigpending=0", "--", opus2wav_bin(), trickle_url},
         "Failed to open file '" + trickle_url + "': timed out after 60 s\n",
         1,
         {}},
        {"real-time signals blocked by the parent",
         {PYTHON_BIN, "-c", block_realtime, opus2wav_bin(), trickle_url},
         "Failed to open file '" + trickle_url + "': timed out after 60 s\n",
         1,
         {}},
        {"standard error stuck",
         {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + shell_quote(stuck), opus2wav_bin(),
          trickle_url},
         "",
         1,
         {}},
        {"a real-time signal from outside",
         {opus2wav_bin(), trickle_url},
         "",
         128 + SIGRTMIN + 1,
         {}},
    };
    for (Run &run : runs) {
        run.program = spawn_program(run.args, "", dir + "/bounded.wav");
    }
    // The signal from outside comes while the open is under way (its
    // watchdog is running); the run ends by it, as it would without the bound.
    Spawned &signalled = runs[5].program;
    ASSERT_TRUE(wait_until(
        [&] { return contains(proc_file(signalled.pid, "status"), "\nThreads:\t2\n"); }));
    kill(signalled.pid, SIGRTMIN + 1);
    for (Run &run : runs) {
        std::string err;
        EXPECT_EQ(finish_program(run.program, &err, 90000), run.status) << run.name;
        EXPECT_EQ(err, run.line) << run.name;
    }
    EXPECT_EQ(file_size(dir + "/bounded.wav"), 0);
    close(filler);
    close(stuck_reader);
}

} // namespace
