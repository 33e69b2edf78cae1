#pragma once

// Character tables for PCRE2 in the Windows-1251 code page, in the layout pcre2_maketables() produces:
// lower-case map (256), flip-case map (256), ten class bitmaps (320), per-character type bits (256).
// Built in code rather than from a locale, so matching does not depend on what the system has installed:
// Latin and Cyrillic letters (ё/Ё and the Ukrainian and Belarusian letters included) are letters and word
// characters and fold case onto each other; \d is 0-9 only; \s is the ASCII white space.
const unsigned char *cp1251PcreTables();

// Total size of the tables, for callers that copy or compare them.
constexpr int Cp1251PcreTablesLength = 256 + 256 + 320 + 256;
