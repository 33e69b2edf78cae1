#include "core/text/regex.h"

#include "core/text/pcre_tables.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QHash>
#include <QtGlobal>

#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kAcrossLines = PCRE2_CASELESS | PCRE2_MULTILINE | PCRE2_DOTALL; // Matches, ReplaceAll
constexpr uint32_t kWithinLines = PCRE2_CASELESS | PCRE2_MULTILINE;                // Extract
// The texts are Windows-1251: a "(*UTF)" at a pattern's start would make every Cyrillic byte invalid input.
constexpr uint32_t kAlwaysCompile = PCRE2_NEVER_UTF;
constexpr uint32_t kMatchOptions = PCRE2_NOTEMPTY;

constexpr int kCacheCapacity = 64;

struct CodeFree
{
    void operator()(pcre2_code *c) const { pcre2_code_free(c); }
};
struct MatchDataFree
{
    void operator()(pcre2_match_data *m) const { pcre2_match_data_free(m); }
};

struct Compiled
{
    std::unique_ptr<pcre2_code, CodeFree> code;
    std::unique_ptr<pcre2_match_data, MatchDataFree> matchData;
    uint32_t groupCount = 0;
};

using CacheKey = std::pair<QByteArray, uint32_t>;

// Per-thread state: the compile and match contexts, the JIT stack and the most recently used patterns.
// The routines are not re-entrant and the program calls them from the interface thread; keeping the state per
// thread still makes a worker thread (a test, a benchmark) safe.
class Engine
{
public:
    Engine()
    {
        m_compileContext = pcre2_compile_context_create(nullptr);
        pcre2_set_character_tables(m_compileContext, cp1251PcreTables());
        pcre2_set_newline(m_compileContext, PCRE2_NEWLINE_ANYCRLF);
        m_matchContext = pcre2_match_context_create(nullptr);
        m_jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (m_jitStack) pcre2_jit_stack_assign(m_matchContext, nullptr, m_jitStack);
    }
    ~Engine()
    {
        m_entries.clear();
        pcre2_jit_stack_free(m_jitStack);
        pcre2_match_context_free(m_matchContext);
        pcre2_compile_context_free(m_compileContext);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The compiled pattern, or nullptr when it is malformed.
    const Compiled *compiled(const QByteArray &pattern, uint32_t options)
    {
        if (!m_entries.empty() && m_entries.front().first.second == options &&
            m_entries.front().first.first == pattern)
            return &m_entries.front().second;
        CacheKey key(pattern, options);
        if (const auto found = m_index.constFind(key); found != m_index.cend()) {
            m_entries.splice(m_entries.begin(), m_entries, found.value());
            return &m_entries.front().second;
        }
        Compiled c;
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        c.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), pattern.size(),
                                   options | kAlwaysCompile, &error, &errorOffset, m_compileContext));
        if (!c.code) return nullptr;
        // JIT is an optimisation only: where it is unavailable the interpreter gives the same results.
        pcre2_jit_compile(c.code.get(), PCRE2_JIT_COMPLETE);
        pcre2_pattern_info(c.code.get(), PCRE2_INFO_CAPTURECOUNT, &c.groupCount);
        c.matchData.reset(pcre2_match_data_create_from_pattern(c.code.get(), nullptr));
        if (!c.matchData) return nullptr;
        if (m_entries.size() >= kCacheCapacity) {
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
        m_entries.emplace_front(std::move(key), std::move(c));
        m_index.insert(m_entries.front().first, m_entries.begin());
        return &m_entries.front().second;
    }

    // One match attempt from offset: > 0 on a match, PCRE2_ERROR_NOMATCH, or another (negative) error.
    int match(const Compiled &c, const QByteArray &subject, PCRE2_SIZE offset)
    {
        const auto *data = reinterpret_cast<PCRE2_SPTR>(subject.constData());
        int rc = pcre2_match(c.code.get(), data, subject.size(), offset, kMatchOptions, c.matchData.get(),
                             m_matchContext);
        // A deeply backtracking pattern on a long text can outgrow the JIT stack; the interpreter keeps its
        // frames on the heap and can finish the same match.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(c.code.get(), data, subject.size(), offset, kMatchOptions | PCRE2_NO_JIT,
                             c.matchData.get(), m_matchContext);
        return rc;
    }

private:
    pcre2_compile_context *m_compileContext = nullptr;
    pcre2_match_context *m_matchContext = nullptr;
    pcre2_jit_stack *m_jitStack = nullptr;
    std::list<std::pair<CacheKey, Compiled>> m_entries; // most recently used first
    QHash<CacheKey, std::list<std::pair<CacheKey, Compiled>>::iterator> m_index;
};

Engine &engine()
{
    thread_local Engine e;
    return e;
}

// A parsed replacement template: literal runs and group references, in order.
struct TemplatePiece
{
    int group = -1; // -1: the literal bytes m_text[from, from + length)
    qsizetype from = 0;
    qsizetype length = 0;
};

class Template
{
public:
    Template(const QByteArray &templ, uint32_t groupCount)
    {
        const qsizetype n = templ.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char c = templ[i];
            const char next = i + 1 < n ? templ[i + 1] : '\0';
            if ((c == '\\' || c == '$') && i + 1 < n) {
                if (next >= '0' && next <= '9') {
                    int group = next - '0';
                    ++i;
                    if (i + 1 < n && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
                        const int twoDigits = group * 10 + (templ[i + 1] - '0');
                        if (uint32_t(twoDigits) <= groupCount) {
                            group = twoDigits;
                            ++i;
                        }
                    }
                    if (uint32_t(group) <= groupCount) m_pieces.push_back({group, 0, 0});
                    continue;
                }
                if ((c == '\\' && (next == '\\' || next == '$')) || (c == '$' && next == '$')) {
                    appendLiteral(next);
                    ++i;
                    continue;
                }
            }
            appendLiteral(c);
        }
    }

    // Appends this template's expansion for the match whose offsets are in ovector (groupCount + 1 pairs);
    // setCount is the match's result code, one more than the highest group that took part.
    void expand(QByteArray &out, const QByteArray &subject, const PCRE2_SIZE *ovector, int setCount) const
    {
        for (const TemplatePiece &p : m_pieces) {
            if (p.group < 0) {
                out.append(m_text.constData() + p.from, p.length);
                continue;
            }
            if (p.group >= setCount) continue; // matched nothing
            const PCRE2_SIZE start = ovector[2 * p.group];
            const PCRE2_SIZE end = ovector[2 * p.group + 1];
            if (start == PCRE2_UNSET || end == PCRE2_UNSET || end < start) continue; // matched nothing
            out.append(subject.constData() + start, qsizetype(end - start));
        }
    }

private:
    void appendLiteral(char c)
    {
        if (m_pieces.empty() || m_pieces.back().group >= 0) m_pieces.push_back({-1, m_text.size(), 0});
        m_text.append(c);
        ++m_pieces.back().length;
    }

    QByteArray m_text;
    std::vector<TemplatePiece> m_pieces;
};

QByteArray trimControlsAndSpaces(const QByteArray &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= 32)
        ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= 32)
        --to;
    return text.mid(from, to - from);
}

// With PCRE2_NOTEMPTY every match ends after the offset it was searched from, so each loop below advances.
// A match that does not (which PCRE2 only allows for \K inside a lookaround, and forbids by default) ends the
// search rather than looping.
bool advances(const PCRE2_SIZE *ovector, PCRE2_SIZE offset)
{
    return ovector[0] >= offset && ovector[1] > ovector[0];
}

} // namespace

bool RegexMatches(const QByteArray &text, const QByteArray &pattern)
{
    Engine &e = engine();
    const Compiled *c = e.compiled(pattern, kAcrossLines);
    Q_ASSERT_X(c, "RegexMatches", "malformed pattern");
    if (!c) return false;
    return e.match(*c, text, 0) > 0;
}

QByteArray RegexReplaceAll(const QByteArray &subject, const QByteArray &pattern, const QByteArray &templ)
{
    Engine &e = engine();
    const Compiled *c = e.compiled(pattern, kAcrossLines);
    if (!c) return {};
    const PCRE2_SIZE size = subject.size();
    QByteArray out;
    PCRE2_SIZE copied = 0;
    std::optional<Template> expansion;
    while (copied <= size) {
        const int rc = e.match(*c, subject, copied);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) return {};
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(c->matchData.get());
        if (!advances(ovector, copied)) break;
        if (!expansion) {
            expansion.emplace(templ, c->groupCount);
            out.reserve(subject.size());
        }
        out.append(subject.constData() + copied, qsizetype(ovector[0] - copied));
        expansion->expand(out, subject, ovector, rc);
        copied = ovector[1];
    }
    if (!expansion) return subject;
    out.append(subject.constData() + copied, qsizetype(size - copied));
    return out;
}

QByteArray RegexExtract(const QByteArray &pattern, const QByteArray &templ, const QByteArray &subject)
{
    Engine &e = engine();
    const Compiled *c = e.compiled(pattern, kWithinLines);
    if (!c) return {};
    const int pairs = int(c->groupCount) + 1;
    // Only the last match's expansion is kept, so only its offsets are: a failed match may leave the match
    // data's offsets undefined.
    std::vector<PCRE2_SIZE> last;
    int lastSetCount = 0;
    PCRE2_SIZE offset = 0;
    while (offset <= PCRE2_SIZE(subject.size())) {
        const int rc = e.match(*c, subject, offset);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) return {};
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(c->matchData.get());
        if (!advances(ovector, offset)) break;
        last.assign(ovector, ovector + 2 * pairs);
        lastSetCount = rc;
        offset = ovector[1];
    }
    if (last.empty()) return {};
    QByteArray out;
    Template(templ, c->groupCount).expand(out, subject, last.data(), lastSetCount);
    return trimControlsAndSpaces(out);
}

QByteArray regexLiteralTemplate(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '$') out.append('\\');
        out.append(c);
    }
    return out;
}
