/* The format-controls grammar. Bison makes a pure LALR(1) parser of it (sio_8211_yyparse)
 * whose whole state lives on its own stack frame and in the caller's sio_8211ParseContext,
 * so parses on several threads run at once without a lock.
 *
 * Actions run when their production is reduced, so inner actions precede outer ones. With
 * bison's default reductions a state that can reduce does so on any token it cannot shift:
 * a syntax error is found only in a state with nothing to reduce, and the actions
 * recognised before it stay. There is no error recovery. */

%require "3.6"
%define api.pure full
%define api.prefix {sio_8211_yy}
%define api.token.prefix {sio_8211_}
%define api.value.type {int}
%define parse.error custom
%parse-param {sio_8211ParseContext& context}
%lex-param {sio_8211ParseContext& context}

%code requires {
#include "iso8211/sio_8211FormatControls.h"
}

%code {
#include <cerrno>
#include <cstdio>

/* The state stack starts with room for 200 entries and doubles up to 10,000; nesting
 * through "n(item)" is what makes it grow. Bison gives up as soon as its stack is full,
 * before it needs another entry, so the limit is one above the entries it holds. The stack
 * is on the parser's frame, then on the heap, never shared. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10001

namespace {

bool atEnd(const sio_8211ParseContext& context) {
    return context.current_sio_8211Subfield == context.current_sio_8211SubfieldEnd_;
}

/* Moves the cursor to the next subfield format. Format items beyond the last labelled
 * subfield have no subfield to act on: the cursor stays at the end and their actions are
 * ignored, so they alter nothing. */
void advance(sio_8211ParseContext& context) {
    if (!atEnd(context)) ++context.current_sio_8211Subfield;
}

void applySubfield(sio_8211ParseContext& context, int letter) {
    if (atEnd(context)) return;
    setType(static_cast<char>(letter), *context.current_sio_8211Subfield);
    setConverter(*context.current_sio_8211Subfield, context.sio_8211_binary_converter_hints);
}

void applyRepeat(sio_8211ParseContext& context, int count) {
    if (atEnd(context)) return;
    const sio_8211FieldFormat::iterator model = context.current_sio_8211Subfield;
    advance(context);
    /* The cursor stops at the end of the list, so a huge count does no more work than the
     * subfields that remain. */
    for (int i = 1; i < count && !atEnd(context); ++i) {
        sio_8211SubfieldFormat& sf = *context.current_sio_8211Subfield;
        sf.setFormat(model->getFormat());
        if (model->getFormat() == sio_8211SubfieldFormat::fixed) {
            sf.setLength(model->getLength());
        } else if (model->getFormat() == sio_8211SubfieldFormat::variable) {
            sf.setDelimiter(model->getDelimiter());
        }
        sf.setType(model->getType());
        setConverter(sf, context.sio_8211_binary_converter_hints);
        advance(context);
    }
}

/* Reports through perror, keeping errno as it was, as the C library's own messages do. */
void report(const char* message) {
    const int saved = errno;
    std::perror(message);
    errno = saved;
}

}  // namespace

/* With a custom error report bison calls this only when its stack cannot grow: past its
 * limit, or when the memory for a larger stack cannot be had. */
static void sio_8211_yyerror(sio_8211ParseContext&, const char*) {
    report("parser stack overflow");
}
}

%token END 0
%token OPEN CLOSE COMMA INTEGER TYPE_LETTER OTHER

%%

/* A doubly parenthesised list means the same as a single one. */
controls : OPEN list CLOSE
         | OPEN OPEN list CLOSE CLOSE
         ;

list : item
     | list COMMA item
     ;

item : subfield                 { advance(context); }
       /* The subfield rule has already typed the current subfield: it is the model of
        * the n - 1 that follow. */
     | INTEGER subfield         { applyRepeat(context, $1); }
       /* The inner item is applied once; the count is not used. */
     | INTEGER OPEN item CLOSE
     ;

/* The width's action runs first, then the type and converter are set. */
subfield : TYPE_LETTER          { applySubfield(context, $1); }
         | TYPE_LETTER width    { applySubfield(context, $1); }
         ;

width : OPEN INTEGER CLOSE      { if (!atEnd(context)) context.current_sio_8211Subfield->setLength($2); }
      | OPEN delimiter CLOSE    {
                                  if (!atEnd(context))
                                      context.current_sio_8211Subfield->setDelimiter(static_cast<char>($2));
                                }
      ;

delimiter : COMMA
          | OTHER
          ;

%%

/* Syntax errors: bison declares this before the parser. The expected tokens are not told, so
 * bison's helper that would list them stays unused. */
static int yyreport_syntax_error(const yypcontext_t*, sio_8211ParseContext&) {
    static_cast<void>(&yypcontext_expected_tokens);
    report("parse error");
    return 0;
}
