#!/usr/bin/env python3
"""Writes brushclash's man page (section 6, gzipped) from the text of `brushclash --help`.

The help text is read as a person reads it: a first line "brushclash: what it is", headings at
the left margin ending in a colon (some with text after the colon), entries indented by two
spaces with the option on the left and what it does after a gap of two or more spaces, and
deeper-indented lines that carry on the entry above.
"""
import argparse
import gzip
import re
import subprocess

ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
HEADING = re.compile(r"^([A-Z][^:]*):\s*(.*)$")


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def styled_term(term):
    """Options and the program's name in bold, placeholders (FILE, N, DIR) in italics."""
    words = []
    for word in term.split(" "):
        bare = word.strip("[],|")
        if word.startswith("-") or bare in ("brushclash", "simulate"):
            words.append("\\fB" + escape(word) + "\\fR")
        elif bare.isupper() or re.fullmatch(r"[a-z]+\|[a-z]+", word):
            words.append("\\fI" + escape(word) + "\\fR")
        else:
            words.append(escape(word))
    return " ".join(words)


def section_name(heading):
    return {"Usage": "SYNOPSIS"}.get(heading, heading.upper())


def man_page(help_text, version, bindir, contentdir):
    lines = help_text.rstrip("\n").split("\n")
    name, _, what = lines[0].partition(": ")
    out = [
        '.TH BRUSHCLASH 6 "" "brushclash %s" "Games"' % version,
        ".SH NAME",
        "%s \\- %s" % (escape(name), escape(what.rstrip("."))),
    ]
    in_entry = False
    for line in lines[1:]:
        if not line.strip():
            in_entry = False
            continue
        heading = HEADING.match(line)
        if heading:
            out += [".SH " + escape(section_name(heading.group(1)))]
            if heading.group(2):
                out += [escape(heading.group(2))]
            in_entry = False
            continue
        if line.startswith("   ") and in_entry:
            # A carried-on line of options keeps its own line.
            out += ([".br"] if line.strip().startswith("-") else []) + [escape(line.strip())]
            continue
        entry = ENTRY.match(line)
        if entry and (entry.group(2) or entry.group(1).startswith("-")):
            out += [".TP", styled_term(entry.group(1))]
            if entry.group(2):
                out += [escape(entry.group(2))]
            in_entry = True
            continue
        # An indented line of its own is a paragraph; one at the margin carries on the text above.
        if line.startswith(" "):
            out += [".PP"]
        out += [escape(line.strip())]
        in_entry = False
    out += [
        ".SH FILES",
        ".TP",
        "\\fIPREFIX\\fR/%s" % escape(contentdir),
        "The game's content (levels.json, scene.json), found from the binary's own path "
        "\\fIPREFIX\\fR/%s/brushclash (\\fI/usr\\fR for the Debian package). "
        "\\fB\\-\\-content\\fR names another folder." % escape(bindir),
        ".TP",
        "\\fI$XDG_DATA_HOME/brushclash\\fR, else \\fI~/.local/share/brushclash\\fR",
        "settings.json (the current level) and analytics.jsonl.",
    ]
    return "\n".join(out) + "\n"


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--binary", required=True)
    args.add_argument("--version", required=True)
    args.add_argument("--bindir", required=True, help="where the binary installs, under the prefix")
    args.add_argument("--contentdir", required=True, help="where the content installs, under the prefix")
    args.add_argument("--output", required=True)
    a = args.parse_args()
    help_text = subprocess.run([a.binary, "--help"], check=True, capture_output=True, text=True).stdout
    page = man_page(help_text, a.version, a.bindir, a.contentdir).encode()
    # mtime 0 and no file name inside: the same help text gives the same bytes.
    with open(a.output, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
        z.write(page)


if __name__ == "__main__":
    main()
