// The built program on real files and pipes: what reaches standard output,
// what standard error says, and the exit status, for every way a run can end.
#include "run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class Cli : public testing::Test {
  protected:
    static std::string dir;
    static std::string two;       // seekable: 1.5 s stereo, then 0.7 s mono
    static std::string twenty_ms; // 20 ms
    static std::string holey;     // a page missing in the middle
    static std::string badlink;   // second link's comment header broken

    static void SetUpTestSuite() {
        dir = make_temp_dir();
        two = dir + "/two.opus";
        twenty_ms = dir + "/short.opus";
        holey = dir + "/holey.opus";
        badlink = dir + "/badlink.opus";
        make_opus(two, "ms=1500 pagems=100 tag=TITLE=One -- ms=700 ch=1 pagems=100 tag=TITLE=Two");
        make_opus(twenty_ms, "ms=20");
        make_opus(dir + "/three.opus", "ms=3000 pagems=100");
        rewrite_ogg(dir + "/three.opus", holey, "drop:10");
        // Page 19 starts the second link's OpusTags packet; break its magic.
        rewrite_ogg(two, badlink, "poke:19:0:88");
    }

    static std::string bin() {
        return shell_quote(opus2wav_bin());
    }
    static std::string quoted(const std::string &path) {
        return shell_quote(path);
    }
    static std::string out_path(const char *name) {
        return dir + "/" + name;
    }
};

std::string Cli::dir, Cli::two, Cli::twenty_ms, Cli::holey, Cli::badlink;

bool ends_with(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Cli, UsageLineForAnyArgumentCountButOne) {
    for (const char *args : {"", " a b", " - -", " a b c"}) {
        RunResult r = run_shell(bin() + args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err, "Usage: " + opus2wav_bin() + " <file.opus>\n") << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

// Input seekable, output seekable, counts equal: exact header, never rewritten.
TEST_F(Cli, SeekableFileToFileIsExactAndBitIdentical) {
    std::string wav = out_path("two.wav");
    RunResult r = run_shell(bin() + " " + quoted(two) + " > " + quoted(wav));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pcm = reference_pcm(two);
    ASSERT_EQ(pcm.size(), wav_data_bytes(samples_in_ms(2200)));
    EXPECT_TRUE(same_bytes(read_file(wav), expected_header(105600) + pcm));
    EXPECT_TRUE(ends_with(r.err, "\nDone: played 2.200s (105600 samples @ 48 kHz).\n")) << r.err;
    EXPECT_FALSE(contains(r.err, "WARNING")) << r.err;

    // An independent reader agrees on the format and the length.
    RunResult py = run_shell("python3 -c 'import wave,sys; w=wave.open(sys.argv[1]); "
                             "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                             "w.getnframes())' " +
                             quoted(wav));
    EXPECT_EQ(py.out, "2 2 48000 105600\n") << py.err;
}

// Input seekable, output a pipe, counts equal: the header is exact already.
TEST_F(Cli, SeekableFileIntoPipe) {
    RunResult r = run_shell(into_pipe(bin() + " " + quoted(two)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_bytes(r.out, expected_header(105600) + reference_pcm(two)));
    EXPECT_FALSE(contains(r.err, "WARNING")) << r.err;
}

// Standard input: a pipe into a file, a redirected file (which can seek), and
// a pipe into a pipe.
TEST_F(Cli, StandardInputFromPipeIntoFileGetsItsHeaderRewritten) {
    std::string wav = out_path("stdin.wav");
    RunResult r = run_shell("cat " + quoted(two) + " | " + bin() + " - > " + quoted(wav));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_bytes(read_file(wav), expected_header(105600) + reference_pcm(two)));
    EXPECT_FALSE(contains(r.err, "WARNING")) << r.err;
    EXPECT_FALSE(contains(r.err, "Total number of links")) << r.err;
}

// Also when the parent has read part of the file already: the input starts
// where the descriptor stands, as cat would take it.
TEST_F(Cli, StandardInputRedirectedFromFileIsSeekable) {
    RunResult r = run_shell(into_pipe(bin() + " - < " + quoted(two)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "Total number of links: 2\n")) << r.err;
    EXPECT_TRUE(same_bytes(r.out, expected_header(105600) + reference_pcm(two)));

    std::string prefixed = out_path("prefixed.opus");
    write_file(prefixed, std::string(1000, 'J') + read_file(two));
    RunResult positioned = run_shell("{ head -c 1000 > /dev/null; " + bin() + " - | cat; } < " +
                                     quoted(prefixed) + "; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(positioned.status, 0) << positioned.err;
    EXPECT_EQ(positioned.err, r.err);
    EXPECT_TRUE(same_bytes(positioned.out, r.out));
}

TEST_F(Cli, PipeIntoPipeWarnsFirstAndKeepsPlaceholders) {
    RunResult r =
        run_shell("cat " + quoted(two) + " | " + bin() + " - | cat; exit ${PIPESTATUS[1]}");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind(NEITHER_SEEKABLE, 0), 0u) << r.err;
    EXPECT_FALSE(contains(r.err, LENGTH_WARNING));
    EXPECT_TRUE(same_bytes(r.out, expected_header(0) + reference_pcm(two)));
}

// Runs that write no frames: a file output is left with the exact header of
// an empty file (not the placeholders, which readers take for 3 hours); a
// pipe keeps the placeholders.
TEST_F(Cli, RunsWithoutFramesLeaveAnExactEmptyHeader) {
    // 20 ms whose end trim removes every sample: opens, decodes nothing.
    std::string empty_audio = out_path("no_frames.opus");
    rewrite_ogg(twenty_ms, empty_audio, "granule-add:-960");
    std::string wav = out_path("none.wav");
    for (const std::string &in : {"- < <(cat " + quoted(empty_audio) + ")", quoted(empty_audio)}) {
        RunResult r = run_shell(bin() + " " + in + " > " + quoted(wav));
        ASSERT_EQ(r.status, 0) << in << "\n" << r.err;
        EXPECT_TRUE(same_bytes(read_file(wav), expected_final_header(0))) << in;
        EXPECT_TRUE(contains(r.err, "\nDone: played 0.000s (0 samples @ 48 kHz).\n")) << r.err;
    }

    // The same through a pipe into a pipe: the warnings first, the placeholders.
    RunResult r =
        run_shell("cat " + quoted(empty_audio) + " | " + bin() + " - | cat; exit ${PIPESTATUS[1]}");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind(NEITHER_SEEKABLE, 0), 0u) << r.err;
    EXPECT_TRUE(same_bytes(r.out, expected_header(0)));
    EXPECT_FALSE(contains(r.err, LENGTH_WARNING));
}

// Input seekable, counts differ (a page is missing): a file output gets the
// warning and a rewritten header, a pipe gets the warning and the corrupt
// notice with the declared header; both exit 0.
TEST_F(Cli, HoleMakesCountsDifferIntoFile) {
    std::string wav = out_path("holey.wav");
    RunResult r = run_shell(bin() + " " + quoted(holey) + " > " + quoted(wav));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pcm = reference_pcm(holey);
    ASSERT_LT(pcm.size(), 144000u * 4);
    EXPECT_TRUE(
        same_bytes(read_file(wav), expected_header(static_cast<int64_t>(pcm.size() / 4)) + pcm));
    EXPECT_TRUE(contains(r.err, "\nHole detected! Corrupt file segment?\n")) << r.err;
    EXPECT_TRUE(ends_with(r.err, std::string(" samples @ 48 kHz).\n") + LENGTH_WARNING)) << r.err;
}

TEST_F(Cli, HoleMakesCountsDifferIntoPipe) {
    RunResult r = run_shell(into_pipe(bin() + " " + quoted(holey)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_bytes(r.out, expected_header(144000) + reference_pcm(holey)));
    EXPECT_TRUE(ends_with(r.err, std::string(LENGTH_WARNING) + CORRUPT_OUTPUT)) << r.err;
}

// A decoding error keeps what was written, prints no summary and exits 1;
// an unseekable input into a file still gets its header rewritten.
TEST_F(Cli, DecodingErrorKeepsWhatWasDecoded) {
    std::string wav = out_path("badlink.wav");
    RunResult r = run_shell("cat " + quoted(badlink) + " | " + bin() + " - > " + quoted(wav));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "\nError decoding '-': -")) << r.err;
    EXPECT_FALSE(contains(r.err, "Done: played")) << r.err;
    EXPECT_FALSE(contains(r.err, "Possible truncation attack?")) << r.err;
    std::string first_link = reference_pcm(two).substr(0, wav_data_bytes(samples_in_ms(1500)));
    EXPECT_TRUE(same_bytes(read_file(wav), expected_header(72000) + first_link));
}

TEST_F(Cli, RewriteGoesWhereTheHeaderWasWritten) {
    std::string wav = out_path("prefixed.wav");
    RunResult r = run_shell("{ printf PRE; cat " + quoted(twenty_ms) + " | " + bin() + " -; } > " +
                            quoted(wav));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        same_bytes(read_file(wav), "PRE" + expected_header(960) + reference_pcm(twenty_ms)));
}

TEST_F(Cli, AppendModeOutputCountsAsUnseekable) {
    std::string wav = out_path("appended.wav");
    write_file(wav, "OLD");
    RunResult r = run_shell("cat " + quoted(twenty_ms) + " | " + bin() + " - >> " + quoted(wav));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind(NEITHER_SEEKABLE, 0), 0u) << r.err;
    EXPECT_TRUE(same_bytes(read_file(wav), "OLD" + expected_header(0) + reference_pcm(twenty_ms)));
}

// Every failed write is reported at the write that failed, with the system's
// text and exit status 1; none is a crash and none ends with a summary. The
// same for the runs refused before anything is written: an output that is
// the input (which is left as it was, status 3 if not), and a stack too
// small for the decoders.
TEST_F(Cli, WriteFailures) {
    std::string victim = quoted(out_path("victim.opus"));
    std::string untouched = "; s=$?; cmp -s " + victim + " " + quoted(two) + " || s=3; exit $s";
    std::string over_input = "Not writing WAV data over the input: standard output is the file '";
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {bin() + " " + quoted(twenty_ms) + " > /dev/full",
         "Error writing WAV header: No space left on device\n"},
        {bin() + " " + quoted(two) + " > /dev/full",
         "Error writing WAV header: No space left on device\n"},
        {bin() + " " + quoted(twenty_ms) + " >&-",
         "Error writing WAV header: Bad file descriptor\n"},
        {"cat " + quoted(two) + " | " + bin() + " - >&-",
         "Error writing WAV header: Bad file descriptor\n"},
        {bin() + " " + quoted(two) + " | head -c 100 > /dev/null; exit ${PIPESTATUS[0]}",
         "\nError writing decoded audio data: Broken pipe\n"},
        // A header that only partly fits leaves the file as it was (status 3
        // if not), appended to or written where the parent left the offset.
        {"f=" + quoted(out_path("part.wav")) + "; printf %1000s x > $f; (ulimit -f 1; " + bin() +
             " " + quoted(two) + " >> $f); s=$?; [ $(stat -c %s $f) = 1000 ] || s=3; exit $s",
         "Error writing WAV header: File too large\n"},
        {"f=" + quoted(out_path("part.wav")) +
             "; printf %1000s x > $f; (ulimit -f 1; exec 1<> $f; " +
             "head -c 1000 <&1 > /dev/null; " + bin() + " " + quoted(two) +
             "); s=$?; [ $(stat -c %s $f) = 1000 ] || s=3; exit $s",
         "Error writing WAV header: File too large\n"},
        {"cp " + quoted(two) + " " + victim + "; " + bin() + " " + victim + " >> " + victim +
             untouched,
         over_input},
        {"cp " + quoted(two) + " " + victim + "; " + bin() + " " + victim + " 1<> " + victim +
             untouched,
         over_input},
        {"cp " + quoted(two) + " " + victim + "; " + bin() + " - < " + victim + " >> " + victim +
             untouched,
         over_input + "-' itself.\n"},
        {"(ulimit -s 100; " + bin() + " " + quoted(two) + " > /dev/null)",
         "Not enough stack: the limit is 100 KiB, at least 128 KiB are needed.\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run_shell(c.script);
        EXPECT_EQ(r.status, 1) << c.script << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << c.script << "\n" << r.err;
        EXPECT_EQ(r.err.find("Error"), r.err.rfind("Error")) << "one fault, one line\n" << r.err;
        EXPECT_FALSE(contains(r.err, "Done: played")) << c.script;
    }
}

// A file size limit (bash counts it in KiB) stops the run inside a block,
// at a block boundary or not. The file holds exactly the limit; the header counts
// the whole frames behind it and never more, whether the input could seek.
TEST_F(Cli, FileSizeLimitLeavesATrueHeader) {
    std::string pcm = reference_pcm(two);
    std::string wav = out_path("limited.wav");
    for (int blocks : {1, 64, 101}) {
        for (const std::string &in : {quoted(two), "- < <(cat " + quoted(two) + ")"}) {
            // With bytes before the header, the frames count from the header
            // on, and the partial frame at the end does not count.
            for (std::string pre : {"", "PRE"}) {
                std::string script = "ulimit -f " + std::to_string(blocks) + "; { printf '" + pre +
                                     "'; " + bin() + " " + in + "; } > " + quoted(wav);
                RunResult r = run_shell(script);
                EXPECT_EQ(r.status, 1) << script << "\n" << r.err;
                EXPECT_TRUE(contains(r.err, "\nError writing decoded audio data: File too large\n"))
                    << script << "\n"
                    << r.err;
                std::string bytes = read_file(wav);
                ASSERT_EQ(bytes.size(), static_cast<size_t>(1024 * blocks)) << script;
                ASSERT_EQ(bytes.substr(0, pre.size()), pre);
                bytes.erase(0, pre.size());
                int64_t frames = static_cast<int64_t>((bytes.size() - 44) / 4);
                EXPECT_TRUE(same_bytes(bytes.substr(0, 44), expected_final_header(frames)))
                    << script;
                EXPECT_TRUE(same_bytes(bytes.substr(44), pcm.substr(0, bytes.size() - 44)))
                    << script;
            }
        }
    }
}

// Positions near 2^63 - 1 (a crafted granule position) are compared without
// overflow: one progress line per second of audio, as anywhere else.
TEST_F(Cli, PositionsNearTheTopOfTheRange) {
    std::string crafted = out_path("crafted.opus");
    rewrite_ogg(dir + "/three.opus", crafted, "granule-gap:10:9223372036854630000");
    RunResult r = run_shell("cat " + quoted(crafted) + " | " + bin() + " - > /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    size_t lines = 0;
    for (size_t at = r.err.find("bps) "); at != std::string::npos;
         at = r.err.find("bps) ", at + 1)) {
        lines++;
    }
    // At 0 s, at the jump, and one and two seconds after it.
    EXPECT_EQ(lines, 4u) << r.err;
    EXPECT_TRUE(contains(r.err, "\nPCM offset gap! ")) << r.err;
    EXPECT_TRUE(contains(r.err, " 317714259w2d23h39m01s  (")) << r.err;
}

// A closed standard input or standard error: the input file, or a URL's
// socket, opened later must neither fail nor take their place, so nothing
// meant for a person reaches the server and the WAV is whole.
TEST_F(Cli, ClosedStandardStreamsAreNotReused) {
    std::string record = out_path("not_requests.txt");
    TestServer server(quoted(two) + " --record " + quoted(record));
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/two.opus";
    std::string wav = out_path("closed.wav");
    for (const std::string &input : {quoted(two), url}) {
        for (const char *closed : {"2>&-", "<&-", "<&- 2>&-"}) {
            RunResult r = run_shell(bin() + " " + input + " > " + quoted(wav) + " " + closed);
            EXPECT_EQ(r.status, 0) << input << " " << closed << "\n" << r.err;
            EXPECT_TRUE(same_bytes(read_file(wav), expected_header(105600) + reference_pcm(two)))
                << input << " " << closed;
        }
    }
    EXPECT_EQ(file_size(record), -1) << read_file(record);
}

// Inputs that cannot be opened: one line with the code the README's table
// documents, exit 1, nothing on standard output. Options are file names.
TEST_F(Cli, InputsThatCannotBeOpened) {
    write_file(out_path("empty.opus"), "");
    write_file(out_path("text.opus"), std::string(3000, 'x') + "OggS but not really\n");
    // Cut inside the second header page, and inside the first page of audio.
    std::string bytes = read_file(two);
    std::string truncated_head = out_path("cut_head.opus"), no_audio = out_path("no_audio.opus");
    size_t second_page = bytes.find("OggS", 4);
    size_t third_page = bytes.find("OggS", second_page + 4);
    ASSERT_NE(third_page, std::string::npos);
    write_file(truncated_head, bytes.substr(0, second_page + 30));
    write_file(no_audio, bytes.substr(0, third_page + 40));
    struct Case {
        std::string args;
        std::string shown;
        int code;
    } cases[] = {
        {quoted(out_path("missing.opus")), out_path("missing.opus"), -129},
        {quoted(dir), dir, -132},
        {quoted(out_path("empty.opus")), out_path("empty.opus"), -132},
        {quoted(out_path("text.opus")), out_path("text.opus"), -132},
        {quoted(truncated_head), truncated_head, -133},
        {quoted(no_audio), no_audio, -139},
        {"- < " + quoted(no_audio), "-", -139},
        {"- < <(cat " + quoted(no_audio) + ")", "-", -139},
        {"- < " + quoted(out_path("empty.opus")), "-", -132},
        {"- <&-", "-", -128},
        {"--help", "--help", -129},
        {"-h", "-h", -129},
        {"--version", "--version", -129},
    };
    for (const Case &c : cases) {
        RunResult r = run_shell("cd " + quoted(dir) + " && " + bin() + " " + c.args +
                                " | cat; exit ${PIPESTATUS[0]}");
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, "Failed to open file '" + c.shown + "': " + std::to_string(c.code) + "\n")
            << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// Messages show the name filtered and a URL's password hidden; the whole of
// standard error is compared.
TEST_F(Cli, NamesInMessagesCannotSteerTheTerminalOrLeakAPassword) {
    std::string hostile = out_path("evil\x1b]0;PWNED\a\x1b[2J\xE2\x80\xAEgnp\nDone: x.opus");
    std::string url = "https://alice:s3cr3t@127.0.0.1:1/live.opus";
    struct {
        std::string name, shown;
    } cases[] = {
        {hostile, out_path("evil?]0;PWNED??[2J?gnp?Done: x.opus")},
        {url, "https://alice:***@127.0.0.1:1/live.opus"},
    };
    for (const auto &c : cases) {
        RunResult r = run_shell(into_pipe(bin() + " " + quoted(c.name)));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Failed to open file '" + c.shown + "': -129\n");
        EXPECT_EQ(r.out, "");
    }
}

// The URL library (and TLS behind it) is loaded only for names that start
// with a URL scheme; every way in decodes the same audio.
TEST_F(Cli, UrlLibraryLoadedOnlyForUrls) {
    make_test_ca(dir);
    TestServer plain(quoted(two));
    TestServer tls(quoted(two) + " --tls " + quoted(dir + "/server.pem") + " " +
                   quoted(dir + "/server.key"));
    std::string pcm = reference_pcm(two);
    struct {
        std::string args;
        bool loads;
    } cases[] = {
        {quoted(two), false},
        {"- < " + quoted(two), false},
        {"- < <(cat " + quoted(two) + ")", false},
        {quoted("file:" + two), true},
        {quoted("FILE:" + two), true},
        {"http://127.0.0.1:" + std::to_string(plain.port) + "/two.opus", true},
        {"https://localhost:" + std::to_string(tls.port) + "/two.opus", true},
    };
    for (const auto &c : cases) {
        RunResult r = run_shell(into_pipe("SSL_CERT_FILE=" + quoted(dir + "/ca.pem") +
                                          " LD_DEBUG=files " + bin() + " " + c.args));
        EXPECT_EQ(r.status, 0) << c.args << r.err;
        EXPECT_EQ(contains(r.err, "file=libopusurl.so.0 "), c.loads) << c.args;
        EXPECT_EQ(contains(r.err, "file=libssl.so"), c.loads) << c.args;
        ASSERT_GE(r.out.size(), 44u) << c.args;
        EXPECT_TRUE(same_bytes(r.out.substr(44), pcm)) << c.args;
    }
}

// Where the URL library cannot be loaded, a URL gets one clear line and
// status 1; a local file whose name only looks like a URL still opens.
TEST_F(Cli, UrlLibraryThatCannotBeLoaded) {
    std::string env =
        // The sanitizers' own options are kept, so a report still fails the run.
        "ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0 LD_PRELOAD=" +
        quoted(NO_DLOPEN_LIB) + " ";
    for (const std::string &url : {std::string("http://127.0.0.1:1/x.opus"), "file:" + two}) {
        RunResult r = run_shell(into_pipe(env + bin() + " " + quoted(url)));
        EXPECT_EQ(r.status, 1) << url;
        EXPECT_EQ(r.err, "Failed to open file '" + url +
                             "': cannot load the URL library: libopusurl.so.0: cannot open "
                             "shared object file (test)\n");
        EXPECT_EQ(r.out, "") << url;
    }
    RunResult local = run_shell("cd " + quoted(dir) + " && cp " + quoted(two) + " x:two.opus && " +
                                env + bin() + " x:two.opus | cat; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(local.status, 0) << local.err;
    EXPECT_TRUE(same_bytes(local.out.substr(44), reference_pcm(two)));
}

// Damage after the headers: a cut-off end, or a byte that breaks a page's
// checksum in the middle. What the library can decode is written, as a
// seekable file and as a pipe on standard input.
TEST_F(Cli, DamagedFilesDecodeWhatIsThere) {
    for (const char *ops : {"truncate:-5000", "corrupt:20000"}) {
        std::string damaged = out_path("damaged.opus");
        rewrite_ogg(dir + "/three.opus", damaged, ops);
        std::string pcm = reference_pcm(damaged);
        EXPECT_GT(pcm.size(), 0u) << ops;
        for (const std::string &in : {quoted(damaged), "- < <(cat " + quoted(damaged) + ")"}) {
            RunResult r = run_shell(into_pipe(bin() + " " + in));
            EXPECT_EQ(r.status, 0) << ops << " " << in << "\n" << r.err;
            ASSERT_GE(r.out.size(), 44u) << ops;
            EXPECT_TRUE(same_bytes(r.out.substr(44), pcm)) << ops << " " << in;
        }
    }
}

// Standard output on a terminal (a pseudo-terminal here): refused before
// anything is opened or read. A server that never answers and a pipe that is
// never fed would hold the run if it tried.
TEST_F(Cli, RefusesToWriteToATerminal) {
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::string tty = ptsname(terminal);
    TestServer silent(quoted(twenty_ms) + " --silent");
    std::string url = "http://127.0.0.1:" + std::to_string(silent.port) + "/a.opus";
    struct Case {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {{{opus2wav_bin(), twenty_ms}, ""},
                 {{opus2wav_bin(), url}, ""},
                 {{opus2wav_bin(), "-"}, "|"}};
    for (const Case &c : cases) {
        Spawned p = spawn_program(c.args, c.input, tty);
        std::string err;
        EXPECT_EQ(finish_program(p, &err, 5000), 1) << c.args[1];
        EXPECT_EQ(err, "Not writing WAV data to a terminal: redirect standard output to a file or "
                       "a pipe.\n")
            << c.args[1];
    }
    // The argument check comes first.
    Spawned p = spawn_program({opus2wav_bin()}, "", tty);
    std::string err;
    EXPECT_EQ(finish_program(p, &err, 5000), 1);
    EXPECT_EQ(err, "Usage: " + opus2wav_bin() + " <file.opus>\n");
    close(terminal);
}

TEST_F(Cli, DashWithDirectoryPrefixIsAFileName) {
    std::string dash = dir + "/-";
    RunResult copy = run_shell("cp " + quoted(twenty_ms) + " " + quoted(dash));
    ASSERT_EQ(copy.status, 0);
    RunResult r =
        run_shell("cd " + quoted(dir) + " && " + bin() + " ./- | cat; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_bytes(r.out, expected_header(960) + reference_pcm(twenty_ms)));
}

} // namespace
