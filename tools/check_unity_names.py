#!/usr/bin/env python3
"""Names with internal linkage that two files compiled in units together both define.

The build compiles several files as one unit (cmake/BuildCost.cmake). Two file-local functions
of one name then become overloads of each other, and a call in one file may silently take the
other file's; other clashes merely fail to compile, later and less plainly. This reads the
generated units of a build tree and, from each member's source, the names it defines at the top
of an anonymous namespace or as `static` or `inline`: the sources are clang-formatted, so such definitions
begin in the first column.
Usage: check_unity_names.py BUILD_DIR   (exit status 1 when anything is reported)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^#include "([^"]+)"$')
NAMESPACE_ALIAS = re.compile(r'^namespace\s+(\w+)\s*=\s*([\w:]+)\s*;')
NAMESPACE_OPEN = re.compile(r'^namespace\s*([\w:]*)\s*\{')
CLOSE = re.compile(r'^\}')
TYPE = re.compile(r'^(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\b(?!\s*;)')
FORWARD_TYPE = re.compile(r'^(?:struct|class|union|enum)\b[^{]*;\s*$')
# Words that begin a first-column line without defining a name there.
NOT_A_DEFINITION = re.compile(r'^(?:using|typedef|return|template\s*<|namespace|extern|#|//|/\*|\}|'
                              r'friend|public|private|protected|case|default|else|if|for|while|do)\b')
FUNCTION = re.compile(r'^[A-Za-z_][\w:<>,\s\*&\[\]]*?[\s\*&>]([A-Za-z_]\w*)\s*\(')
VARIABLE = re.compile(r'^[A-Za-z_][\w:<>,\s\*&]*?[\s\*&>]([A-Za-z_]\w*)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)')
KEYWORDS = {'operator', 'sizeof', 'decltype', 'alignof', 'static_assert', '__attribute__'}


STRIP = re.compile(r'//.*$|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')


def local_names(text):
    """The names a source defines with internal linkage, each with the namespaces around it."""
    names = set()
    scopes = []  # (namespace, brace depth outside it); '' for an anonymous one
    depth = 0
    in_comment = False
    pending_template = False
    for line in text.splitlines():
        code = line
        if in_comment:
            if '*/' not in code:
                continue
            code = code[code.index('*/') + 2:]
            in_comment = False
        code = re.sub(r'/\*.*?\*/', '', STRIP.sub('""', code))
        if '/*' in code:
            code, in_comment = code[:code.index('/*')], True
        at_namespace_scope = depth == (scopes[-1][1] + 1 if scopes else 0)
        alias = NAMESPACE_ALIAS.match(code)
        if alias and at_namespace_scope:
            # Two aliases of one name may stand together only if they name the same namespace.
            names.add('::'.join([n for n, _ in scopes if n] + [alias.group(1)]) + ' = ' + alias.group(2))
            continue
        m = NAMESPACE_OPEN.match(code)
        if m and at_namespace_scope:
            scopes.extend((part, depth) for part in (m.group(1) or '').split('::'))
            depth += 1
            code = code[m.end():]
        elif at_namespace_scope and line and not line[0].isspace():
            body = line
            if body.startswith('template'):
                # "template <...>" alone on its line: the definition follows on the next.
                pending_template = not re.search(r'>\s*\S', body)
                body = re.sub(r'^template\s*<[^>]*>\s*', '', body)
            elif pending_template:
                pending_template = False
            # An inline function defined in a source is as file-local as a static one, though
            # it links as one function with any other of its name.
            is_local = body.startswith(('static ', 'inline '))
            if body and (any(name == '' for name, _ in scopes) or is_local):
                found = TYPE.match(body)
                if not found and FORWARD_TYPE.match(body):
                    continue
                if not found and not NOT_A_DEFINITION.match(body):
                    found = FUNCTION.match(body) or VARIABLE.match(body)
                if found and found.group(1) not in KEYWORDS:
                    names.add('::'.join([n for n, _ in scopes if n] + [found.group(1)]))
        for ch in code:
            if ch == '{':
                depth += 1
            elif ch == '}':
                depth -= 1
                while scopes and scopes[-1][1] == depth:
                    scopes.pop()
    return names


def targets(build_dir):
    """(target, [member paths relative to the source root]) over all of a target's units: a
    file added later moves the others between units, so names must differ across all of them."""
    found = {}
    for dirpath, dirnames, files in os.walk(build_dir):
        dirnames[:] = [d for d in dirnames if d != 'CMakeFiles']
        for f in sorted(files):
            m = re.match(r'(.+)_unity_\d+\.cpp$', f)
            if m:
                target = os.path.relpath(os.path.join(dirpath, m.group(1)), build_dir)
                with open(os.path.join(dirpath, f), encoding='utf-8') as unit:
                    lines = unit.read().splitlines()
                members = found.setdefault(target, [])
                members.extend(i.group(1) for i in map(INCLUDE.match, lines) if i)
    return sorted(found.items())


def check(build_dir, source_root):
    faults = []
    for target_name, members in targets(build_dir):
        seen = {}
        for member in members:
            try:
                with open(os.path.join(source_root, member), encoding='utf-8') as f:
                    names = local_names(f.read())
            except OSError:
                continue
            for name in sorted(names):
                if ' = ' in name:
                    alias, target = name.split(' = ')
                    other = seen.get(alias)
                    if other and other[1] != target:
                        faults.append(f'{target_name}: namespace alias {alias} in both {other[0]} '
                                      f'and {member}')
                    seen.setdefault(alias, (member, target))
                    continue
                if name in seen:
                    faults.append(f'{target_name}: {name} in both {seen[name][0]} and {member}')
                else:
                    seen[name] = (member, None)
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(argv[1], root)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} file-local names shared within a unit: rename one of each pair',
              file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
