#!/usr/bin/env python3
"""The layer map as a check: every file a library or program is made of may include only files
of its own or of the libraries it links, directly or through them. The map (written by CMake,
lz_write_layer_map in cmake/Layers.cmake) names each target, the targets it links and its files;
a static library linked into the same program would resolve any call across the map, so only
the includes show a reach.

Usage: check_layers.py <source folder> <map file>"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_map(path):
    targets = {}
    current = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            if line.startswith('[') and line.endswith(']'):
                current = {'uses': [], 'files': []}
                targets[line[1:-1]] = current
            elif line.startswith('uses '):
                current['uses'] = line[5:].split()
            else:
                current['files'].append(line)
    return targets


def closure(targets, name):
    seen = set()
    todo = [name]
    while todo:
        t = todo.pop()
        if t not in seen:
            seen.add(t)
            todo.extend(targets[t]['uses'])
    return seen


def resolve(root, including, quote, name):
    # As the compiler looks: a quoted name beside the including file first, then src/, the one
    # include folder of the project; a name found in neither is a library's or the system's.
    places = [os.path.dirname(including)] if quote == '"' else []
    places.append('src')
    for place in places:
        rel = os.path.normpath(os.path.join(place, name))
        if os.path.isfile(os.path.join(root, rel)):
            return rel
    return None


def main():
    root, map_path = sys.argv[1], sys.argv[2]
    targets = read_map(map_path)
    owners = {}
    for name, t in targets.items():
        for f in t['files']:
            owners.setdefault(f, set()).add(name)
    if not targets or not owners:
        print(f'{map_path}: the layer map names no library or no file')
        return 1

    reaches = []
    resolved = 0
    for name in sorted(targets):
        allowed = closure(targets, name)
        for f in targets[name]['files']:
            if not os.path.isfile(os.path.join(root, f)):
                reaches.append(f'{f}: in the layer map but not in {root} (a build writes the map anew)')
                continue
            with open(os.path.join(root, f), encoding='utf-8') as src:
                for number, line in enumerate(src, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    included = resolve(root, f, m.group(1), m.group(2))
                    if included is None or included.startswith('..'):
                        continue
                    resolved += 1
                    of = owners.get(included)
                    if of is None:
                        reaches.append(f'{f}:{number}: includes {included}, which belongs to no library or program')
                    elif not of & allowed:
                        reaches.append(f'{f}:{number}: includes {included}: {name} does not link '
                                       f'{" or ".join(sorted(of))}')
    if not resolved:
        print(f'{root}: not one include names a file of the project')
        return 1
    for r in reaches:
        print(r)
    if reaches:
        print(f'{len(reaches)} against the layer map (what each library and program links: the lz_layer lines '
              'of CMakeLists.txt, the programs\' own CMakeLists.txt)')
        return 1
    print(f'{len(owners)} files of {len(targets)} libraries and programs keep to the layer map')
    return 0


if __name__ == '__main__':
    sys.exit(main())
