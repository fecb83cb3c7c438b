/*
 * Wraps the bytes in double quotes, escaping quote, backslash and control bytes; every other byte
 * is copied unchanged.
 */
#include "common/json_string.h"

#include <cstdio>

namespace json {

std::string Quoted(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace json
