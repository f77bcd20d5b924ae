#!/usr/bin/env python3
"""How other programs read the letters' RTF files that bench/LetterFiles writes (NAME.rtf beside the
program's own NAME-own.pdf):

  letter-readers.py OUTDIR [--no-libreoffice]

- unrtf and pandoc: letters whose text shows a "?" the PDF does not have, or lacks a date or number of
  the PDF (a date whose first digit a stand-in ate).
- LibreOffice (converts every RTF to PDF once): letters whose page count or page starts differ from the
  program's, lines of the letters' paragraphs broken elsewhere than the program breaks them, and the
  amendments' table of places: the largest distance of a word from where the program's PDF has it.
"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw).stdout.decode("utf-8", errors="replace")


def pdf_text(pdf):
    """The PDF's text without each page's footer (its last line), which the RTF keeps as a page footer."""
    pages = []
    for page in run(["pdftotext", "-enc", "UTF-8", pdf, "-"]).split("\f"):
        lines = [l for l in page.splitlines() if l.strip()]
        pages.append("\n".join(lines[:-1]))
    return "\n".join(pages)


def pdf_pages(pdf):
    m = re.search(r"^Pages:\s+(\d+)", run(["pdfinfo", pdf]), re.M)
    return int(m.group(1)) if m else -1


def pdf_lines(pdf):
    """The lines of a PDF as (page, top, [(xMin, word)]), from poppler's word boxes."""
    out = run(["pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"])
    lines = []
    page = -1
    rows = collections.OrderedDict()
    for line in out.splitlines():
        if line.strip().startswith("<page"):
            for key in sorted(rows):
                lines.append((page, key, sorted(rows[key])))
            rows = collections.OrderedDict()
            page += 1
        m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>(.*)</word>', line)
        if m:
            top = round(float(m.group(2)))
            # Words of one line lie within a point of each other.
            key = next((k for k in rows if abs(k - top) <= 1), top)
            rows.setdefault(key, []).append((float(m.group(1)), m.group(3)))
    for key in sorted(rows):
        lines.append((page, key, sorted(rows[key])))
    return lines


# Dates and numbers, as a reader writes them whatever it does with the letters around them.
NUMBERS = re.compile(r"\d[\d.,/]*\d")
INVISIBLE = dict.fromkeys(map(ord, "\u200b\u00ad\ufeff"), None)


def read_letter(outdir, name):
    found = {}
    own = pdf_text(os.path.join(outdir, name + "-own.pdf"))
    rtf = os.path.join(outdir, name + ".rtf")
    texts = {
        "unrtf": run(["unrtf", "--text", "--nopict", rtf]).split("-----------------", 1)[-1],
        "pandoc": run(["pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf]),
    }
    flat_own = "".join(own.translate(INVISIBLE).split())
    for reader, text in texts.items():
        flat = "".join(text.translate(INVISIBLE).split())
        lost = [n for n in set(NUMBERS.findall(own.translate(INVISIBLE))) if n not in flat]
        question = flat.count("?") > flat_own.count("?")
        if lost or question:
            found[reader] = (name, lost[:3], question)
    return found


def readers(outdir, names):
    bad = collections.Counter()
    examples = {}
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for found in pool.map(lambda n: read_letter(outdir, n), names):
            for reader, example in found.items():
                bad[reader] += 1
                examples.setdefault(reader, example)
    return bad, examples


def libreoffice(outdir, names):
    conv = tempfile.mkdtemp(prefix="letters-lo-")
    rtfs = [os.path.join(outdir, n + ".rtf") for n in names]
    for i in range(0, len(rtfs), 200):
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + conv + "/profile",
                        "--convert-to", "pdf", "--outdir", conv] + rtfs[i:i + 200], capture_output=True)
    pages_differ = starts_differ = lines_total = lines_other = 0
    worst_column = 0.0
    worst_where = ""
    columns_off = 0
    amendments = 0
    for name in names:
        own_pdf = os.path.join(outdir, name + "-own.pdf")
        their_pdf = os.path.join(conv, name + ".pdf")
        if not os.path.exists(their_pdf):
            pages_differ += 1
            continue
        own, theirs = pdf_lines(own_pdf), pdf_lines(their_pdf)
        if pdf_pages(own_pdf) != pdf_pages(their_pdf):
            pages_differ += 1
        # Each page's first line, by its words.
        def starts(lines):
            first = {}
            for page, _, words in lines:
                first.setdefault(page, " ".join(w for _, w in words))
            return first
        if starts(own) != starts(theirs):
            starts_differ += 1
        # Lines of the letter broken elsewhere: LibreOffice's lines that are no line of the program's.
        own_set = collections.Counter(" ".join(w for _, w in words) for _, _, words in own)
        for _, _, words in theirs:
            lines_total += 1
            text = " ".join(w for _, w in words)
            if own_set[text] > 0:
                own_set[text] -= 1
            else:
                lines_other += 1
        if name.startswith("DodatokNajomZmluva"):
            amendments += 1
            def table(lines):
                texts = [" ".join(w for _, w in words) for _, _, words in lines]
                start = next((i for i, t in enumerate(texts) if "meno" in t and "cintorína" in t), -1)
                end = next((i for i, t in enumerate(texts) if i > start and t.startswith("Nájomné na ďalšie")), -1)
                return [lines[i][2] for i in range(start, end)] if start >= 0 and end > start else []
            mine, their = table(own), table(theirs)
            worst = 0.0
            if len(mine) != len(their) or not mine:
                worst = 1e9
            else:
                for a, b in zip(mine, their):
                    if [w for _, w in a] != [w for _, w in b]:
                        worst = 1e9
                        break
                    worst = max([worst] + [abs(x - y) for (x, _), (y, _) in zip(a, b)])
            if worst > 1:
                columns_off += 1
            if worst > worst_column:
                worst_column, worst_where = worst, name
    return {
        "letters": len(names),
        "page counts differ": pages_differ,
        "page starts differ": starts_differ,
        "lines": lines_total,
        "lines broken elsewhere": lines_other,
        "amendments": amendments,
        "amendments with a word over 1 pt off": columns_off,
        "worst amendment word off (pt)": "%.2f (%s)" % (worst_column, worst_where),
    }


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    outdir = sys.argv[1]
    names = sorted(f[:-4] for f in os.listdir(outdir) if f.endswith(".rtf"))
    bad, examples = readers(outdir, names)
    print("%d letters; unrtf: %d with a \"?\" or a lost number, pandoc: %d" % (len(names), bad["unrtf"], bad["pandoc"]))
    for reader, example in examples.items():
        print("  %s, e.g. %s: lost %s, extra \"?\" %s" % (reader, *example))
    if "--no-libreoffice" not in sys.argv:
        for key, value in libreoffice(outdir, names).items():
            print("LibreOffice: %s: %s" % (key, value))
    return 0


if __name__ == "__main__":
    sys.exit(main())
