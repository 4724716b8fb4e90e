"""Removes the library-level custom data from a compiled type library in place.

IDL compilers (widl, MIDL) add their own version, time stamp and banner as custom data of
the library; the viewer's library carries none. The header's custom-data offset (at byte
0x40 of the MSFT format, before any optional field) is set to -1, meaning "no custom data".
"""
import struct
import sys

CUSTOM_DATA_OFFSET = 0x40

path = sys.argv[1]
with open(path, "r+b") as library:
    header = library.read(CUSTOM_DATA_OFFSET + 4)
    if header[:4] != b"MSFT" or len(header) < CUSTOM_DATA_OFFSET + 4:
        sys.exit(f"{path}: not a type library in the MSFT format")
    library.seek(CUSTOM_DATA_OFFSET)
    library.write(struct.pack("<i", -1))
