// Text as a JSON string, the one escaper of the host tool's --json output.
#ifndef TOOLS_GIFHOST_JSON_TEXT_H
#define TOOLS_GIFHOST_JSON_TEXT_H

#include <string>

// What the bytes of a text are: file paths pass their bytes through (UTF-8 on the
// systems the tool runs on); a GIF's comments are Latin-1, each byte its own character.
enum JsonBytes { JSON_BYTES_AS_UTF8, JSON_BYTES_AS_LATIN1 };

// text in quotes: quotation marks and backslashes escaped, control characters as
// \u00XX, and with JSON_BYTES_AS_LATIN1 every byte from 0x7F up as \u00XX too.
std::string JsonText(const std::string& text, JsonBytes bytes);

#endif
