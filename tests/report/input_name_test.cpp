// How messages show the input name.
#include "report/input_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(InputName, ShownMaskedAndFiltered) {
    struct {
        const char *name;
        std::string shown;
    } cases[] = {
        {"https://alice:s3cr3t@radio.example/live.opus",
         "https://alice:***@radio.example/live.opus"},
        {"http://a:b:c@h:8000/x?y=1#z", "http://a:***@h:8000/x?y=1#z"},
        // The userinfo ends at the last '@' before the path; '@' later is not in it.
        {"http://u:p@w@h/a@b", "http://u:***@h/a@b"},
        {"http://u:p/w@x@h/y", "http://u:***@h/y"},
        {"http://h/a:b@c", "http://h/a:b@c"},
        // A password with '#', '?' or '/' in it is still hidden; a port is not.
        {"http://user:se#cret@127.0.0.1:1/x.opus", "http://user:***@127.0.0.1:1/x.opus"},
        {"http://user:se?cret@h/x", "http://user:***@h/x"},
        {"http://user:se/cret@h/x", "http://user:***@h/x"},
        {"http://user:/pw@127.0.0.1:1/x.opus", "http://user:***@127.0.0.1:1/x.opus"},
        {"http://user:?pw@h/x", "http://user:***@h/x"},
        {"http://user:#pw@h/x", "http://user:***@h/x"},
        {"http://h:8080/x@y.opus", "http://h:8080/x@y.opus"},
        {"http://h:8080?who=a@b", "http://h:8080?who=a@b"},
        {"http://h:8080#a@b", "http://h:8080#a@b"},
        // An IPv6 host's colons are not a password's.
        {"http://[::1]:9/a.opus?who=a@b", "http://[::1]:9/a.opus?who=a@b"},
        {"https://[2001:db8::5]:8443/live.opus?user=me@example.org",
         "https://[2001:db8::5]:8443/live.opus?user=me@example.org"},
        {"http://[::1]/x@y.opus", "http://[::1]/x@y.opus"},
        {"http://[fe80::1%25eth0]:9/x?a@b", "http://[fe80::1%25eth0]:9/x?a@b"},
        {"http://user:pw@[::1]:9/x", "http://user:***@[::1]:9/x"},
        {"http://u:12ab/c@h", "http://u:***@h"},
        {"http://h?q=a:b@c", "http://h?q=a:b@c"},
        {"http://alice@h/x", "http://alice@h/x"},
        {"http://alice:@h/x", "http://alice:@h/x"},
        {"http://:pw@h", "http://:***@h"},
        // Passwords of one and two characters grow the name most.
        {"http://u:p@h", "http://u:***@h"},
        {"https://u:pw@h/x", "https://u:***@h/x"},
        {"HTTPS://u:pw@h", "HTTPS://u:***@h"},
        {"ftp://u:pw@h/x", "ftp://u:***@h/x"},
        {"./http://u:pw@h", "./http://u:pw@h"},
        {"notes/a:b@c.opus", "notes/a:b@c.opus"},
        // Ordinary names in any script, with blanks and quotes, print as given.
        {"Caf\xC3\xA9 d'\xC3\xA9t\xC3\xA9 \"live\".opus",
         "Caf\xC3\xA9 d'\xC3\xA9t\xC3\xA9 \"live\".opus"},
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xD0\x9F\xD1\x80\xD0\xB8.opus",
         "\xE6\x97\xA5\xE6\x9C\xAC/\xD0\x9F\xD1\x80\xD0\xB8.opus"},
        // Names that would steer the terminal or forge a line.
        {"evil\x1b]0;PWNED\a\x1b[2J\xE2\x80\xAEgnp.opus", "evil?]0;PWNED??[2J?gnp.opus"},
        {"a\nDone: played 1.000s.opus", "a?Done: played 1.000s.opus"},
        {"latin1-\xE9t\xE9.opus", "latin1-?t?.opus"},
        // Masking comes first, so a control in the password leaves no trace.
        {"http://u:p\x1b[2Jw@h/x\r", "http://u:***@h/x?"},
    };
    for (const auto &c : cases) {
        NameParts parts;
        parse_input_name(c.name, &parts);
        char *shown = shown_input_name(c.name, parts);
        EXPECT_EQ(std::string(shown), c.shown) << c.name;
        free(shown);
    }
}

} // namespace
