"""A file system that hangs, as a mount whose server hangs: mounted on the
folder given, it holds the files and folders the folder held before (in
memory) and answers every request, but holds back the answers to the calls
it is told to hold:
    hungmount.py <folder>           folder listings and reads never return
    hungmount.py --writes <folder>  every change (a file or folder made,
                                    written, renamed, removed) is held
    hungmount.py --file NAME <folder>
                                    the folder also lists the file NAME,
                                    which can be looked at and opened but
                                    whose reads never return (a share whose
                                    server went away while its folder was
                                    still known)
    hungmount.py --hold CALL[:PATTERN] ... <folder>
                                    that call never returns, on every path
                                    or on the paths matching PATTERN (a
                                    shell pattern on the path inside the
                                    mount, "." for its root)
    hungmount.py --slow NAME[:RATE] <folder>
                                    reads of NAME are served at RATE bytes
                                    a second (60000 unless given)
    hungmount.py --slow-writes PATTERN[:RATE] <folder>
                                    writes into the files matching PATTERN
                                    (a shell pattern on the path inside the
                                    mount) are taken at RATE bytes a second
                                    (60000 unless given): the slow side of
                                    an uplink
    hungmount.py --answering <folder>
                                    nothing held until a case says so
CALL is one of CALLS below. Options combine; any of them stands in for the
first form's holds.

A case steers it while it runs, a line on its standard input and one line
back on its standard output for each:
    hold CALL [PATTERN]   that call is held from now on
    answer                the held calls are answered, and from now on no
                          call is held (SIGUSR1 does the same)
    held                  how many calls it holds now
`Share` below does this for a case.

The kernel waits for a held answer without end, and not even SIGKILL wakes
the caller. Prints "ready" once mounted; on SIGTERM it closes the
connection, which fails every waiting call, and unmounts.
"""

import contextlib
import fnmatch
import heapq
import itertools
import os
import select
import signal
import socket
import stat
import struct
import subprocess
import sys
import time

LOOKUP, FORGET, GETATTR, SETATTR, MKNOD, MKDIR, UNLINK, RMDIR, RENAME, LINK = 1, 2, 3, 4, 8, 9, 10, 11, 12, 13
SYMLINK, OPEN, READ, WRITE, STATFS, RELEASE, FSYNC = 6, 14, 15, 16, 17, 18, 20
GETXATTR, LISTXATTR, FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR, FSYNCDIR = 22, 23, 25, 26, 27, 28, 29, 30
ACCESS, CREATE, INTERRUPT, DESTROY, BATCH_FORGET, FALLOCATE, READDIRPLUS, RENAME2 = 34, 35, 36, 38, 42, 43, 44, 45
ENOENT, EEXIST, ENOTDIR, EISDIR, ENOSYS, ENOTEMPTY = 2, 17, 20, 21, 38, 39
ROOT = 1
FATTR_MODE, FATTR_SIZE = 1, 8
RENAME_NOREPLACE = 1

CALLS = {
    "lookup": {LOOKUP},
    "getattr": {GETATTR},
    "setattr": {SETATTR},
    "access": {ACCESS},
    "open": {OPEN},
    "opendir": {OPENDIR},
    "read": {READ},
    "readdir": {READDIR, READDIRPLUS},
    "create": {CREATE, MKNOD},
    "write": {WRITE},
    "flush": {FLUSH},
    "fsync": {FSYNC},
    "fsyncdir": {FSYNCDIR},
    "release": {RELEASE, RELEASEDIR},
    "rename": {RENAME, RENAME2},
    "unlink": {UNLINK},
    "rmdir": {RMDIR},
    "mkdir": {MKDIR},
    "statfs": {STATFS},
    # The first form's holds, and --writes's.
    "listings": {READDIR, READDIRPLUS, READ},
    "changes": {SETATTR, MKNOD, MKDIR, UNLINK, RMDIR, RENAME, RENAME2, LINK, SYMLINK, WRITE, CREATE, FSYNC,
                FALLOCATE},
}
# Requests the kernel expects no answer to, or needs to talk at all.
NEVER_HELD = {INIT, FORGET, BATCH_FORGET, INTERRUPT, DESTROY}
SLOW_RATE = 60000


class Node:
    def __init__(self, parent, name, kind, mode, data=b"", mtime=None):
        self.parent, self.name, self.kind, self.mode = parent, name, kind, mode
        self.data = bytearray(data)
        self.children = {}  # name -> node id, for a folder
        self.mtime = time.time() if mtime is None else mtime


class Files:
    """A tree of folders and files in memory: node ids, names, contents."""

    def __init__(self, folder):
        self.nodes = {ROOT: Node(None, "", stat.S_IFDIR, 0o755, mtime=os.stat(folder).st_mtime)}
        self.next = ROOT + 1
        self.load(ROOT, folder)

    def load(self, parent, folder):
        for entry in sorted(os.scandir(folder), key=lambda e: e.name):
            if entry.is_symlink():
                continue
            info = entry.stat()
            if entry.is_dir():
                self.load(self.add(parent, entry.name, stat.S_IFDIR, stat.S_IMODE(info.st_mode), mtime=info.st_mtime),
                          entry.path)
            elif entry.is_file():
                with open(entry.path, "rb") as handle:
                    self.add(parent, entry.name, stat.S_IFREG, stat.S_IMODE(info.st_mode), handle.read(),
                             info.st_mtime)

    def add(self, parent, name, kind=stat.S_IFREG, mode=0o644, data=b"", mtime=None):
        node, self.next = self.next, self.next + 1
        self.nodes[node] = Node(parent, name, kind, mode, data, mtime)
        self.nodes[parent].children[name] = node
        return node

    def remove(self, parent, name):
        node = self.nodes[parent].children.pop(name)
        # A removed file stays readable through what still has it open.
        self.nodes[node].parent = None
        return node

    def child(self, parent, name):
        folder = self.nodes.get(parent)
        return folder.children.get(name) if folder and folder.kind == stat.S_IFDIR else None

    def path(self, node, name=None):
        """The path inside the mount: "." for its root."""
        parts = [] if name is None else [name]
        while node in self.nodes and node != ROOT:
            parts.append(self.nodes[node].name)
            node = self.nodes[node].parent
        return "/".join(reversed(parts)) or "."

    def attr(self, node):
        """struct fuse_attr"""
        n = self.nodes[node]
        size = 4096 if n.kind == stat.S_IFDIR else len(n.data)
        links = 2 if n.kind == stat.S_IFDIR else 1
        seconds, fraction = int(n.mtime), int(n.mtime % 1 * 1e9)
        return struct.pack("<QQQQQQIIIIIIIIII", node, size, (size + 511) // 512, seconds, seconds, seconds,
                           fraction, fraction, fraction, n.kind | n.mode, links, os.getuid(), os.getgid(), 0, 4096,
                           0)

    def entry(self, node):
        """struct fuse_entry_out: nothing cached, every path looked up afresh"""
        return struct.pack("<QQQQII", node, 0, 0, 0, 0, 0) + self.attr(node)

    def listing(self, folder, offset, size):
        """struct fuse_dirent records from `offset` on, as many whole ones as fit"""
        n = self.nodes[folder]
        names = [(".", folder, stat.S_IFDIR), ("..", n.parent or ROOT, stat.S_IFDIR)] + [
            (name, node, self.nodes[node].kind) for name, node in sorted(n.children.items())]
        out = b""
        for index, (name, node, kind) in enumerate(names[offset:], offset + 1):
            raw = name.encode()
            record = struct.pack("<QQII", node, index, len(raw), kind >> 12) + raw
            record += b"\0" * (-len(record) % 8)
            if len(out) + len(record) > size:
                break
            out += record
        return out


def mount(folder):
    """The connection's descriptor, through fusermount3 as any user may."""
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    env = dict(os.environ, _FUSE_COMMFD=str(theirs.fileno()))
    done = subprocess.run(["fusermount3", "-o", "fsname=hung,subtype=hung", "--", folder],
                          env=env, pass_fds=[theirs.fileno()], capture_output=True, text=True)
    theirs.close()
    if done.returncode != 0:
        sys.exit("fusermount3 failed: " + done.stderr.strip())
    _, fds, _, _ = socket.recv_fds(ours, 16, 1)
    ours.close()
    return fds[0]


def name_in(body, at=0):
    return body[at:body.index(b"\0", at)].decode()


def header(request):
    """length, opcode, unique, node"""
    return struct.unpack_from("<IIQQ", request)


def paths_of(files, request):
    """The paths inside the mount a request is about."""
    _, opcode, _, node = header(request)
    body = request[40:]
    with contextlib.suppress(ValueError, UnicodeDecodeError):
        if opcode in (LOOKUP, UNLINK, RMDIR):
            return [files.path(node, name_in(body))]
        if opcode in (CREATE, MKNOD):
            return [files.path(node, name_in(body, 16))]
        if opcode == MKDIR:
            return [files.path(node, name_in(body, 8))]
        if opcode in (RENAME, RENAME2):
            at = 8 if opcode == RENAME else 16
            new_folder = struct.unpack_from("<Q", body)[0]
            old = name_in(body, at)
            new = name_in(body, at + len(old.encode()) + 1)
            return [files.path(node, old), files.path(new_folder, new)]
    return [files.path(node)]


def answer(fd, files, request):
    """Answers one request; False once the kernel says goodbye."""
    length, opcode, unique, node = header(request)
    body = request[40:length]

    def reply(payload=b"", error=0):
        try:
            os.write(fd, struct.pack("<IiQ", 16 + len(payload), -error, unique) + payload)
        except OSError:
            pass  # the caller was interrupted or the mount went

    def opened():
        return struct.pack("<QII", 0, 0, 0)

    def made(name, kind, mode, exclusive=True):
        found = files.child(node, name)
        if found and exclusive:
            return reply(error=EEXIST)
        found = found or files.add(node, name, kind, stat.S_IMODE(mode))
        files.nodes[node].mtime = time.time()
        return found

    if opcode == INIT:
        major, minor, readahead, _ = struct.unpack_from("<IIII", body)
        reply(struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31), readahead, 0, 16, 12, 1 << 17, 1, 32, 0, 0,
                          *[0] * 7))
    elif opcode == LOOKUP:
        found = files.child(node, name_in(body))
        reply(files.entry(found)) if found else reply(error=ENOENT)
    elif node not in files.nodes and opcode not in (FORGET, BATCH_FORGET, INTERRUPT, DESTROY):
        reply(error=ENOENT)
    elif opcode == GETATTR:
        reply(struct.pack("<QII", 0, 0, 0) + files.attr(node))
    elif opcode == SETATTR:
        valid, _, _, size = struct.unpack_from("<IIQQ", body)
        mode = struct.unpack_from("<I", body, 68)[0]
        n = files.nodes[node]
        if n.kind == stat.S_IFREG and valid & FATTR_SIZE:
            del n.data[size:]
            n.data.extend(b"\0" * (size - len(n.data)))
            n.mtime = time.time()
        if valid & FATTR_MODE:
            n.mode = stat.S_IMODE(mode)
        reply(struct.pack("<QII", 0, 0, 0) + files.attr(node))
    elif opcode == CREATE:
        flags, mode = struct.unpack_from("<II", body)
        found = made(name_in(body, 16), stat.S_IFREG, mode, exclusive=bool(flags & os.O_EXCL))
        if found:
            reply(files.entry(found) + opened())
    elif opcode == MKNOD:
        mode = struct.unpack_from("<I", body)[0]
        found = made(name_in(body, 16), stat.S_IFREG, mode)
        if found:
            reply(files.entry(found))
    elif opcode == MKDIR:
        mode = struct.unpack_from("<I", body)[0]
        found = made(name_in(body, 8), stat.S_IFDIR, mode)
        if found:
            reply(files.entry(found))
    elif opcode in (OPEN, OPENDIR):
        reply(opened())
    elif opcode == READ:
        _, offset, size = struct.unpack_from("<QQI", body)
        reply(bytes(files.nodes[node].data[offset:offset + size]))
    elif opcode in (READDIR, READDIRPLUS):
        _, offset, size = struct.unpack_from("<QQI", body)
        reply(files.listing(node, offset, size))
    elif opcode == WRITE:
        _, offset, size = struct.unpack_from("<QQI", body)
        n = files.nodes[node]
        n.data.extend(b"\0" * (offset - len(n.data)))
        n.data[offset:offset + size] = body[40:40 + size]
        n.mtime = time.time()
        reply(struct.pack("<II", size, 0))
    elif opcode in (RENAME, RENAME2):
        at = 8 if opcode == RENAME else 16
        new_folder = struct.unpack_from("<Q", body)[0]
        flags = struct.unpack_from("<I", body, 8)[0] if opcode == RENAME2 else 0
        old = name_in(body, at)
        new = name_in(body, at + len(old.encode()) + 1)
        moved, there = files.child(node, old), files.child(new_folder, new)
        if not moved or new_folder not in files.nodes:
            reply(error=ENOENT)
        elif there and flags & RENAME_NOREPLACE:
            reply(error=EEXIST)
        else:
            if there:
                files.remove(new_folder, new)
            files.remove(node, old)
            files.nodes[moved].parent, files.nodes[moved].name = new_folder, new
            files.nodes[new_folder].children[new] = moved
            reply()
    elif opcode in (UNLINK, RMDIR):
        name = name_in(body)
        found = files.child(node, name)
        want = stat.S_IFREG if opcode == UNLINK else stat.S_IFDIR
        if not found:
            reply(error=ENOENT)
        elif files.nodes[found].kind != want:
            reply(error=EISDIR if opcode == UNLINK else ENOTDIR)
        elif files.nodes[found].children:
            reply(error=ENOTEMPTY)
        else:
            files.remove(node, name)
            reply()
    elif opcode == STATFS:
        reply(struct.pack("<QQQQQIIII6I", 1000, 500, 500, 100, 50, 4096, 255, 4096, 0, *[0] * 6))
    elif opcode in (ACCESS, RELEASE, RELEASEDIR, FLUSH, FSYNC, FSYNCDIR):
        reply()
    elif opcode in (FORGET, BATCH_FORGET, INTERRUPT):
        pass
    elif opcode == DESTROY:
        reply()
        return False
    else:
        reply(error=ENOSYS)
    return True


class Server:
    """What is held, what is served slowly, and the requests waiting."""

    def __init__(self, fd, files):
        self.fd, self.files = fd, files
        self.holds = []   # (opcodes, pattern or None)
        self.slow = []    # (pattern, bytes a second): reads
        self.slow_writes = []  # (pattern, bytes a second)
        self.held = []
        self.later = []   # heap of (when, order, request): slow reads
        self.order = itertools.count()
        self.free_at = 0.0  # when the slow line is free again

    def hold(self, call, pattern=None):
        self.holds.append((CALLS[call], pattern))

    def answer_all(self):
        self.holds.clear()
        held, self.held = self.held, []
        for request in held:
            answer(self.fd, self.files, request)

    def holds_back(self, request):
        opcode = header(request)[1]
        if opcode in NEVER_HELD or not self.holds:
            return False
        paths = paths_of(self.files, request)
        return any(opcode in opcodes and (pattern is None or any(fnmatch.fnmatchcase(p, pattern) for p in paths))
                   for opcodes, pattern in self.holds)

    def rate_of(self, request):
        """The bytes a second a read or a write is served at (None: at once)."""
        _, opcode, _, node = header(request)
        slow = {READ: self.slow, WRITE: self.slow_writes}.get(opcode)
        if not slow or node not in self.files.nodes:
            return None
        path = self.files.path(node)
        return next((rate for pattern, rate in slow if fnmatch.fnmatchcase(path, pattern)), None)

    def bytes_of(self, request):
        """The bytes a slow read or write moves."""
        _, opcode, _, node = header(request)
        _, offset, size = struct.unpack_from("<QQI", request, 40)
        if opcode == WRITE:
            return size
        return max(0, min(size, len(self.files.nodes[node].data) - offset))

    def take(self, request):
        """Answers, holds or delays one request; False once the kernel says goodbye."""
        if self.holds_back(request):
            self.held.append(request)
            return True
        rate = self.rate_of(request)
        if rate is None:
            return answer(self.fd, self.files, request)
        # One line to the share: each request's bytes come after the ones before.
        self.free_at = max(time.monotonic(), self.free_at) + self.bytes_of(request) / rate
        heapq.heappush(self.later, (self.free_at, next(self.order), request))
        return True

    def due(self):
        """Answers the slow requests whose time has come; the seconds to the next."""
        while self.later and self.later[0][0] <= time.monotonic():
            answer(self.fd, self.files, heapq.heappop(self.later)[2])
        return max(0.0, self.later[0][0] - time.monotonic()) if self.later else None

    def command(self, line):
        words = line.split()
        if words[:1] == ["hold"] and len(words) in (2, 3) and words[1] in CALLS:
            self.hold(words[1], words[2] if len(words) == 3 else None)
            return "ok"
        if words == ["answer"]:
            self.answer_all()
            return "ok"
        if words == ["held"]:
            return str(len(self.held))
        return "unknown: " + line


def parse(args):
    """The folder, the holds and the slow files the command line asks for."""
    folder, holds, slow, slow_writes, extra = None, [], [], [], []
    chosen = False
    words = iter(args)
    for word in words:
        if word == "--writes":
            holds.append(("changes", None))
        elif word == "--file":
            name = next(words)
            extra.append(name)
            holds.append(("read", name))
        elif word == "--hold":
            call, _, pattern = next(words).partition(":")
            holds.append((call, pattern or None))
        elif word == "--slow":
            name, _, rate = next(words).partition(":")
            slow.append((name, float(rate or SLOW_RATE)))
        elif word == "--slow-writes":
            pattern, _, rate = next(words).partition(":")
            slow_writes.append((pattern, float(rate or SLOW_RATE)))
        elif word == "--answering":
            pass
        else:
            folder = word
            continue
        chosen = True
    if not chosen:
        holds.append(("listings", None))
    for call, _ in holds:
        if call not in CALLS:
            sys.exit("no such call: %s (one of %s)" % (call, ", ".join(sorted(CALLS))))
    return os.path.abspath(folder), holds, slow, slow_writes, extra


def main():
    folder, holds, slow, slow_writes, extra = parse(sys.argv[1:])
    files = Files(folder)
    for name in extra:
        files.add(ROOT, name, data=b"x" * 4096)
    # A signal only wakes the loop, through a pipe the loop waits on with
    # the connection: a handler run in place would go unrun while a read
    # that began just after the signal waits for the next request, and
    # could let the held requests go while the loop holds one more. The
    # loop alone answers, so SIGTERM ends the server in any state.
    wake_read, wake_write = os.pipe()
    for side in (wake_read, wake_write):
        os.set_blocking(side, False)
    signal.set_wakeup_fd(wake_write)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGUSR1):
        signal.signal(number, lambda *_: None)
    fd = mount(folder)
    os.set_blocking(fd, False)
    server = Server(fd, files)
    for call, pattern in holds:
        server.hold(call, pattern)
    server.slow, server.slow_writes = slow, slow_writes
    commands = sys.stdin.fileno()
    os.set_blocking(commands, False)
    pending = b""
    watched = [wake_read, fd, commands]
    print("ready", flush=True)
    while True:
        ready, _, _ = select.select(watched, [], [], server.due())
        if wake_read in ready:
            numbers = os.read(wake_read, 64)
            if signal.SIGTERM in numbers or signal.SIGINT in numbers:
                # Closing the connection fails every call still waiting on it.
                os.close(fd)
                subprocess.run(["fusermount3", "-u", "-z", folder], capture_output=True)
                return
            if signal.SIGUSR1 in numbers:
                server.answer_all()
        if commands in ready:
            got = os.read(commands, 4096)
            if not got:
                watched.remove(commands)
            pending += got
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                print(server.command(line.decode()), flush=True)
        if fd not in ready:
            continue
        try:
            request = os.read(fd, 1 << 20)
        except BlockingIOError:
            continue  # the request went (its caller was interrupted)
        except OSError:
            return  # the mount went
        if not server.take(request):
            return


class Share:
    """A case's hung share: the server above on `folder`, steered through
    its standard input. With `holds` [(call, pattern or None)], `file`,
    `slow` {name: rate}, `slow_writes` {pattern: rate} and `writes` as the
    command line's options; none of them: everything is answered until
    `hold`."""

    def __init__(self, folder, holds=(), file=None, slow=None, writes=False, slow_writes=None):
        self.folder = folder
        args = ["--answering"]
        for call, pattern in holds:
            args += ["--hold", call + (":" + pattern if pattern else "")]
        args += ["--file", file] if file else []
        args += ["--writes"] if writes else []
        for name, rate in (slow or {}).items():
            args += ["--slow", "%s:%d" % (name, rate or SLOW_RATE)]
        for pattern, rate in (slow_writes or {}).items():
            args += ["--slow-writes", "%s:%d" % (pattern, rate or SLOW_RATE)]
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__)] + args + [folder],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        said = self.process.stdout.readline().strip()
        if said != "ready":
            self.end()
            raise RuntimeError("the hung share did not mount on %s: %r" % (folder, said))

    def _say(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def hold(self, call, pattern=None):
        """From now on `call` does not return (on the paths matching `pattern`)."""
        said = self._say("hold %s %s" % (call, pattern or "")).strip()
        if said != "ok":
            raise RuntimeError(said)

    def answer(self):
        """The held calls return, and from now on every call does."""
        self._say("answer")

    def held(self):
        """How many calls wait now."""
        return int(self._say("held"))

    def send_signal(self, number):
        self.process.send_signal(number)

    def end(self, timeout=20):
        """The server goes, every call still waiting fails, and the mount
        with it."""
        self.process.terminate()
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout)
            subprocess.run(["fusermount3", "-u", "-z", self.folder], capture_output=True)
        for stream in (self.process.stdin, self.process.stdout):
            with contextlib.suppress(OSError):
                stream.close()


if __name__ == "__main__":
    main()
