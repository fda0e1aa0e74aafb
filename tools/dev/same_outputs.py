#!/usr/bin/env python3
"""Runs two builds of velmora-mag on the same inputs and compares what they
write, byte for byte: the sample and COUNT generated source directories
(plain and record layouts, limits and faults included), and data files
made from them by moving, cutting and repeating records.  For each input:
build, check, check --json, export --text, export --html and unpack (status,
standard output and error, every file written).

  tools/dev/same_outputs.py OLD_VELMORA_MAG NEW_VELMORA_MAG [COUNT] [SEED]

Prints the number of inputs and runs compared and each difference; the
status is 1 when there is one.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

WORDS = ["news", "art", "code", "mail", "fiction", "l'atelier", "édito", "réseau", "|04red",
         "`x", "-[ end ]-", "-[ 3 ]-", "-[ ansis ]-", "-[ divisions ]-", "-[ language ]-",
         "a\tb", "ä", "→", "␇bell", "“quote”", "", " ", "x" * 59, "y" * 60, "z" * 61]


SAFE = [w for w in WORDS if not w.startswith("-[") and len(w) < 61 and "“" not in w]
FAULTS = True  # whether a source may hold what the build refuses


def words():
    return WORDS if FAULTS else SAFE


def text(rng, max_words=8):
    n = rng.randint(0, max_words)
    return " ".join(rng.choice(words()) if rng.random() < 0.3 else
                    "".join(rng.choice("abcdefghij klmnop") for _ in range(rng.randint(1, 12)))
                    for _ in range(n))


def long_line(rng):
    return "w" * rng.choice([79, 80, 81, 254, 255, 256] if FAULTS else [79, 80, 81, 255])


def line(rng):
    r = rng.random()
    if r < 0.04:
        return long_line(rng)
    if r < 0.10:
        return rng.choice(words())
    return text(rng)[:255]


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(content)


def article(rng, divisions):
    head = {"division": rng.choice(divisions) if divisions and rng.random() < 0.8 else line(rng),
            "author": text(rng, 3), "subject": text(rng, 6), "date": text(rng, 2)}
    keys = list(head)
    if FAULTS and rng.random() < 0.1:
        keys.remove(rng.choice(keys))
    if FAULTS and rng.random() < 0.1:
        keys.append("autor")
    if FAULTS and rng.random() < 0.1:
        keys.append(keys[0])
    s = "".join("%s: %s\n" % (k, head.get(k, "x")) for k in keys)
    s += "\n" + "".join(line(rng) + "\n" for _ in range(rng.choice([0, 1, 3, 20])))
    return s


def plain_sources(rng, d):
    global FAULTS
    FAULTS = rng.random() < 0.4
    m = ["label: %s" % rng.choice(["001", "V9", "", "-[ end ]-", "12345"] if FAULTS else
                                  ["001", "V9", "", "12345"])]
    for key in ["title", "header", "menu", "help"]:
        if FAULTS and rng.random() < 0.05:
            continue
        rows = {"header": 6}.get(key, 25) + rng.choice([0, 0, 0, -3, 1] if FAULTS else [0, -3])
        write(os.path.join(d, "screens", key + ".txt"),
              "".join(line(rng) + "\n" for _ in range(max(rows, 0))))
        m.append("%s: screens/%s.txt" % (key, key))
    ndiv = rng.choice([0, 1, 6, 198, 199, 200, 201] if FAULTS else [0, 1, 6, 6, 6, 199])
    divisions = []
    for i in range(ndiv):
        t = rng.choice(["news %d" % i, text(rng, 3), "d" * rng.choice([59, 60, 61]), line(rng)])
        t = t if FAULTS else t[:60]
        divisions.append(t)
        m.append("division: " + t)
    for _ in range(rng.choice([0, 1, 1, 2, 3] if FAULTS else [1, 2, 3])):
        m.append("language: " + rng.choice(["quit", text(rng, 3), divisions[0] if divisions else "q"]))
    if FAULTS and rng.random() < 0.1:
        m.append("divison: typo")
    if FAULTS and rng.random() < 0.1:
        m.append("records: x.txt")
    for k in range(rng.choice([0, 1, 2, 5, 12])):
        rel = "articles/%02d.txt" % k
        if not FAULTS or rng.random() < 0.9:
            write(os.path.join(d, rel), article(rng, divisions))
        m.append("article: " + rel)
    rng.shuffle(m) if FAULTS and rng.random() < 0.2 else None
    write(os.path.join(d, "magazine.txt"), "\n".join(m) + "\n")


def record_sources(rng, d):
    global FAULTS
    FAULTS = rng.random() < 0.3
    write(os.path.join(d, "magazine.txt"), "layout: records\nrecords: list.txt\n")
    lines = []
    for _ in range(rng.randint(1, 40)):
        r = rng.random()
        if r < 0.35:
            lines.append("text: " + line(rng))
        elif r < 0.55:
            lines.append("marker: " + rng.choice(["ansis", "divisions", "language", "end", "1",
                                                  "2", "3", "x", "0", "01", "n" * 249] +
                                                 (["n" * 250] if FAULTS else [])))
        elif r < 0.65:
            lines.append("empty: " + rng.choice(["1", "3", "140"] + (["0", "x"] if FAULTS else [])))
        elif r < 0.75:
            rel = "f%d.txt" % len(lines)
            write(os.path.join(d, rel), "".join(line(rng) + "\n" for _ in range(rng.randint(0, 90))))
            lines.append("lines: " + rel)
        elif r < 0.90:
            rel = "a%d.txt" % len(lines)
            write(os.path.join(d, rel), article(rng, []))
            lines.append("article: " + rel)
        elif FAULTS:
            lines.append("bogus: 1")
    if rng.random() < 0.2:
        lines.append("tail: " + rng.choice(["00", "4142", "0" * 510] +
                                           (["zz", "0" * 512] if FAULTS else [])))
    write(os.path.join(d, "list.txt"), "\n".join(lines) + "\n")


def mutated(rng, data):
    recs = [data[i:i + 256] for i in range(0, len(data) - len(data) % 256, 256)]
    tail = data[len(recs) * 256:]
    if not recs:
        return data
    for _ in range(rng.randint(1, 3)):
        r = rng.random()
        i = rng.randrange(len(recs))
        if r < 0.25:
            del recs[i]
        elif r < 0.5:
            recs.insert(i, recs[rng.randrange(len(recs))])
        elif r < 0.7:
            recs = recs[:i + 1]
        elif r < 0.8:
            j = rng.randrange(len(recs))
            recs[i], recs[j] = recs[j], recs[i]
        elif r < 0.9:
            name = rng.choice([b"end", b"ansis", b"divisions", b"language", b"1", b"2"])
            marker = b"-[ " + name + b" ]-"
            recs[i] = (bytes([len(marker)]) + marker).ljust(256, b"\0")
        else:
            tail = bytes(rng.randrange(256) for _ in range(rng.randint(1, 255)))
    return b"".join(recs) + tail


def run(tool, args, cwd):
    p = subprocess.run([tool] + args, cwd=cwd, capture_output=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


def tree(d):
    out = {}
    if os.path.isdir(d):
        for base, _, files in os.walk(d):
            for f in files:
                p = os.path.join(base, f)
                with open(p, "rb") as fh:
                    out[os.path.relpath(p, d)] = fh.read()
    elif os.path.isfile(d):
        with open(d, "rb") as fh:
            out["."] = fh.read()
    return out


def compare(old, new, work, args, outputs):
    """Runs both tools in `work` (outputs removed before each run)."""
    results = []
    for tool in (old, new):
        for o in outputs:
            p = os.path.join(work, o)
            shutil.rmtree(p, ignore_errors=True) if os.path.isdir(p) else (
                os.remove(p) if os.path.exists(p) else None)
        r = run(tool, args, work)
        results.append((r, {o: tree(os.path.join(work, o)) for o in outputs}))
    return results[0] == results[1]


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 22)
    work = tempfile.mkdtemp(prefix="x22b_same_")
    runs = inputs = 0
    differ = []
    try:
        sources = [os.path.join(ROOT, "examples", "sample")]
        for k in range(count):
            d = os.path.join(work, "src%03d" % k)
            (record_sources if k % 4 == 3 else plain_sources)(rng, d)
            sources.append(d)
        for k, src in enumerate(sources):
            inputs += 1
            data_files = []
            for args, outs in [(["build", src, "-o", "out.dat"], ["out.dat"]),
                               (["check", src], []), (["check", "--json", src], []),
                               (["export", src, "--text", "txt"], ["txt"]),
                               (["export", src, "--html", "html"], ["html"])]:
                runs += 1
                if not compare(old, new, work, args, outs):
                    differ.append("%s: %s" % (src, " ".join(args[:2])))
            built = os.path.join(work, "out.dat")
            if os.path.exists(built):
                with open(built, "rb") as f:
                    data = f.read()
                data_files.append(data)
                if k % 2 == 0:
                    data_files.append(mutated(rng, data))
            for j, data in enumerate(data_files):
                inputs += 1
                f = os.path.join(work, "in%d.dat" % j)
                with open(f, "wb") as fh:
                    fh.write(data)
                for args, outs in [(["unpack", f, "un"], ["un"]), (["check", f], []),
                                   (["check", "--json", f], []),
                                   (["export", f, "--text", "txt"], ["txt"]),
                                   (["export", f, "--html", "html"], ["html"])]:
                    runs += 1
                    if not compare(old, new, work, args, outs):
                        differ.append("%s (data %d): %s" % (src, j, " ".join(args[:2])))
                # The unpacked sources built again.
                if os.path.isdir(os.path.join(work, "un")):
                    runs += 1
                    if not compare(old, new, work, ["build", "un", "-o", "again.dat"],
                                   ["again.dat"]):
                        differ.append("%s (data %d): rebuild" % (src, j))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d inputs, %d runs of each tool compared, %d differ" % (inputs, runs, len(differ)))
    for d in differ:
        print("differs:", d)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
