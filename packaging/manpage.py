#!/usr/bin/env python3
"""Writes the man page sdts-import.1 from the program's own help, so that the page says
what the program says: help2man makes the page from the top-level --help and --version, and
a COMMANDS section made here from each command's --help is included into it.

    manpage.py PROGRAM HELP2MAN OUTPUT
"""

import os
import re
import subprocess
import sys
import tempfile

# CLI11 lays out an option as its names in a column this wide, then its description (on the
# next line, indented to the column, when the names are longer).
DESCRIPTION_COLUMN = 30


def program_help(program, *arguments):
    done = subprocess.run([program, *arguments, '--help'], capture_output=True, text=True,
                          check=True, stdin=subprocess.DEVNULL)
    return done.stdout


def roff(text):
    """Plain text as roff: backslashes and hyphens escaped, no line taken for a request."""
    text = text.replace('\\', '\\e').replace('-', '\\-')
    return '\\&' + text if text[:1] in ('.', "'") else text


class Help:
    """One --help text as CLI11 lays it out: what it does, the usage line, headed lists of
    entries (names, then their description) and the closing lines."""

    def __init__(self, text):
        lines = text.splitlines()
        self.summary = lines[0]
        self.usage = ''
        self.lists = []    # (heading, [(names, description)])
        self.closing = []  # the lines after the lists
        entries = None
        for line in lines[1:]:
            if line.startswith('usage: '):
                self.usage = line[len('usage: '):]
            elif not line.strip():
                entries = None
            elif re.match(r'^\S.*:$', line):
                entries = []
                self.lists.append((line[:-1], entries))
            elif entries is not None and line.startswith(' ' * DESCRIPTION_COLUMN) and entries:
                names, description = entries[-1]
                entries[-1] = (names, (description + ' ' + line.strip()).strip())
            elif entries is not None and line.startswith(' '):
                names, _, description = line.strip().partition('  ')
                entries.append((names.strip(), description.strip()))
            else:
                self.closing.append(line)

    def entries(self, heading):
        return next((e for h, e in self.lists if h == heading), [])


def tagged(entries):
    out = []
    for names, description in entries:
        out += ['.TP', '.B ' + roff(names)]
        if description:
            out.append(roff(description))
    return out


def closing(lines):
    """"Output: ...", "Exit status: ...", "Example: ..." with their labels in bold."""
    out = []
    for line in lines:
        label, _, rest = line.partition(': ')
        out += ['.PP', '\\fB{}:\\fR {}'.format(roff(label), roff(rest)) if rest else roff(line)]
    return out


def command_section(name, help):
    """One command's --help as a subsection: what it does, its usage, its arguments and
    options as tagged paragraphs, then the closing lines."""
    out = ['.SS "{}"'.format(roff('sdts-import ' + name)), '.B ' + roff(help.usage), '.PP',
           roff(help.summary)]
    for heading, entries in help.lists:
        out += ['.PP', '.I ' + roff('Arguments' if heading == 'Positionals' else heading)]
        out += tagged(entries)
    return '\n'.join(out + closing(help.closing))


def main():
    program, help2man, output = sys.argv[1:4]
    top = Help(program_help(program))
    commands = [names for names, _ in top.entries('Subcommands')]
    if not commands:
        sys.exit('manpage.py: {} --help lists no commands'.format(program))
    helps = {c: Help(program_help(program, c)) for c in commands}
    include = '\n'.join([
        '[NAME]',
        'sdts-import \\- import USGS SDTS raster DEM transfers into cloud-optimised GeoTIFFs',
        '[SYNOPSIS]',
        *('.B {}\n.br'.format(roff(helps[c].usage)) for c in commands),
        '.B ' + roff('sdts-import --help | --version'),
        '[=DESCRIPTION]',
        roff(top.summary),
        '.PP',
        'Commands:',
        *tagged(top.entries('Subcommands')),
        *closing(top.closing),
        '[=OPTIONS]',
        *tagged(top.entries('Options')),
        '[COMMANDS]',
        *(command_section(c, helps[c]) for c in commands),
        '[SEE ALSO]',
        '.BR gdalinfo (1),',
        '.BR gdalwarp (1)',
        '',
    ])
    with tempfile.NamedTemporaryFile('w', suffix='.h2m', delete=False) as f:
        f.write(include)
    try:
        subprocess.run([help2man, '--no-info', '--section=1', '--include=' + f.name,
                        '--output=' + output, program], check=True, stdin=subprocess.DEVNULL)
    finally:
        os.unlink(f.name)


if __name__ == '__main__':
    main()
