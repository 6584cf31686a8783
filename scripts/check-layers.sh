#!/bin/bash
# check-layers.sh TREE [BUILD]: every folder of src/ depends only on folders below it.
#
# The layer order is src/CMakeLists.txt's add_subdirectory list. A subsystem
# (pcitest_subsystem(NAME DEPENDS ...)) may include the folders of its DEPENDS and of
# theirs, each of which must come earlier in the list; a folder that builds libraries
# or programs may include the subsystems it links ($<TARGET_OBJECTS:...> or
# target_link_libraries; the core, pcitestcore, stands for every subsystem added before
# it) and theirs. With BUILD (a built tree), each subsystem's objects
# are linked, with its dependencies' objects only, into a shared library with
# --no-undefined. Exits 1 on any breach, naming the file and line or the symbols.
set -euo pipefail
tree=$(cd "${1:?usage: check-layers.sh TREE [BUILD]}" && pwd)
build=${2:+$(cd "$2" && pwd)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$tree" "${build:-}" "$scratch" <<'EOF'
import os, re, subprocess, sys

tree, build, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
src = os.path.join(tree, "src")
failures = []

def read(path):
    with open(path, errors="replace") as f:
        return f.read()

# The order, and each folder's declared dependencies (subsystem names).
top = read(os.path.join(src, "CMakeLists.txt"))
order = re.findall(r"^\s*add_subdirectory\(([^)\s]+)\)", top, re.M)
core_at = top.find("add_library(pcitestcore ")
below_core = re.findall(r"^\s*add_subdirectory\(([^)\s]+)\)", top[:core_at], re.M) if core_at >= 0 else []
folder_of_name, declared, is_subsystem = {}, {}, {}
for folder in order:
    text = re.sub(r"#.*", "", read(os.path.join(src, folder, "CMakeLists.txt")))
    m = re.search(r"pcitest_subsystem\(\s*(\w+)([^)]*)\)", text)
    if m:
        folder_of_name[m.group(1)] = folder
        deps = m.group(2).split()
        declared[folder] = deps[1:] if deps[:1] == ["DEPENDS"] else []
        is_subsystem[folder] = True
    else:
        names = re.findall(r"\$<TARGET_OBJECTS:(\w+)>", text)
        for call in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            names += call.split()
        if "pcitestcore" in names:
            names += [n for n, f in folder_of_name.items() if f in below_core]
        declared[folder] = names
        is_subsystem[folder] = False

index = {folder: i for i, folder in enumerate(order)}
def deps_of(folder):
    return [folder_of_name[n] for n in declared[folder] if n in folder_of_name]

for folder in order:
    for dep in deps_of(folder):
        if index[dep] >= index[folder]:
            failures.append(f"{folder}: depends on {dep}, which is not below it in src/CMakeLists.txt")

closure = {}
def reach(folder, seen=()):
    if folder not in closure:
        if folder in seen:
            return set()
        out = set()
        for dep in deps_of(folder):
            out |= {dep} | reach(dep, seen + (folder,))
        closure[folder] = out
    return closure[folder]

# Includes between folders. A file belongs to the deepest listed folder above it.
by_depth = sorted(order, key=len, reverse=True)
def owner(rel):
    return next((f for f in by_depth if rel == f or rel.startswith(f + "/")), None)

include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
edges = {}
for root, _, files in os.walk(src):
    for name in files:
        if not name.endswith((".h", ".cpp", ".c")):
            continue
        path = os.path.join(root, name)
        rel = os.path.relpath(path, src)
        here = owner(rel)
        for number, line in enumerate(read(path).splitlines(), 1):
            m = include.match(line)
            if not m or not os.path.exists(os.path.join(src, m.group(1))):
                continue
            there = owner(m.group(1))
            if here is None or there is None:
                failures.append(f"src/{rel}:{number}: {m.group(1)} lies in no listed folder")
                continue
            if there == here:
                continue
            edges.setdefault(here, set()).add(there)
            if there not in reach(here):
                failures.append(f"src/{rel}:{number}: {here} includes {m.group(1)} of {there}, "
                                f"which {here} does not depend on")

# A cycle cannot pass the checks above; said on its own for the reader.
state = {}
def cyclic(v, stack):
    state[v] = 1
    for w in edges.get(v, ()):
        if state.get(w) == 1:
            failures.append("include cycle: " + " -> ".join(stack[stack.index(w):] + [v, w]))
        elif w not in state:
            cyclic(w, stack + [v])
    state[v] = 2
for v in list(edges):
    if v not in state:
        cyclic(v, [])

# Each subsystem links alone with its dependencies.
if build:
    cache = read(os.path.join(build, "CMakeCache.txt"))
    def cached(key, default=""):
        m = re.search(rf"^{key}:[A-Z]+=(.*)$", cache, re.M)
        return m.group(1) if m else default
    cxx = cached("CMAKE_CXX_COMPILER", "c++")
    flags = []
    if cached("PCITEST_SANITIZE") in ("ON", "TRUE", "1"):
        flags.append("-fsanitize=address,undefined")
    if cached("PCITEST_TSAN") in ("ON", "TRUE", "1"):
        flags.append("-fsanitize=thread")
    if cached("PCITEST_LIBFUZZER") in ("ON", "TRUE", "1"):
        flags.append("-fsanitize=fuzzer-no-link")
    libs = [cached("LIBXML2_LIBRARY", "-lxml2") or "-lxml2", "-lpthread", "-ldl"]
    layers = os.path.join(build, "layers")
    for folder in order:
        if not is_subsystem[folder]:
            continue
        name = next(n for n, f in folder_of_name.items() if f == folder)
        objects = []
        for f in [folder] + sorted(reach(folder), key=index.get):
            n = next(k for k, v in folder_of_name.items() if v == f)
            listing = os.path.join(layers, n + ".objects")
            if not os.path.exists(listing):
                failures.append(f"{listing} missing: configure and build the tree first")
                break
            objects += [o for o in read(listing).split() if o]
        out = os.path.join(scratch, f"lib{name}-alone.so")
        run = subprocess.run([cxx, "-shared", *flags, "-o", out, *objects, "-Wl,--no-undefined", *libs],
                             capture_output=True, text=True)
        if run.returncode != 0:
            missing = sorted(set(re.findall(r"undefined reference to `([^']+)'", run.stderr)))
            detail = "\n    ".join(missing[:12]) or run.stderr.strip()[:2000]
            failures.append(f"{name} ({folder}) does not link with only {' '.join(declared[folder]) or 'itself'}:\n    {detail}")

for f in failures:
    print(f)
print(f"check-layers: {len(order)} folders, {sum(len(v) for v in edges.values())} include edges between them, "
      f"{'links checked' if build else 'links not checked'}: {'FAILED' if failures else 'ok'}")
sys.exit(1 if failures else 0)
EOF
