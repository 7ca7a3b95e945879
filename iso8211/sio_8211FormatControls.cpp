#include "iso8211/sio_8211FormatControls.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

sio_8211FieldFormat::iterator current_sio_8211Subfield;
sio_8211FieldFormat::iterator current_sio_8211SubfieldEnd_;
const sio_8211ConverterDictionary* sio_8211_binary_converter_hints = nullptr;
int sio_8211_yylval = 0;

namespace {

const char* scanPos = nullptr;
const char* scanEnd = nullptr;

bool atEnd() {
    return current_sio_8211Subfield == current_sio_8211SubfieldEnd_;
}

// Moves the cursor to the next subfield format. Format items beyond the last labelled
// subfield have no subfield to act on: the cursor stays at the end and their actions are
// ignored, so they alter nothing.
void advance() {
    if (!atEnd()) ++current_sio_8211Subfield;
}

}  // namespace

void sio_8211_scanBytes_(const char* bytes, std::size_t length) {
    scanPos = bytes;
    scanEnd = bytes + length;
}

void sio_8211_releaseBuffer_() {
    scanPos = nullptr;
    scanEnd = nullptr;
}

int sio_8211_yylex() {
    if (scanPos == scanEnd) return sio_8211_END;
    char c = *scanPos;
    if (c >= '0' && c <= '9') {
        // The longest run of digits; a value past the 32-bit range saturates.
        int64_t value = 0;
        while (scanPos != scanEnd && *scanPos >= '0' && *scanPos <= '9') {
            value = value * 10 + (*scanPos - '0');
            if (value > INT32_MAX) value = INT32_MAX;
            ++scanPos;
        }
        sio_8211_yylval = static_cast<int>(value);
        return sio_8211_INTEGER;
    }
    switch (c) {
        case '\0':
        case '\n':
        case '\x1e':
        case '\x1f':
            // Terminators end the input; the scanner stays on them.
            return sio_8211_END;
        default:
            break;
    }
    ++scanPos;
    sio_8211_yylval = static_cast<unsigned char>(c);
    switch (c) {
        case 'A':
        case 'B':
        case 'C':
        case 'I':
        case 'R':
        case 'S':
        case 'X':
        case 'a':
        case 'b':
        case 'c':
        case 'i':
        case 'r':
        case 's':
        case 'x':
            return sio_8211_TYPE_LETTER;
        case '(':
            return sio_8211_OPEN;
        case ')':
            return sio_8211_CLOSE;
        case ',':
            return sio_8211_COMMA;
        default:
            return sio_8211_OTHER;
    }
}

void setType(char letter, sio_8211SubfieldFormat& subfield) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    switch (letter) {
        case 'A':
            subfield.setType(sio_8211SubfieldFormat::A);
            break;
        case 'I':
            subfield.setType(sio_8211SubfieldFormat::I);
            break;
        case 'R':
            subfield.setType(sio_8211SubfieldFormat::R);
            break;
        case 'S':
            subfield.setType(sio_8211SubfieldFormat::S);
            break;
        case 'C':
            subfield.setType(sio_8211SubfieldFormat::C);
            break;
        case 'B':
            subfield.setType(sio_8211SubfieldFormat::B);
            break;
        case 'X':
            subfield.setType(sio_8211SubfieldFormat::X);
            break;
        default:
            break;
    }
}

void setConverter(sio_8211SubfieldFormat& subfield) {
    switch (subfield.getType()) {
        case sio_8211SubfieldFormat::A:
            subfield.setConverter(&_A_converter);
            break;
        case sio_8211SubfieldFormat::I:
            subfield.setConverter(&_I_converter);
            break;
        case sio_8211SubfieldFormat::R:
            subfield.setConverter(&_R_converter);
            break;
        case sio_8211SubfieldFormat::S:
            subfield.setConverter(&_S_converter);
            break;
        case sio_8211SubfieldFormat::B:
            if (sio_8211_binary_converter_hints != nullptr) {
                auto it = sio_8211_binary_converter_hints->find(subfield.getLabel());
                if (it != sio_8211_binary_converter_hints->end()) subfield.setConverter(it->second);
            }
            break;
        default:
            break;
    }
}

// ---- Parser -------------------------------------------------------------------------------
//
// A table-driven LALR(1) shift-reduce parser of the grammar
//
//   controls : '(' list ')'                         (1)
//            | '(' '(' list ')' ')'                 (2)
//   list     : item | list ',' item                 (3)
//   item     : subfield                             (4)  advance the cursor
//            | INTEGER subfield                     (5)  repeat it INTEGER times
//            | INTEGER '(' item ')'                 (6)
//   subfield : LETTER | LETTER width                (7)  set type and converter
//   width    : '(' INTEGER ')'                      (8)  fixed length
//            | '(' delim ')'                        (9)  variable, with delimiter
//   delim    : ',' | OTHER
//
// Actions run when their production is reduced, so inner actions precede outer ones. As in
// an LALR parser with default reductions, a state that can reduce does so on any token it
// cannot shift; a syntax error is found only in a state with nothing to reduce, so the
// actions recognised before it stay. The state stack starts with room for 200 entries and
// doubles up to 10,000; nesting through (6) is what makes it grow.

namespace {

enum Rule {
    kNoRule = -1,
    kControls1,
    kControls2,
    kListOne,
    kListMore,
    kItemSubfield,
    kItemRepeat,
    kItemGroup,
    kSubfieldLetter,
    kSubfieldWidth,
    kWidthLength,
    kWidthDelim,
    kDelim
};

enum Symbol { kControls, kList, kItem, kSubfield, kWidth, kDelimSym };

struct RuleInfo {
    int length;
    Symbol lhs;
};

const RuleInfo kRules[] = {
    {3, kControls}, {5, kControls}, {1, kList},     {3, kList},  {1, kItem},  {2, kItem},
    {4, kItem},     {1, kSubfield}, {2, kSubfield}, {3, kWidth}, {3, kWidth}, {1, kDelimSym},
};

constexpr int kAcceptState = 2;
constexpr std::size_t kInitialDepth = 200;
constexpr std::size_t kMaxDepth = 10000;

// Target of shifting `token` in `state`, or -1.
int shiftTarget(int state, int token) {
    switch (state) {
        case 0:
            return token == sio_8211_OPEN ? 1 : -1;
        case 1:
            if (token == sio_8211_OPEN) return 3;
            [[fallthrough]];
        case 3:
        case 11:
        case 13:
            if (token == sio_8211_INTEGER) return 7;
            if (token == sio_8211_TYPE_LETTER) return 8;
            return -1;
        case 4:
        case 9:
            if (token == sio_8211_CLOSE) return state == 4 ? 10 : 16;
            if (token == sio_8211_COMMA) return 11;
            return -1;
        case 7:
            if (token == sio_8211_OPEN) return 13;
            if (token == sio_8211_TYPE_LETTER) return 8;
            return -1;
        case 8:
            return token == sio_8211_OPEN ? 14 : -1;
        case 14:
            if (token == sio_8211_INTEGER) return 19;
            if (token == sio_8211_COMMA) return 20;
            if (token == sio_8211_OTHER) return 21;
            return -1;
        case 16:
            return token == sio_8211_CLOSE ? 23 : -1;
        case 18:
            return token == sio_8211_CLOSE ? 24 : -1;
        case 19:
            return token == sio_8211_CLOSE ? 25 : -1;
        case 22:
            return token == sio_8211_CLOSE ? 26 : -1;
        default:
            return -1;
    }
}

// The rule a state reduces by when it cannot shift, or kNoRule.
Rule defaultReduction(int state) {
    switch (state) {
        case 5:
            return kListOne;
        case 6:
            return kItemSubfield;
        case 8:
            return kSubfieldLetter;
        case 10:
            return kControls1;
        case 12:
            return kItemRepeat;
        case 15:
            return kSubfieldWidth;
        case 17:
            return kListMore;
        case 20:
        case 21:
            return kDelim;
        case 23:
            return kControls2;
        case 24:
            return kItemGroup;
        case 25:
            return kWidthLength;
        case 26:
            return kWidthDelim;
        default:
            return kNoRule;
    }
}

// True when a state's only action is its reduction, so it needs no lookahead token.
bool reducesWithoutLookahead(int state) {
    return state != 8 && defaultReduction(state) != kNoRule;
}

int gotoState(int state, Symbol lhs) {
    switch (lhs) {
        case kControls:
            return 2;
        case kList:
            return state == 1 ? 4 : 9;
        case kItem:
            if (state == 11) return 17;
            if (state == 13) return 18;
            return 5;
        case kSubfield:
            return state == 7 ? 12 : 6;
        case kWidth:
            return 15;
        case kDelimSym:
            return 22;
    }
    return -1;
}

struct Entry {
    int state;
    int value;
};

void applySubfield(int letter) {
    if (atEnd()) return;
    setType(static_cast<char>(letter), *current_sio_8211Subfield);
    setConverter(*current_sio_8211Subfield);
}

void applyRepeat(int count) {
    if (atEnd()) return;
    sio_8211FieldFormat::iterator model = current_sio_8211Subfield;
    advance();
    // The cursor stops at the end of the list, so a huge count does no more work than the
    // subfields that remain.
    for (int i = 1; i < count && !atEnd(); ++i) {
        sio_8211SubfieldFormat& sf = *current_sio_8211Subfield;
        sf.setFormat(model->getFormat());
        if (model->getFormat() == sio_8211SubfieldFormat::fixed) {
            sf.setLength(model->getLength());
        } else if (model->getFormat() == sio_8211SubfieldFormat::variable) {
            sf.setDelimiter(model->getDelimiter());
        }
        sf.setType(model->getType());
        setConverter(sf);
        advance();
    }
}

// Runs the action of `rule` with the right-hand side `rhs` and returns the value of its
// left-hand side.
int reduce(Rule rule, const Entry* rhs) {
    switch (rule) {
        case kItemSubfield:
            advance();
            return 0;
        case kItemRepeat:
            applyRepeat(rhs[0].value);
            return 0;
        case kSubfieldLetter:
        case kSubfieldWidth:
            applySubfield(rhs[0].value);
            return 0;
        case kWidthLength:
            if (!atEnd()) current_sio_8211Subfield->setLength(rhs[1].value);
            return 0;
        case kWidthDelim:
            if (!atEnd()) current_sio_8211Subfield->setDelimiter(static_cast<char>(rhs[1].value));
            return 0;
        case kDelim:
            return rhs[0].value;
        default:
            return 0;
    }
}

// Reports through perror, keeping errno as it was, as the C library's own messages do.
void report(const char* message) {
    int saved = errno;
    std::perror(message);
    errno = saved;
}

}  // namespace

int sio_8211_yyparse() {
    std::vector<Entry> stack;
    stack.reserve(kInitialDepth);
    std::size_t capacity = kInitialDepth;

    auto push = [&](int state, int value) {
        if (stack.size() == capacity) {
            if (capacity >= kMaxDepth) return false;
            capacity = capacity * 2 < kMaxDepth ? capacity * 2 : kMaxDepth;
            stack.reserve(capacity);
        }
        stack.push_back({state, value});
        return true;
    };

    push(0, 0);
    bool haveToken = false;
    int token = sio_8211_END;
    for (;;) {
        int state = stack.back().state;
        Rule rule = kNoRule;
        if (reducesWithoutLookahead(state)) {
            rule = defaultReduction(state);
        } else {
            if (!haveToken) {
                token = sio_8211_yylex();
                haveToken = true;
            }
            if (state == kAcceptState && token == sio_8211_END) return 0;
            int target = shiftTarget(state, token);
            if (target >= 0) {
                if (!push(target, sio_8211_yylval)) {
                    report("parser stack overflow");
                    return 2;
                }
                haveToken = false;
                continue;
            }
            rule = defaultReduction(state);
            if (rule == kNoRule) {
                report("parse error");
                return 1;
            }
        }
        const RuleInfo& info = kRules[rule];
        std::size_t base = stack.size() - static_cast<std::size_t>(info.length);
        int value = reduce(rule, stack.data() + base);
        stack.resize(base);
        // A reduction pops at least one entry, so this push always has room.
        push(gotoState(stack.back().state, info.lhs), value);
    }
}
