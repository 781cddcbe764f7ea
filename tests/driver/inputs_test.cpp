// The built program on inputs that are odd, damaged, unreachable or named in
// ways that could mislead: what it opens, what it says and how it ends.
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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
// with a URL scheme; every way in decodes the same audio, a URL also where
// no thread can be made to bound its open.
TEST_F(Cli, UrlLibraryLoadedOnlyForUrls) {
    make_test_ca(dir);
    TestServer plain(quoted(two));
    TestServer tls(quoted(two) + " --tls " + quoted(dir + "/server.pem") + " " +
                   quoted(dir + "/server.key"));
    std::string pcm = reference_pcm(two);
    struct {
        std::string args;
        bool loads;
        std::string failing = "";
    } cases[] = {
        {quoted(two), false},
        {"- < " + quoted(two), false},
        {"- < <(cat " + quoted(two) + ")", false},
        {quoted("file:" + two), true},
        {quoted("FILE:" + two), true},
        {"http://127.0.0.1:" + std::to_string(plain.port) + "/two.opus", true},
        {"https://localhost:" + std::to_string(tls.port) + "/two.opus", true},
        {"http://127.0.0.1:" + std::to_string(plain.port) + "/two.opus", true, "threads"},
    };
    for (const auto &c : cases) {
        std::string failing = c.failing.empty() ? "" : failing_calls(c.failing);
        RunResult r = run_shell(into_pipe("SSL_CERT_FILE=" + quoted(dir + "/ca.pem") + " " +
                                          failing + "LD_DEBUG=files " + bin() + " " + c.args));
        EXPECT_EQ(r.status, 0) << c.args << r.err;
        EXPECT_EQ(contains(r.err, "file=libopusurl.so.0 "), c.loads) << c.args;
        EXPECT_EQ(contains(r.err, "file=libssl.so"), c.loads) << c.args;
        ASSERT_GE(r.out.size(), 44u) << c.args;
        EXPECT_TRUE(same_bytes(r.out.substr(44), pcm)) << c.args;
    }
}

// Where the URL library cannot be loaded, or a library of that name lacks
// its functions, a URL gets one clear line and status 1; a local file whose
// name only looks like a URL still opens.
TEST_F(Cli, UrlLibraryThatCannotBeLoaded) {
    const struct {
        const char *calls;
        const char *why;
    } rows[] = {
        {"dlopen", "libopusurl.so.0: cannot open shared object file (test)"},
        {"foreign", "a function of the URL library is missing"},
    };
    for (const auto &row : rows) {
        std::string env = failing_calls(row.calls);
        for (const std::string &url : {std::string("http://127.0.0.1:1/x.opus"), "file:" + two}) {
            RunResult r = run_shell(into_pipe(env + bin() + " " + quoted(url)));
            EXPECT_EQ(r.status, 1) << url;
            EXPECT_EQ(r.err, "Failed to open file '" + url +
                                 "': cannot load the URL library: " + row.why + "\n");
            EXPECT_EQ(r.out, "") << url;
        }
        RunResult local =
            run_shell("cd " + quoted(dir) + " && cp " + quoted(two) + " x:two.opus && " + env +
                      bin() + " x:two.opus | cat; exit ${PIPESTATUS[0]}");
        EXPECT_EQ(local.status, 0) << local.err;
        EXPECT_TRUE(same_bytes(local.out.substr(44), reference_pcm(two)));
    }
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
