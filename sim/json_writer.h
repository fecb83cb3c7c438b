// A small streaming JSON writer: enough for the state report, with commas
// and string escapes handled in one place.
#pragma once

#include <cstdint>
#include <string>

namespace coralsim {

class JsonWriter {
public:
    void BeginObject(const char* key = nullptr);
    void EndObject();
    void BeginArray(const char* key = nullptr);
    void EndArray();
    void String(const char* key, const std::string& value);
    void Int(const char* key, int64_t value);
    void Bool(const char* key, bool value);
    void Number(const char* key, double value);  // null when not finite
    void Null(const char* key);
    const std::string& Text() const { return text; }

private:
    void Key(const char* key);
    std::string text;
    bool needComma = false;
};

}  // namespace coralsim
