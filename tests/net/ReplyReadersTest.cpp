// The pure readers of a URL and a reply head, each against a table of its
// edge cases, values included.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/HeaderFolding.h"
#include "net/HeaderList.h"
#include "net/ReplyFields.h"
#include "net/ReplyHead.h"
#include "net/UrlParts.h"
#include "base/Exception.h"

namespace tovrin::net {
namespace {

struct UrlCase {
    const char* url;
    // Either the parts or the message of the EConvertError.
    std::optional<UrlParts> parts;
    const char* failure = "";
};

UrlParts Parts(std::string host, std::uint16_t port, std::string path, std::string document, std::string params,
               bool secure = false) {
    return UrlParts{std::move(host), port, std::move(path), std::move(document), std::move(params), secure};
}

TEST(ReplyReadersTest, SplitUrlTakesTheUrlApartAndOnlyAcceptsPortsFrom1To65535) {
    const UrlCase cases[] = {
        {"http://ip.example.net/ip.php3", Parts("ip.example.net", 80, "/", "ip.php3", "")},
        {"http://ip.example.net", Parts("ip.example.net", 80, "/", "", "")},  // no path: "/"
        {"http://h/a/b/c.txt?x=1&y#top", Parts("h", 80, "/a/b/", "c.txt", "?x=1&y")},  // fragment dropped
        {"http://h?x=/y", Parts("h", 80, "/", "", "?x=/y")},  // a slash in the query is no directory
        {"h:81/ip.php3", Parts("h", 81, "/", "ip.php3", "")},  // no scheme
        {"http://127.0.0.1:8080/ip.php3", Parts("127.0.0.1", 8080, "/", "ip.php3", "")},
        {"http://h:1/", Parts("h", 1, "/", "", "")},
        {"http://h:65535/", Parts("h", 65535, "/", "", "")},
        {"http://h:$50/", Parts("h", 80, "/", "", "")},  // the whole-number parse reads hex too
        {"http://h: 81/", Parts("h", 81, "/", "", "")},  // and skips leading blanks
        {"https://ip.example.net/ip.php3", Parts("ip.example.net", 443, "/", "ip.php3", "", true)},
        {"HTTPS://h:8443/ip.php3", Parts("h", 8443, "/", "ip.php3", "", true)},  // the scheme in any case
        {"https://[::1]:8443/", Parts("[::1]", 8443, "/", "", "", true)},
        {"ftp://h/", Parts("h", 80, "/", "", "")},  // any other scheme is plain HTTP
        {"http://h:0/", std::nullopt, "'0' is not a valid integer value"},
        {"http://h:65536/", std::nullopt, "'65536' is not a valid integer value"},
        {"http://h:-80/", std::nullopt, "'-80' is not a valid integer value"},
        {"http://h:/", std::nullopt, "'' is not a valid integer value"},
        {"http://h:8o/", std::nullopt, "'8o' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            const UrlParts parts = SplitUrl(c.url);
            ASSERT_TRUE(c.parts.has_value()) << "no failure";
            EXPECT_EQ(parts.host, c.parts->host);
            EXPECT_EQ(parts.port, c.parts->port);
            EXPECT_EQ(parts.path, c.parts->path);
            EXPECT_EQ(parts.document, c.parts->document);
            EXPECT_EQ(parts.params, c.parts->params);
            EXPECT_EQ(parts.secure, c.parts->secure);
        } catch (const EConvertError& e) {
            EXPECT_FALSE(c.parts.has_value()) << e.Message();
            EXPECT_EQ(e.Message(), c.failure);
        }
    }
}

TEST(ReplyReadersTest, TargetAndHostLineOfASplitUrl) {
    const UrlParts plain = SplitUrl("http://ip.example.net/ip.php3");
    EXPECT_EQ(plain.Target(), "/ip.php3");
    EXPECT_EQ(plain.HostHeader(), "ip.example.net");
    const UrlParts other = SplitUrl("http://Ip.Example.net:8080/a/b?c");
    EXPECT_EQ(other.Target(), "/a/b?c");
    EXPECT_EQ(other.HostHeader(), "Ip.Example.net:8080");  // as written, with the port
    // Over https the port is left out where it is 443, and written where it is 80.
    EXPECT_EQ(SplitUrl("https://h/ip.php3").HostHeader(), "h");
    EXPECT_EQ(SplitUrl("https://h:443/ip.php3").HostHeader(), "h");
    EXPECT_EQ(SplitUrl("https://h:80/ip.php3").HostHeader(), "h:80");
    EXPECT_EQ(SplitUrl("https://h:8443/ip.php3").HostHeader(), "h:8443");
}

struct NumberCase {
    const char* text;
    std::int32_t expected;
};

TEST(ReplyReadersTest, StatusCodeIsTheNumberAfterTheFirstSpace) {
    const NumberCase cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.0 404", 404},             // no reason phrase
        {"HTTP/1.1 204 ", 204},            // trailing blank trimmed
        {"HTTP/1.1   301 Moved", 301},     // blanks after the first space trimmed
        {"HTTP/1.1 099 Old", 99},
        {"HTTP/1.1 $C8 OK", 200},          // the whole-number parse reads hex
        {"HTTP/1.1 200\tOK", -1},          // only a space ends the code
        {"HTTP/1.1 OK", -1},
        {"HTTP/1.1 2147483648 Big", -1},   // beyond 32 bits
        {"HTTP/1.1", -1},                  // no space at all
        {"", -1},
        {" 500 x", 500},                   // the first space may come first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StatusCodeOf(c.text), c.expected);
    }
}

TEST(ReplyReadersTest, ChunkSizeIsHexUpToTheFirstSpaceElseZero) {
    const NumberCase cases[] = {
        {"5", 5},
        {"a", 10},
        {"Ff", 255},
        {"0", 0},
        {"5 ; name=value", 5},      // an extension after a space is ignored
        {"5;name=value", 0},        // without the space it spoils the size
        {"", 0},
        {" 5", 0},                  // the text before the first space is empty
        {"0x10", 0},                // no prefix of its own
        {"-5", 0},
        {"xyz", 0},
        {"7FFFFFFF", 2147483647},
        {"FFFFFFFF", -1},           // the 32-bit pattern read as signed: no chunk
        {"100000000", 0},           // a ninth significant digit overflows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChunkSizeOf(c.text), c.expected);
    }
}

struct FoldCase {
    const char* line;
    std::size_t width;
    std::vector<std::string> lines;
};

TEST(ReplyReadersTest, FoldingBreaksAfterTheLastFittingBlankOrCommaOutsideQuotes) {
    const FoldCase cases[] = {
        {"aaaa bbbb cccc", 20, {"aaaa bbbb cccc"}},
        {"aaaa bbbb cccc", 10, {"aaaa bbbb ", " cccc"}},         // the break may end exactly at the width
        {"aaaa bbbb cccc", 9, {"aaaa ", " bbbb ", " cccc"}},
        {"aa,bb\tcc dd", 5, {"aa,", " bb\t", " cc ", " dd"}},     // commas and tabs break as well
        {"abcdefghijkl", 5, {"abcdefghijkl"}},                   // nowhere to break: whole
        {"abcdefgh ij kl", 5, {"abcdefgh ", " ij ", " kl"}},     // none fits: the first possible break
        {"\"a b c d e f\" g h", 6, {"\"a b c d e f\" ", " g h"}},  // never inside quotes
        // A quote left open hides every blank after it, however long the rest.
        {"aa bb \"cc dd ee ff gg hh", 8, {"aa bb ", " \"cc dd ee ff gg hh"}},
        {"aa \"b\" cc \"d d\" ee", 10, {"aa \"b\" cc ", " \"d d\" ee"}},
        {"aaaa ", 3, {"aaaa "}},                                 // a blank at the very end is no break
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + std::to_string(c.width));
        EXPECT_EQ(FoldHeaderLine(c.line, c.width), c.lines);
    }
}

struct HeadCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<HeaderField> fields;
};

TEST(ReplyReadersTest, HeaderBlockUnfoldsIntoNamesAndValues) {
    const HeadCase cases[] = {
        {"plain", {"Content-Length: 10"}, {{"Content-Length", "10"}}},
        {"value trimmed", {"Server: \t nginx \t"}, {{"Server", "nginx"}}},
        {"continuations joined with one space",
         {"Set-Cookie: a=1;", "  path=/;", "\tsecure"},
         {{"Set-Cookie", "a=1; path=/; secure"}}},
        {"blank continuation adds its space", {"X: a", "   "}, {{"X", "a "}}},
        {"continuation before any field belongs to none", {" lost", "X: a"}, {{"X", "a"}}},
        {"line without a colon names nothing and ends the field before it",
         {"X: a", "junk", " lost", "Y: b"},
         {{"X", "a"}, {"Y", "b"}}},
        {"name ends at the first colon", {"Location: http://h:81/x"}, {{"Location", "http://h:81/x"}}},
        {"name kept as it came", {"Content-Length : 3"}, {{"Content-Length ", "3"}}},
        {"empty name", {": v"}, {{"", "v"}}},
        {"repeated names kept in order", {"A: 1", "a: 2"}, {{"A", "1"}, {"a", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeaderList(c.lines).Fields(), c.fields);
    }
}

TEST(ReplyReadersTest, HeaderLookupIgnoresCaseButNotBlanksInTheName) {
    const HeaderList headers({"content-LENGTH: 3", "Set-cookie: a=1", "Content-Type : x", "SET-COOKIE: b=2",
                              " c=3"});
    EXPECT_EQ(headers.Value("Content-Length"), "3");
    EXPECT_EQ(headers.Value("Content-Type"), std::nullopt);
    EXPECT_EQ(headers.ValueOrEmpty("Location"), "");
    EXPECT_EQ(headers.Values("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2 c=3"}));
}

struct CloseCase {
    std::vector<std::string> lines;
    bool asksToClose;
};

TEST(ReplyReadersTest, ReplyHeadTakesCodeAndKeepAliveOnce) {
    const CloseCase cases[] = {
        {{}, false},
        {{"Connection: close"}, true},
        {{"Connection:  Close \t"}, true},                 // trimmed, any case
        {{"Proxy-Connection: CLOSE"}, true},
        {{"Connection: keep-alive, close"}, false},        // only the whole value counts
        {{"Connection: keep-alive", "Connection: close"}, false},  // the first line decides
        {{"Connection:", " close"}, true},                 // folded onto the next line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? std::string("none") : c.lines.front());
        const ReplyHead head = ParseReplyHead("HTTP/1.0 200 OK", c.lines);
        EXPECT_EQ(head.statusLine, "HTTP/1.0 200 OK");
        EXPECT_EQ(head.statusCode, 200);
        EXPECT_EQ(head.asksToClose, c.asksToClose);
    }
}

struct RedirectCase {
    const char* statusLine;
    std::vector<std::string> lines;
    bool redirect;
    std::int32_t statusClass;
};

TEST(ReplyReadersTest, RedirectAndClassOfAHead) {
    const RedirectCase cases[] = {
        {"HTTP/1.1 301 Moved", {}, true, 3},
        {"HTTP/1.1 307 Temporary", {}, true, 3},
        {"HTTP/1.1 304 Not Modified", {}, false, 3},
        {"HTTP/1.1 304 Not Modified", {"Location: /x"}, true, 3},
        {"HTTP/1.1 200 OK", {"Location: /x"}, true, 2},
        {"HTTP/1.1 200 OK", {"Location:   "}, false, 2},  // an empty value is no redirect
        {"HTTP/1.1 OK", {}, false, 0},                    // no code: -1, of class 0
        {"HTTP/1.1 99 Low", {}, false, 0},
        {"HTTP/1.1 600 High", {}, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine);
        const ReplyHead head = ParseReplyHead(c.statusLine, c.lines);
        EXPECT_EQ(head.IsRedirect(), c.redirect);
        EXPECT_EQ(head.StatusClass(), c.statusClass);
    }
}

}  // namespace
}  // namespace tovrin::net
