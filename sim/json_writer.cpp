/*
 * Builds JSON text by appending to a string. needComma records whether the next value in the
 * current object or array needs a leading comma. Every value goes through Key, which adds that
 * comma and, for a non-null key, the quoted key and colon; a null key writes an array element.
 * Nothing checks that Begin and End calls pair up.
 */
#include "sim/json_writer.h"

#include <cmath>
#include <cstdio>

#include "common/json_string.h"

namespace coralsim {

void JsonWriter::Key(const char* key) {
    if (needComma) text += ',';
    if (key) text += json::Quoted(key) + ':';
    needComma = true;
}

void JsonWriter::BeginObject(const char* key) {
    Key(key);
    text += '{';
    needComma = false;
}

void JsonWriter::EndObject() {
    text += '}';
    needComma = true;
}

void JsonWriter::BeginArray(const char* key) {
    Key(key);
    text += '[';
    needComma = false;
}

void JsonWriter::EndArray() {
    text += ']';
    needComma = true;
}

void JsonWriter::String(const char* key, const std::string& value) {
    Key(key);
    text += json::Quoted(value);
}

void JsonWriter::Int(const char* key, int64_t value) {
    Key(key);
    text += std::to_string(value);
}

void JsonWriter::Bool(const char* key, bool value) {
    Key(key);
    text += value ? "true" : "false";
}

void JsonWriter::Number(const char* key, double value) {
    // Infinities and NaN have no JSON form, so they are written as null.
    if (!std::isfinite(value)) return Null(key);
    Key(key);
    char number[32];
    // Six significant digits; for example 0.1234567 becomes 0.123457.
    std::snprintf(number, sizeof number, "%.6g", value);
    text += number;
}

void JsonWriter::Null(const char* key) {
    Key(key);
    text += "null";
}

}  // namespace coralsim
