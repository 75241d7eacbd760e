#!/usr/bin/env python3
"""Prints the clang-tidy cache key of one source file: a hash of the checks (every .clang-tidy),
the clang-tidy version, the file's compile command and its preprocessed text (so a change in any
header it includes changes the key). The checkout's own folder is left out of the command and the
text, so the same code has the same key in any clone (CI's too). Run from the checkout's root."""
import hashlib
import json
import os
import shlex
import subprocess
import sys

source = os.path.realpath(sys.argv[1])
checkout = os.path.realpath(".").encode()
digest = hashlib.sha256()
digest.update(subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout)
# Every .clang-tidy in the tree, as a folder's own settings change what its files are checked for.
for root, folders, files in sorted(os.walk(".")):
    folders[:] = sorted(f for f in folders if f not in (".git", "build"))
    if ".clang-tidy" in files:
        digest.update(root.encode())
        digest.update(open(os.path.join(root, ".clang-tidy"), "rb").read())
for entry in json.load(open("build/default/compile_commands.json")):
    if os.path.realpath(os.path.join(entry["directory"], entry["file"])) != source:
        continue
    digest.update(entry["command"].encode().replace(checkout, b"<checkout>"))
    args = shlex.split(entry["command"])
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c" and os.path.realpath(os.path.join(entry["directory"], arg)) != source:
            kept.append(arg)
    preprocessed = subprocess.run(kept + ["-E", source], cwd=entry["directory"],
                                  capture_output=True)
    digest.update(preprocessed.stdout.replace(checkout, b"<checkout>"))
    break
else:
    digest.update(open(source, "rb").read())
print(digest.hexdigest()[:32])
