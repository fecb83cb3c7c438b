// Just enough JSON to read `coralsim ctl state` in the tests: parse a
// document and look a value up by a dotted path ("inputs.1.monitor.0.gain").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testjson {

struct Member;

// A vector may hold a type that is still incomplete where it is declared
// (Value in Value, Member in Value); a pair may not, so an object's members
// are a struct of their own, complete before anything uses them.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;     // Array
    std::vector<Member> members;  // Object

    const Value* Find(std::string_view path) const;
};

struct Member {
    std::string name;
    Value value;
};

// Null on malformed input or trailing garbage.
std::optional<Value> Parse(std::string_view text);

// The integer at `path`, or nothing when the document or the path is not there.
std::optional<int64_t> IntAt(std::string_view document, std::string_view path);

}  // namespace testjson
