// Just enough JSON to read `coralsim ctl state` in the tests: parse a
// document and look a value up by a dotted path ("inputs.1.monitor.0.gain").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testjson {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;                             // Array
    std::vector<std::pair<std::string, Value>> members;  // Object

    const Value* Find(std::string_view path) const;
};

// Null on malformed input or trailing garbage.
std::optional<Value> Parse(std::string_view text);

// The integer at `path`, or nothing when the document or the path is not there.
std::optional<int64_t> IntAt(std::string_view document, std::string_view path);

}  // namespace testjson
