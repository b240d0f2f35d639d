"""A file system that hangs, as a mount whose server hangs: mounted on the
folder given, it holds the files the folder held before (in memory) and
answers what a path needs (attributes, lookups, opening), but holds back
the answers to one kind of request:
    hungmount.py <folder>           folder listings and reads never return
    hungmount.py --writes <folder>  every change (a file made, written,
                                    renamed, removed) waits until SIGUSR1;
                                    from then on everything is answered
    hungmount.py --file NAME <folder>
                                    the folder also lists the file NAME,
                                    which can be looked at and opened but
                                    whose reads never return (a share whose
                                    server went away while its folder was
                                    still known)
The kernel waits for a held answer without end, and not even SIGKILL wakes
the caller. Prints "ready" once mounted; on SIGTERM it closes the
connection, which fails every waiting call, and unmounts.
"""

import os
import select
import signal
import socket
import stat
import struct
import subprocess
import sys

LOOKUP, FORGET, GETATTR, SETATTR, MKNOD, MKDIR, UNLINK, RMDIR, RENAME, LINK = 1, 2, 3, 4, 8, 9, 10, 11, 12, 13
SYMLINK, OPEN, READ, WRITE, STATFS, RELEASE, FSYNC = 6, 14, 15, 16, 17, 18, 20
GETXATTR, LISTXATTR, FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR, FSYNCDIR = 22, 23, 25, 26, 27, 28, 29, 30
ACCESS, CREATE, INTERRUPT, DESTROY, BATCH_FORGET, FALLOCATE, READDIRPLUS, RENAME2 = 34, 35, 36, 38, 42, 43, 44, 45
ENOENT, EEXIST, ENOSYS = 2, 17, 38
ROOT = 1
FATTR_MODE, FATTR_SIZE = 1, 8

LISTINGS = {READDIR, READDIRPLUS, READ}
CHANGES = {SETATTR, MKNOD, MKDIR, UNLINK, RMDIR, RENAME, RENAME2, LINK, SYMLINK, WRITE, CREATE, FSYNC, FALLOCATE}


class Files:
    """One folder of files in memory: node ids, names, contents."""

    def __init__(self, folder):
        self.names = {}   # name -> node
        self.data = {}    # node -> bytearray
        self.mode = {}    # node -> permission bits
        self.next = ROOT + 1
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as handle:
                    self.add(name, handle.read(), stat.S_IMODE(os.stat(path).st_mode))

    def add(self, name, data=b"", mode=0o644):
        node, self.next = self.next, self.next + 1
        self.names[name], self.data[node], self.mode[node] = node, bytearray(data), mode
        return node

    def attr(self, node):
        """struct fuse_attr"""
        if node == ROOT:
            size, mode, links = 4096, stat.S_IFDIR | 0o755, 2
        else:
            size, mode, links = len(self.data[node]), stat.S_IFREG | self.mode[node], 1
        return struct.pack("<QQQQQQIIIIIIIIII", node, size, (size + 511) // 512, 0, 0, 0, 0, 0, 0, mode, links,
                           os.getuid(), os.getgid(), 0, 4096, 0)

    def entry(self, node):
        """struct fuse_entry_out: nothing cached, every path looked up afresh"""
        return struct.pack("<QQQQII", node, 0, 0, 0, 0, 0) + self.attr(node)

    def listing(self, offset, size):
        """struct fuse_dirent records from `offset` on, as many whole ones as fit"""
        names = [(".", ROOT, stat.S_IFDIR), ("..", ROOT, stat.S_IFDIR)] + [
            (name, node, stat.S_IFREG) for name, node in sorted(self.names.items())]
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


def answer(fd, files, request):
    """Answers one request; False once the kernel says goodbye."""
    length, opcode, unique, node = struct.unpack_from("<IIQQ", request)
    body = request[40:length]

    def reply(payload=b"", error=0):
        try:
            os.write(fd, struct.pack("<IiQ", 16 + len(payload), -error, unique) + payload)
        except OSError:
            pass  # the caller was interrupted or the mount went

    def opened():
        return struct.pack("<QII", 0, 0, 0)

    if opcode == INIT:
        major, minor, readahead, _ = struct.unpack_from("<IIII", body)
        reply(struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31), readahead, 0, 16, 12, 1 << 17, 1, 32, 0, 0,
                          *[0] * 7))
    elif opcode == LOOKUP:
        found = files.names.get(name_in(body))
        reply(files.entry(found)) if found else reply(error=ENOENT)
    elif opcode == GETATTR:
        reply(struct.pack("<QII", 0, 0, 0) + files.attr(node))
    elif opcode == SETATTR:
        valid, _, _, size = struct.unpack_from("<IIQQ", body)
        mode = struct.unpack_from("<I", body, 68)[0]
        if node != ROOT and valid & FATTR_SIZE:
            del files.data[node][size:]
            files.data[node].extend(b"\0" * (size - len(files.data[node])))
        if node != ROOT and valid & FATTR_MODE:
            files.mode[node] = stat.S_IMODE(mode)
        reply(struct.pack("<QII", 0, 0, 0) + files.attr(node))
    elif opcode == CREATE:
        flags, mode = struct.unpack_from("<II", body)
        name = name_in(body, 16)
        if name in files.names and flags & os.O_EXCL:
            reply(error=EEXIST)
        else:
            found = files.names.get(name) or files.add(name, mode=stat.S_IMODE(mode))
            reply(files.entry(found) + opened())
    elif opcode in (OPEN, OPENDIR):
        reply(opened())
    elif opcode == READ:
        _, offset, size = struct.unpack_from("<QQI", body)
        reply(bytes(files.data[node][offset:offset + size]))
    elif opcode == READDIR:
        _, offset, size = struct.unpack_from("<QQI", body)
        reply(files.listing(offset, size))
    elif opcode == WRITE:
        _, offset, size = struct.unpack_from("<QQI", body)
        data = files.data[node]
        data[offset:offset + size] = body[40:40 + size]
        reply(struct.pack("<II", size, 0))
    elif opcode in (RENAME, RENAME2):
        at = 8 if opcode == RENAME else 16
        old = name_in(body, at)
        new = name_in(body, at + len(old.encode()) + 1)
        if old not in files.names:
            reply(error=ENOENT)
        else:
            files.names[new] = files.names.pop(old)
            reply()
    elif opcode == UNLINK:
        name = name_in(body)
        reply() if files.names.pop(name, None) else reply(error=ENOENT)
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


def main():
    args = sys.argv[1:]
    folder = os.path.abspath(args[-1])
    files = Files(folder)
    if "--writes" in args:
        held_kind = CHANGES
    elif "--file" in args:
        files.add(args[args.index("--file") + 1], b"x" * 4096)
        held_kind = {READ}
    else:
        held_kind = LISTINGS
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
    held = []
    holding = True
    print("ready", flush=True)
    while True:
        ready, _, _ = select.select([wake_read, fd], [], [])
        if wake_read in ready:
            numbers = os.read(wake_read, 64)
            if signal.SIGTERM in numbers or signal.SIGINT in numbers:
                # Closing the connection fails every call still waiting on it.
                os.close(fd)
                subprocess.run(["fusermount3", "-u", "-z", folder], capture_output=True)
                return
            if signal.SIGUSR1 in numbers:
                holding = False
                for request in held:
                    answer(fd, files, request)
                held.clear()
        if fd not in ready:
            continue
        try:
            request = os.read(fd, 1 << 20)
        except BlockingIOError:
            continue  # the request went (its caller was interrupted)
        except OSError:
            return  # the mount went
        opcode = struct.unpack_from("<I", request, 4)[0]
        if holding and opcode in held_kind:
            held.append(request)
        elif not answer(fd, files, request):
            return


if __name__ == "__main__":
    main()
