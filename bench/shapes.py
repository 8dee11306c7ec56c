# Makes the trees hostile.sh times, as whoever runs it:
#   chain DIR DEPTH FILES   DEPTH nested folders with 255-byte names below DIR,
#                           FILES empty files in the deepest
#   folder DIR N LENGTH     N empty files with LENGTH-byte names in DIR
# Every call is relative to an open folder: a chain's paths outgrow what the
# system takes long before it ends.
import os
import stat
import sys

LONGEST = "n" * 255
FOLDER = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC


def empty_files(folder, count, length):
    # The number first, so that any length from 9 up gives distinct names.
    for index in range(count):
        name = f"{index:09d}"
        os.mknod(name + "f" * (length - len(name)), 0o600 | stat.S_IFREG, dir_fd=folder)


def chain(top, depth, files):
    folder = os.open(top, FOLDER)
    for _ in range(depth):
        os.mkdir(LONGEST, 0o700, dir_fd=folder)
        deeper = os.open(LONGEST, FOLDER, dir_fd=folder)
        os.close(folder)
        folder = deeper
    empty_files(folder, files, 16)
    os.close(folder)


def main(mode, top, count, length):
    os.mkdir(top, 0o700)
    if mode == "chain":
        chain(top, int(count), int(length))
    elif mode == "folder":
        folder = os.open(top, FOLDER)
        empty_files(folder, int(count), int(length))
        os.close(folder)
    else:
        sys.exit(f"unknown shape {mode}")


main(*sys.argv[1:])
