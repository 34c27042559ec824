#!/usr/bin/env python3
"""hook.dll exports exactly its three entry points and needs no DLL beside it
but the runtime DLLs named after it on the command line, which ship with it
(read with the cross objdump -p).
Usage: dll_exports_test.py OBJDUMP DLL [SHIPPED_DLL...]"""
import re
import subprocess
import sys

EXPECTED = {
    "_Z15hook_RegMsgCallNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFiPvS4_S4_S5_ES5_",
    "_Z13hook_UnRegMsgNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi",
    "_Z15hook_RunHookMsgNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES4_Pv",
}


def exported_names(listing):
    """The names of the export table's name pointer section."""
    names = set()
    in_table = False
    for line in listing.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_table = True
            continue
        if in_table:
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)$", line)
            if not match:
                break
            names.add(match.group(1))
    return names


def imported_dlls(listing):
    return {line.split(":", 1)[1].strip() for line in listing.splitlines() if "DLL Name:" in line}


# The mingw runtime DLLs that static linking keeps out.
RUNTIME_DLLS = ("libstdc++", "libgcc", "libwinpthread", "zlib")


def main():
    objdump, dll, shipped = sys.argv[1], sys.argv[2], {name.lower() for name in sys.argv[3:]}
    listing = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    names = exported_names(listing)
    if names != EXPECTED:
        print("exported:", sorted(names), "\nexpected:", sorted(EXPECTED), file=sys.stderr)
        return 1
    runtime = [dll for dll in imported_dlls(listing)
               if dll.lower().startswith(RUNTIME_DLLS) and dll.lower() not in shipped]
    if runtime:
        print("needs runtime DLLs:", runtime, file=sys.stderr)
        return 1
    print("hook.dll exports exactly", len(names), "entry points")
    return 0


if __name__ == "__main__":
    sys.exit(main())
