// The JSON string literal every JSON text of the simulator and the tools is
// written with: what must be escaped is, and nothing else is touched.
#include <gtest/gtest.h>

#include <string>

#include "common/json_string.h"

namespace {

TEST(JsonQuoted, EscapesQuoteBackslashAndControlCharactersOnly) {
    const struct {
        const char* what;
        std::string raw;
        std::string quoted;
    } cases[] = {
        {"empty", "", R"("")"},
        {"plain", "plain", R"("plain")"},
        {"quote", R"(say "hi")", R"("say \"hi\"")"},
        {"backslash", R"(C:\dir\)", R"("C:\\dir\\")"},
        {"slash stays", "a/b", R"("a/b")"},
        {"newline and tab", "line\nbreak\t", R"("line\u000abreak\u0009")"},
        {"carriage return, escape", "\r\x1b", R"("\u000d\u001b")"},
        {"NUL inside", std::string("a\0b", 3), R"("a\u0000b")"},
        {"last control character", "\x1f", R"("\u001f")"},
        {"space and DEL pass", " \x7f", "\" \x7f\""},
        {"UTF-8 passes", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x9A", "\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x9A\""},
        {"bytes that are not UTF-8 pass too", "\xFF\xC3", "\"\xFF\xC3\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json::Quoted(c.raw), c.quoted) << c.what;
}

}  // namespace
