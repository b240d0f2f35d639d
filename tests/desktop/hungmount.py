"""A file system whose folder reads never return, as on a mount whose
server hangs: mounted on the folder given, it answers what a path needs
(the folder's attributes, its opening) but never the listing of a folder.
The kernel waits for that answer without end, and not even SIGKILL wakes
the reader. Prints "ready" once mounted; on SIGTERM it closes the
connection, which fails every waiting call, and unmounts.
    hungmount.py <folder> [--file NAME]
With --file, the folder lists one file NAME that can be looked at and
opened but whose reads never return (a share whose server went away while
its folder was still known).
"""

import os
import signal
import socket
import struct
import subprocess
import sys

LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE = 1, 2, 3, 14, 15, 17, 18
GETXATTR, LISTXATTR, FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR = 22, 23, 25, 26, 27, 28, 29
ACCESS, INTERRUPT, DESTROY, BATCH_FORGET, READDIRPLUS = 34, 36, 38, 42, 44
ENOENT, ENOSYS = 2, 38
ROOT = 1


def attr():
    """The root folder's attributes (struct fuse_attr)."""
    return struct.pack("<QQQQQQIIIIIIIIII", ROOT, 0, 0, 0, 0, 0, 0, 0, 0, 0o40755, 2,
                       os.getuid(), os.getgid(), 0, 4096, 0)


FILE = 2
FILE_SIZE = 4096


def file_attr():
    """The file's attributes (struct fuse_attr)."""
    return struct.pack("<QQQQQQIIIIIIIIII", FILE, FILE_SIZE, 8, 0, 0, 0, 0, 0, 0, 0o100644, 1,
                       os.getuid(), os.getgid(), 0, 4096, 0)


def dirent(node, offset, kind, name):
    """One entry of a folder listing (struct fuse_dirent), padded to 8."""
    entry = struct.pack("<QQII", node, offset, len(name), kind) + name
    return entry + b"\0" * (-len(entry) % 8)


def answer_file(name, opcode, node, body, reply, held):
    """Answers what the folder with the one file needs; True when the
    request was the file's or its folder's."""
    if opcode == LOOKUP and node == ROOT and body.rstrip(b"\0") == name:
        reply(struct.pack("<QQQQII", FILE, 0, 0, 0, 0, 0) + file_attr())
    elif opcode == GETATTR and node == FILE:
        reply(struct.pack("<QII", 0, 0, 0) + file_attr())
    elif opcode == READDIR and node == ROOT:
        _, offset, size = struct.unpack_from("<QQI", body)
        entries = [(ROOT, 4, b"."), (ROOT, 4, b".."), (FILE, 8, name)][offset:]
        listing = b"".join(dirent(n, offset + i + 1, kind, entry) for i, (n, kind, entry) in enumerate(entries))
        reply(listing[:size] if len(listing) <= size else b"")
    elif opcode == READ and node == FILE:
        held.append(body)
    else:
        return False
    return True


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


def serve(fd, hung_file=None):
    held = []  # the folder reads never answered
    while True:
        try:
            request = os.read(fd, 1 << 20)
        except OSError:
            return
        length, opcode, unique, node = struct.unpack_from("<IIQQ", request)
        body = request[40:length]

        def reply(payload=b"", error=0):
            os.write(fd, struct.pack("<IiQ", 16 + len(payload), -error, unique) + payload)

        if hung_file and answer_file(hung_file, opcode, node, body, reply, held):
            continue
        if opcode == INIT:
            major, minor, readahead, _ = struct.unpack_from("<IIII", body)
            reply(struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31), readahead, 0, 16, 12, 1 << 17, 1, 32, 0, 0,
                              *[0] * 7))
        elif opcode == GETATTR and node == ROOT:
            reply(struct.pack("<QII", 0, 0, 0) + attr())
        elif opcode in (OPENDIR, OPEN):
            reply(struct.pack("<QII", 0, 0, 0))
        elif opcode in (READDIR, READDIRPLUS, READ):
            held.append(unique)
        elif opcode == STATFS:
            reply(struct.pack("<QQQQQIIII6I", 1000, 500, 500, 100, 50, 4096, 255, 4096, 0, *[0] * 6))
        elif opcode in (ACCESS, RELEASE, RELEASEDIR, FLUSH):
            reply()
        elif opcode == LOOKUP:
            reply(error=ENOENT)
        elif opcode in (FORGET, BATCH_FORGET, INTERRUPT):
            pass
        elif opcode == DESTROY:
            reply()
            return
        else:
            reply(error=ENOSYS)


def main():
    folder = os.path.abspath(sys.argv[1])
    hung_file = sys.argv[sys.argv.index("--file") + 1].encode() if "--file" in sys.argv else None
    fd = mount(folder)

    def end(*_):
        # Closing the connection fails every call still waiting on it.
        os.close(fd)
        subprocess.run(["fusermount3", "-u", "-z", folder], capture_output=True)
        os._exit(0)
    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    print("ready", flush=True)
    serve(fd, hung_file)


if __name__ == "__main__":
    main()
