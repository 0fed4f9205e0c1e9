#!/usr/bin/env python3
"""The two halves of the bench's NAS bed.

  nas_bed.py serve HOST PORT        one sftp-server per connection, speaking on the socket
  nas_bed.py relay PORT HOST PORT MS  forwards 127.0.0.1:PORT to HOST:PORT, each chunk held
                                      for MS milliseconds in each direction
  nas_bed.py latency TREE MOUNT       prints the median time of a status look-up on the mount,
                                      one for each file of TREE, by its name under MOUNT

The kernel may have no netem, so the wire's latency is the relay's: every chunk read is
sent on once its time has come, so chunks in flight overlap as on a wire instead of
adding up. Threads rather than asyncio: asyncio's timers round up to whole milliseconds,
and time.sleep does not.
"""
import os
import queue
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

SFTP_SERVER = "/usr/lib/openssh/sftp-server"
CHUNK = 1 << 16


def serve(host, port):
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # the children reap themselves
    with socket.create_server((host, port)) as server:
        while True:
            conn, _ = server.accept()
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            subprocess.Popen([SFTP_SERVER], stdin=conn, stdout=conn)
            conn.close()


def pump(src, dst, delay):
    # A bounded queue, so that a slow receiver slows the sender as a full wire would.
    held = queue.Queue(maxsize=256)

    def send():
        try:
            while (item := held.get())[1]:
                due, chunk = item
                if (wait := due - time.monotonic()) > 0:
                    time.sleep(wait)
                dst.sendall(chunk)
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            src.close()  # the reader below stops at its next read

    threading.Thread(target=send, daemon=True).start()
    try:
        while chunk := src.recv(CHUNK):
            held.put((time.monotonic() + delay, chunk))
    except OSError:
        pass
    held.put((0, b""))


def relay(port, host, target_port, delay_ms):
    sys.setswitchinterval(0.0002)  # a waiting chunk must not wait for the other threads
    delay = delay_ms / 1000
    with socket.create_server(("127.0.0.1", port)) as server:
        while True:
            near, _ = server.accept()
            try:
                far = socket.create_connection((host, target_port))
            except OSError:
                near.close()
                continue
            for s in (near, far):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=pump, args=(near, far, delay), daemon=True).start()
            threading.Thread(target=pump, args=(far, near, delay), daemon=True).start()


def latency(tree, mount):
    # By name, never by listing the folder: a listing would fill the mount's cache, and
    # each look-up must be a call on the wire. So the mount must be a fresh one.
    times = []
    for folder, _, files in sorted(os.walk(tree)):
        for name in sorted(files):
            path = os.path.join(mount, os.path.relpath(os.path.join(folder, name), tree))
            start = time.perf_counter()
            os.stat(path)
            times.append(time.perf_counter() - start)
    print(f"{statistics.median(times) * 1000:.2f} ms (median of {len(times)} look-ups)")


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "relay":
        relay(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5]))
    else:
        latency(sys.argv[2], sys.argv[3])
