// The input name read once: which names are standard input, URLs of a
// kind, or local paths, and the parts of a URL.
#include "input/name_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameParts, SchemeLengthAndKind) {
    struct {
        const char *name;
        size_t length;
    } cases[] = {
        {"http://host/x.opus", 4},
        {"HTTPS://host/x", 5},
        {"File:x.opus", 4},
        {"x:y.opus", 1},
        {"http:/z.opus", 4},
        {"a+b-c.9:rest", 7},
        {"song.opus", 0},
        {"./x:y.opus", 0},
        {"/abs/path", 0},
        {"-", 0},
        {"9p:x", 0},
        {":x", 0},
        {"", 0},
        {"ab_c:x", 0},
        {"~a:x", 0},
        {"C:\\music\\a.opus", 1},
        {"\xC3\xA9t\xC3\xA9:x", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(url_scheme_length(c.name), c.length) << c.name;
    }
    struct {
        const char *name;
        InputKind kind;
    } kinds[] = {
        {"-", InputKind::STANDARD_INPUT},
        {"./-", InputKind::PLAIN_PATH},
        {"hTtPs://h/x", InputKind::NETWORK_URL},
        {"http:x", InputKind::NETWORK_URL},
        {"FILE:x", InputKind::FILE_URL},
        {"file:///x.opus", InputKind::FILE_URL},
        {"httpx://h/x", InputKind::OTHER_SCHEME},
        {"song.opus", InputKind::PLAIN_PATH},
        // A prefix of a scheme is another scheme.
        {"f:x", InputKind::OTHER_SCHEME},
        {"htt:x", InputKind::OTHER_SCHEME},
        {"fil:x", InputKind::OTHER_SCHEME},
        {"https2:x", InputKind::OTHER_SCHEME},
        {"ht1p:x", InputKind::OTHER_SCHEME},
    };
    for (const auto &k : kinds) {
        NameParts parts;
        parse_input_name(k.name, &parts);
        EXPECT_EQ(parts.kind, k.kind) << k.name;
    }
}

// The local file a file: URL names, in the forms compared with the output.
TEST(NameParts, FileUrlPath) {
    struct {
        const char *name;
        const char *kept;    // as written ("" for none)
        const char *decoded; // escapes decoded, cut at '?' or '#'
        const char *library; // escapes as libopusurl reads them, cut
    } cases[] = {
        {"file:a.opus", "a.opus", "a.opus", "a.opus"},
        {"FILE:/x/a.opus", "/x/a.opus", "/x/a.opus", "/x/a.opus"},
        {"file:///x/a%20b.opus?q#f", "/x/a%20b.opus?q#f", "/x/a b.opus", "/x/a 20b.opus"},
        {"file://LocalHost/x%2f", "/x%2f", "/x/", "/x/2f"},
        {"file:a%4", "a%4", "a%4", "a%4"},
        {"file:v%4F.opus", "v%4F.opus", "vO.opus", "vO4F.opus"},
        {"file:a.opus#b%41", "a.opus#b%41", "a.opus", "a.opus"},
        {"file://host/x", "", "", ""},
        {"file://localhost", "", "", ""},
        {"file:", "", "", ""},
        {"http://h/x", "", "", ""},
    };
    for (const auto &c : cases) {
        const struct {
            Escapes escapes;
            bool cut;
            const char *expected;
        } forms[] = {{Escapes::KEPT, false, c.kept},
                     {Escapes::DECODED, true, c.decoded},
                     {Escapes::DECODED_AND_KEPT, true, c.library}};
        for (const auto &form : forms) {
            char out[96];
            NameParts parts;
            parse_input_name(c.name, &parts);
            bool named = file_url_path(c.name, parts, form.escapes, form.cut, out);
            EXPECT_EQ(named ? out : "", std::string(form.expected)) << c.name;
        }
    }
}

// The parts of a URL as every reader of the name takes them ("-": absent).
TEST(NameParts, PartsOfAUrl) {
    const struct {
        const char *name;
        const char *user, *password, *host, *port, *path;
    } rows[] = {
        {"https://alice:s3cr3t@radio.example:8443/live.opus?x#y", "alice", "s3cr3t",
         "radio.example", "8443", "/live.opus"},
        {"http://h/x.opus", "-", "-", "h", "-", "/x.opus"},
        {"http://h", "-", "-", "h", "-", ""},
        {"http://h?q=a@b", "-", "-", "h", "-", ""},
        {"http://u:p@w@h/a@b", "u", "p@w", "h", "-", "/a@b"},
        {"http://u:p/w@x@h/y", "u", "p/w@x", "h", "-", "/y"},
        {"http://user:se#cret@127.0.0.1:1/x.opus", "user", "se#cret", "127.0.0.1", "1", "/x.opus"},
        {"http://h:8080/x@y.opus", "-", "-", "h", "8080", "/x@y.opus"},
        {"http://h/a:b@c", "-", "-", "h", "-", "/a:b@c"},
        {"http://[::1]:9/a.opus?who=a@b", "-", "-", "[::1]", "9", "/a.opus"},
        {"http://user:pw@[::1]:9/x", "user", "pw", "[::1]", "9", "/x"},
        {"http://alice@h/x", "alice", "-", "h", "-", "/x"},
        {"http://alice:@h/x", "alice", "", "h", "-", "/x"},
        {"http://:pw@h", "", "pw", "h", "-", ""},
        {"file:///x/a.opus", "-", "-", "", "-", "/x/a.opus"},
        {"file://localhost/x?q", "-", "-", "localhost", "-", "/x"},
        {"file:a.opus#f", "-", "-", "-", "-", "a.opus"},
        {"song.opus", "-", "-", "-", "-", "-"},
        {"-", "-", "-", "-", "-", "-"},
    };
    for (const auto &row : rows) {
        NameParts parts;
        parse_input_name(row.name, &parts);
        auto text = [&](const NameSpan &piece) {
            return piece.present ? std::string(row.name + piece.at, piece.length) : "-";
        };
        EXPECT_EQ(text(parts.user), row.user) << row.name;
        EXPECT_EQ(text(parts.password), row.password) << row.name;
        EXPECT_EQ(text(parts.host), row.host) << row.name;
        EXPECT_EQ(text(parts.port), row.port) << row.name;
        EXPECT_EQ(text(parts.path), row.path) << row.name;
    }
}

} // namespace
