#!/usr/bin/env python3
"""Read requests that never acknowledge anything: COUNT requests for bank.bin from SOCKETS
ports, spread over the addresses given, as fast as they go; the ports then stay open for
HOLD seconds, so the transfers they began wait for ACKs that never come. Loopback only.
Usage: rrq-flood.py COUNT SOCKETS HOLD ADDRESS..."""
import socket
import sys
import time

count, sockets, hold = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
addresses = sys.argv[4:]
request = b"\0\1bank.bin\0octet\0blksize\x001024\0"
senders = []
for _ in range(sockets):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.setblocking(False)
    senders.append(s)
for i in range(count):
    try:
        senders[i % sockets].sendto(request, (addresses[i % len(addresses)], 2007))
    except BlockingIOError:
        pass
time.sleep(hold)
