#!/usr/bin/env python3
"""Checks that every relative link and picture in README.md and docs/*.md
resolves: the file exists in the checkout and, for a link with a #fragment,
the page has a heading whose anchor is that fragment. Links to other hosts
are not followed. Prints each broken link as FILE:LINE: TARGET: REASON and
exits 1 if there is one."""

import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"`[^`]*`")


def anchor(heading):
    """The fragment a Markdown renderer gives a heading: lower case, inline
    code marks and punctuation dropped, spaces made hyphens."""
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose_lines(path):
    """(line number, text) of every line outside fenced code blocks."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if not fenced:
                yield number, line


def anchors(path):
    found = set()
    for _, line in prose_lines(path):
        m = HEADING.match(line)
        if m:
            found.add(anchor(m.group(2)))
    return found


def problem(page, target, cache):
    """Why a relative link from page to target does not resolve, or None."""
    file_part, _, fragment = target.partition("#")
    dest = os.path.normpath(os.path.join(os.path.dirname(page), file_part)) if file_part else page
    if not os.path.exists(dest):
        return "no such file"
    if not fragment:
        return None
    if not dest.endswith(".md"):
        return "fragment on a file that is not a page"
    if dest not in cache:
        cache[dest] = anchors(dest)
    return None if fragment in cache[dest] else "no heading with that anchor"


def relative_links(page):
    """(line number, target) of every link and picture that is not to another host."""
    for number, line in prose_lines(page):
        for target in LINK.findall(CODE_SPAN.sub("", line)):
            if not re.match(r"[a-z]+:", target):
                yield number, target


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    docs = os.path.join(root, "docs")
    pages = [os.path.join(root, "README.md")]
    pages += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    cache, checked, failures = {}, 0, 0
    for page in pages:
        for number, target in relative_links(page):
            checked += 1
            reason = problem(page, target, cache)
            if reason is None:
                continue
            failures += 1
            print(f"{os.path.relpath(page, root)}:{number}: {target}: {reason}")
    if checked == 0:
        print("no relative links found: the pattern no longer matches the pages")
        return 1
    print(f"{len(pages)} pages, {checked} relative links, {failures} broken")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
