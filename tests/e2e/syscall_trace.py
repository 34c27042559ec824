"""The file-system calls of a process and its threads, traced by strace: which
files reach the disk (fsync) and which get new names or are deleted, in order."""
import codecs
import re

# fsync and fdatasync name their descriptor's path (strace -y); the others name paths.
TRACED = "fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat"


def strace_prefix(output):
    """The command that runs a program under strace, writing the trace to `output`."""
    return ["strace", "-f", "-qq", "-y", "-s", "4096", "-e", "trace=" + TRACED, "-o", output]


_CALL = re.compile(r"^(\d+) +(\w+)\((.*)")
_RESUMED = re.compile(r"^(\d+) +<\.\.\. (\w+) resumed>(.*)")
_RESULT = re.compile(r"\) += (-?\d+)")
_QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
_DESCRIPTOR = re.compile(r"^\d+<(.*)>")


def _text(escaped):
    return codecs.escape_decode(escaped.encode("ascii"))[0].decode("utf-8")


def _paths(name, arguments):
    if name in ("fsync", "fdatasync"):
        described = _DESCRIPTOR.match(arguments)
        return [_text(described.group(1))] if described else []
    return [_text(q) for q in _QUOTED.findall(arguments)]


def events(trace):
    """[(call, [paths])] of the calls that succeeded, in the order they ended.
    A rename gives [old, new]."""
    found = []
    pending = {}  # pid: (call, arguments so far) of a call another thread interrupted
    with open(trace, encoding="ascii", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            resumed = _RESUMED.match(line)
            if resumed:
                pid, name, rest = resumed.groups()
                name, arguments = pending.pop(pid, (name, ""))
                line_arguments = arguments + rest
            else:
                call = _CALL.match(line)
                if not call:
                    continue
                pid, name, line_arguments = call.groups()
                if line_arguments.endswith("<unfinished ...>"):
                    pending[pid] = (name, line_arguments[: -len("<unfinished ...>")])
                    continue
            result = _RESULT.search(line_arguments)
            if result and int(result.group(1)) >= 0:
                found.append((name, _paths(name, line_arguments[: result.start()])))
    return found
