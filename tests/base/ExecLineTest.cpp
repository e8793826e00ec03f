#include "base/ExecLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovrin {
namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
    const char* line;
    std::optional<Arguments> arguments;
};

TEST(ExecLineTest, SplitsByTheDesktopEntryQuotingAndLeavesEverythingElseLiteral) {
    const SplitCase cases[] = {
        {"", Arguments{}},
        {" \t\r\n ", Arguments{}},
        {"update-dns", Arguments{"update-dns"}},
        {"  a   b\tc\nd  ", Arguments{"a", "b", "c", "d"}},
        // Blanks inside double quotes, and a quoted part joining the text beside it.
        {R"("/opt/My Tools/update" --zone "home lan")", Arguments{"/opt/My Tools/update", "--zone", "home lan"}},
        {R"(--name="a b"c)", Arguments{"--name=a bc"}},
        {R"("" x "")", Arguments{"", "x", ""}},
        {R"("")", Arguments{""}},
        // The four escapes inside quotes; any other backslash stays.
        {R"("say \"hi\"")", Arguments{R"(say "hi")"}},
        {R"("\` \$HOME \\")", Arguments{R"(` $HOME \)"}},
        {R"("C:\temp\n")", Arguments{R"(C:\temp\n)"}},
        // Outside quotes a backslash is an ordinary character, and does not escape a blank or a quote.
        {R"(back\slash a\ b)", Arguments{R"(back\slash)", R"(a\)", "b"}},
        {R"(a\"b c")", Arguments{R"(a\b c)"}},
        // No shell: its characters stay literal, each blank still splitting.
        {"notify ; rm -rf ~ && echo $(id) `id` | tee >out <in *? #x", Arguments{"notify", ";", "rm", "-rf", "~", "&&",
                                                                            "echo", "$(id)", "`id`", "|", "tee",
                                                                            ">out", "<in", "*?", "#x"}},
        {"it's 'two words'", Arguments{"it's", "'two", "words'"}},
        {"$HOME ${PATH}", Arguments{"$HOME", "${PATH}"}},
        // No field codes.
        {"open %f %U %% 100%", Arguments{"open", "%f", "%U", "%%", "100%"}},
        // UTF-8 passes through, quoted or not.
        {"\"/home/zoë/My Scripts/ądres\" żółw 東京", Arguments{"/home/zoë/My Scripts/ądres", "żółw", "東京"}},
        // A quote left open, also by a backslash that escapes the closing one.
        {R"("unclosed)", std::nullopt},
        {R"(a "b c)", std::nullopt},
        {R"("ends in \")", std::nullopt},
        {R"("ends in \)", std::nullopt},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitExecLine(c.line), c.arguments);
    }
}

}  // namespace
}  // namespace tovrin
