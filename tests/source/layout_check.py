#!/usr/bin/env python3
"""The source's layout rules, checked over src/:
- no function over 45 lines: the lines of its body, between the line of its
  opening brace and the line of its closing brace (the *_test.cpp files
  aside; a function named in LONG_FUNCTIONS may be longer, for its reason);
- the includes: no circle of modules (a header and its .cpp are one module),
  so no arrow back up inside a directory, and no two directories that
  include each other; study/ is above reports/; the numerics (synthesis/,
  estimation/) include only units/ and themselves, units/ only itself.
Prints every break and exits 1 when there is one.
Usage: layout_check.py [SRC_DIR]"""
import collections
import pathlib
import re
import sys

MAX_BODY = 45
# Functions allowed to be longer: "file:function" -> why.
LONG_FUNCTIONS = {}
# What each directory may include besides itself.
MAY_INCLUDE = {
    'units': set(),
    'synthesis': {'units'},
    'estimation': {'units'},
    'reports': {'units', 'synthesis', 'estimation'},
    'study': {'units', 'reports'},
}


def blank(text):
    return re.sub(r'[^\n]', ' ', text)


def strip(text):
    """The text with comments, string and character literals and
    preprocessor lines blanked, lines and columns kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(]*)\(', text[i:])
            j = text.find(')' + m.group(1) + '"', i) + len(m.group(1)) + 2
        elif text[i] in '"\'' and not (text[i] == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != text[i]:
                j += 2 if text[j] == '\\' else 1
            j += 1
        elif text[i] == '#' and text[:i].rstrip(' \t').endswith(('\n', '')) and (i == 0 or text[:i].split('\n')[-1].strip() == ''):
            j = i
            while True:
                e = text.find('\n', j)
                if e < 0:
                    j = n
                    break
                if text[e - 1] != '\\':
                    j = e
                    break
                j = e + 1
        else:
            out.append(text[i])
            i += 1
            continue
        out.append(blank(text[i:j]))
        i = j
    return ''.join(out)


SCOPE = re.compile(r'\b(namespace|class|struct|union|enum)\b|\bextern\s*$')


def functions(path):
    """(name, first line, body lines) of every function defined outside
    another function's body."""
    s = strip(path.read_text())
    found = []

    def header_of(k, start):
        h = s[start:k].strip()
        return re.sub(r'^template\s*<[^{};]*?>\s*', '', h)

    def walk(i, end_char):
        start = i  # where the current statement began
        while i < len(s):
            c = s[i]
            if c in ';':
                start = i + 1
            elif c == '}':
                return i
            elif c == '{':
                h = header_of(i, start)
                close = matching(i)
                if SCOPE.search(h.split('(')[0]) and not h.rstrip().endswith(')'):
                    walk(i + 1, '}')
                elif re.search(r'\)\s*(const|noexcept|override|final|mutable|\s)*(->\s*[\w:<>,\s*&]+)?$', h) and \
                        not re.search(r'(^|[^\w])(if|for|while|switch|catch)\s*\(', h) and '=' not in h.split('(')[0]:
                    name = re.findall(r'([~\w:]+|operator\W+)\s*\(', h)
                    open_line = s.count('\n', 0, i) + 1
                    close_line = s.count('\n', 0, close) + 1
                    found.append((name[0] if name else '?', s.count('\n', 0, i - len(s[start:i].lstrip())) + 1,
                                  close_line - open_line - 1))
                i = close
                start = i + 1
            i += 1
        return i

    def matching(i):
        depth = 0
        for k in range(i, len(s)):
            if s[k] == '{':
                depth += 1
            elif s[k] == '}':
                depth -= 1
                if depth == 0:
                    return k
        return len(s) - 1

    walk(0, '')
    return found


def module(name):
    return re.sub(r'(_test)?\.(cpp|h)$', '', name)


def directory(name):
    return name.split('/')[0] if '/' in name else '.'


def circles(graph):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on, out, count = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = count[0]
        count[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(100000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else 'src')
    files = sorted(p for p in root.rglob('*') if p.suffix in ('.cpp', '.h'))
    lib = [p for p in files if not p.name.endswith('_test.cpp')]
    breaks = []
    for p in lib:
        rel = str(p.relative_to(root))
        for name, line, body in functions(p):
            if body > MAX_BODY and f'{rel}:{name}' not in LONG_FUNCTIONS:
                breaks.append(f'{rel}:{line}: {name} has {body} lines (at most {MAX_BODY})')
    edges = collections.defaultdict(set)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    for p in lib:
        rel = str(p.relative_to(root))
        for h in include.findall(p.read_text()):
            if (root / h).exists():
                edges[rel].add(h)
    for key in (module, directory):
        graph = collections.defaultdict(set)
        for a, bs in edges.items():
            for b in bs:
                if key(a) != key(b):
                    graph[key(a)].add(key(b))
        for c in circles(graph):
            breaks.append(f'a circle of includes between {", ".join(c)}')
    for a, bs in sorted(edges.items()):
        for b in sorted(bs):
            da, db = directory(a), directory(b)
            if da in MAY_INCLUDE and db != da and db not in MAY_INCLUDE[da]:
                breaks.append(f'{a} includes {b}: {da}/ includes only {", ".join(sorted(MAY_INCLUDE[da])) or "itself"}')
    for b in breaks:
        print(b)
    print(f'{len(lib)} files, {sum(len(functions(p)) for p in lib)} functions: {len(breaks)} breaks of the layout')
    return 1 if breaks else 0


if __name__ == '__main__':
    sys.exit(main())
