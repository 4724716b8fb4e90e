"""Writes the HTML standard's table of named character references as a C++ array.

The table comes from the interpreter's own copy of it (html.entities.html5): every name with
and without its semicolon, sorted so that the tokenizer can search it by halves.
"""
import html.entities
import sys


def main(out_path):
    lines = ["// Made by MakeNamedReferences.py at build time.\n"]
    for name in sorted(html.entities.html5):
        text = html.entities.html5[name]
        codes = [ord(c) for c in text] + [0]
        lines.append('{L"%s", 0x%X, 0x%X},\n' % (name, codes[0], codes[1]))
    with open(out_path, "w", encoding="ascii") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main(sys.argv[1])
