// The program's own text table: every key with its English and German text.
#pragma once

#include <span>

struct TextEntry {
    const char *key;       // "IDS_56"
    const char *english;   // UTF-8
    const char *german;    // UTF-8
};

std::span<const TextEntry> textTable();
