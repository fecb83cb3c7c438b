/*
 * Parses a JSON text into a tree of Value nodes with a recursive-descent Parser that moves one
 * cursor through a string_view, then resolves dotted paths through objects by member name and
 * through arrays by decimal index. Parse runs over the whole document and rejects anything but
 * whitespace after the top value. IntAt parses afresh on each call, finds the path, and accepts
 * only booleans (as 1 or 0) and numbers with no fractional part. Objects keep their members in
 * document order, so a duplicated name resolves to its first occurrence.
 */
#include "tests/tools/json_lite.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace testjson {
namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text(text) {}

    // Succeeds only if one value parses and nothing but whitespace follows it: for "1 2" the
    // cursor is left on the 2, so the document fails.
    bool Document(Value& value) {
        if (!Parse(value)) return false;
        Skip();
        return at == text.size();
    }

private:
    std::string_view text;
    size_t at = 0;

    void Skip() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    // Skips whitespace before testing, so every structural character may be preceded by spaces or
    // newlines.
    bool Eat(char c) {
        Skip();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Matches literally at the cursor without skipping whitespace; Parse has already skipped it
    // before calling here.
    bool Word(std::string_view word) {
        if (text.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }

    bool Parse(Value& value) {
        Skip();
        if (at >= text.size()) return false;
        const char c = text[at];
        if (c == '{') return Object(value);
        if (c == '[') return Array(value);
        if (c == '"') return (value.type = Value::Type::String, String(value.text));
        if (Word("null")) return (value.type = Value::Type::Null, true);
        if (Word("true")) return (value.type = Value::Type::Bool, value.boolean = true, true);
        if (Word("false")) return (value.type = Value::Type::Bool, value.boolean = false, true);
        // Anything else is tried as a number; from_chars reads as much of a number as it can, so
        // "12x" stops after 12 and the caller then fails on the x.
        value.type = Value::Type::Number;
        auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value.number);
        if (ec != std::errc()) return false;
        at = size_t(ptr - text.data());
        return true;
    }

    bool String(std::string& out) {
        if (!Eat('"')) return false;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '\\') {
                if (++at >= text.size()) return false;
                const char e = text[at];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                if (e == 'u') return false;  // not needed by the state documents
            } else {
                out += text[at];
            }
            ++at;
        }
        // Consumes the closing quote; false when the text ended before one was found, as in an
        // unterminated string.
        return at++ < text.size();
    }

    bool Array(Value& value) {
        value.type = Value::Type::Array;
        Eat('[');
        if (Eat(']')) return true;
        do {
            // The element is appended before it is parsed, so a failure leaves a partly filled
            // Value, but Parse then returns nothing and the whole tree is dropped.
            value.items.emplace_back();
            if (!Parse(value.items.back())) return false;
        } while (Eat(','));
        return Eat(']');
    }

    bool Object(Value& value) {
        value.type = Value::Type::Object;
        Eat('{');
        if (Eat('}')) return true;
        do {
            Member member;
            Skip();
            // A key that is not a quoted string, a missing colon or a bad value ends the whole
            // parse.
            if (!String(member.name) || !Eat(':') || !Parse(member.value)) return false;
            value.members.push_back(std::move(member));
        } while (Eat(','));
        return Eat('}');
    }
};

}  // namespace

// Path "inputs.1.gain" splits at the first dot into key "inputs" and rest "1.gain", which the
// matching member resolves itself. In an array the key must be all decimal digits and below the
// size, so "01" reads as 1 while "1x" or "-1" give null.
const Value* Value::Find(std::string_view path) const {
    // An empty path, including the rest after the last key, names the current node itself.
    if (path.empty()) return this;
    const size_t dot = path.find('.');
    const std::string_view key = path.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? "" : path.substr(dot + 1);
    if (type == Type::Object) {
        for (const auto& [name, member] : members)
            if (name == key) return member.Find(rest);
        return nullptr;
    }
    if (type == Type::Array) {
        size_t index = 0;
        auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (ec != std::errc() || ptr != key.data() + key.size() || index >= items.size()) return nullptr;
        return items[index].Find(rest);
    }
    return nullptr;
}

std::optional<Value> Parse(std::string_view text) {
    Value value;
    if (!Parser(text).Document(value)) return std::nullopt;
    return value;
}

std::optional<int64_t> IntAt(std::string_view document, std::string_view path) {
    const std::optional<Value> root = Parse(document);
    if (!root) return std::nullopt;
    const Value* value = root->Find(path);
    if (!value) return std::nullopt;
    // A boolean counts as 1 or 0, so tests compare on and off flags like numbers.
    if (value->type == Value::Type::Bool) return value->boolean ? 1 : 0;
    // Only whole numbers are returned: 8408526 passes, while 2.5 gives nothing because trunc would
    // change it.
    if (value->type != Value::Type::Number || std::trunc(value->number) != value->number)
        return std::nullopt;
    return int64_t(value->number);
}

}  // namespace testjson
