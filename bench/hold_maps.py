# hold_maps.py FOLDER MAPPINGS: makes FOLDER and below it a file whose path
# is 4,000 bytes long, maps that file MAPPINGS times, says "ready" and sleeps
# until killed. Each mapping is a line of /proc/PID/maps ending in that path,
# so the maps grow by some 4 KB a mapping: what anyone may make a clean that
# reads every process's maps read.
import ctypes
import mmap
import os
import signal
import sys

PATH_BYTES = 4000
LONGEST = 255
FOLDER = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC
PROT_NONE = 0  # not in the mmap module


def held_file(top):
    """Opens a new file at PATH_BYTES below `top`: folders with the longest
    names, then one whose name leaves room for a file with the longest name."""
    os.mkdir(top, 0o700)
    folder = os.open(top, FOLDER)
    length = len(os.path.abspath(top))
    while PATH_BYTES - length > 2 + LONGEST:
        name = "m" * min(LONGEST, PATH_BYTES - length - 2 - LONGEST)
        os.mkdir(name, 0o700, dir_fd=folder)
        deeper = os.open(name, FOLDER, dir_fd=folder)
        os.close(folder)
        folder = deeper
        length += 1 + len(name)
    name = "h" * (PATH_BYTES - length - 1)
    return os.open(name, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o600, dir_fd=folder)


def main(top, mappings):
    held = held_file(top)
    os.ftruncate(held, mmap.PAGESIZE)
    # The C library's mmap: Python's own keeps a descriptor open for each map.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mmap.restype = ctypes.c_void_p
    libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
    for i in range(mappings):
        # Neighbours that differ in protection are never merged into one mapping.
        protection = mmap.PROT_READ if i % 2 else PROT_NONE
        if libc.mmap(None, mmap.PAGESIZE, protection, mmap.MAP_SHARED, held, 0) in (None, 2**64 - 1):
            sys.exit(f"mapping {i + 1}: {os.strerror(ctypes.get_errno())}")
    print("ready", flush=True)
    while True:
        signal.pause()


main(sys.argv[1], int(sys.argv[2]))
