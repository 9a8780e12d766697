/*
 * Builds a quoted JSON string byte by byte, escaping the bytes that may not stand as they are.
 */
#include "tools/gifhost/json_text.h"

#include <cstdio>

std::string JsonText(const std::string& text, JsonBytes bytes) {
    std::string out = "\"";
    for (char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20 || (bytes == JSON_BYTES_AS_LATIN1 && u >= 0x7F)) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", u);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}
