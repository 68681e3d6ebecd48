"""`cmake --install` into a fresh prefix: the binary in bin/, its manual page, the desktop entry
named by the application identifier, each bundle icon in the hicolor theme under the size it
really has, and the package's copyright and changelog."""
import gzip
import os
import struct
import subprocess
import sys
import tempfile

build, identifier = sys.argv[1], sys.argv[2]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is no PNG" % path)
    return struct.unpack(">II", head[16:24])


with tempfile.TemporaryDirectory() as prefix:
    r = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        fail("cmake --install: " + r.stderr)
    binary = os.path.join(prefix, "bin", "lumox-task-league")
    if not os.access(binary, os.X_OK):
        fail("no executable %s" % binary)
    entry = os.path.join(prefix, "share", "applications", identifier + ".desktop")
    with open(entry, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for want in ("Name=Task League", "Name[fa]=لیگ کارها", "Icon=" + identifier, "StartupNotify=true",
                 "Exec=lumox-task-league %u"):
        if want not in lines:
            fail("the desktop entry lacks %r" % want)
    icons = os.path.join(prefix, "share", "icons", "hicolor")
    found = sorted(os.listdir(icons))
    if found != ["128x128", "256x256", "32x32", "512x512"]:
        fail("icon sizes: %r" % found)
    for size in found:
        icon = os.path.join(icons, size, "apps", identifier + ".png")
        w, h = png_size(icon)
        if "%dx%d" % (w, h) != size:
            fail("%s is %dx%d" % (icon, w, h))
    manual = os.path.join(prefix, "share", "man", "man1", "lumox-task-league.1.gz")
    with gzip.open(manual, "rt", encoding="utf-8") as f:
        text = f.read()
    for switch in ("lumox-signin-state", "lumox-signout"):
        if switch not in text:
            fail("the manual page does not name --%s" % switch)
    docs = os.path.join(prefix, "share", "doc", "lumox-task-league")
    if sorted(os.listdir(docs)) != ["changelog.gz", "copyright"]:
        fail("package documents: %r" % sorted(os.listdir(docs)))
print("ok")
