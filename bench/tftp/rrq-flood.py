#!/usr/bin/env python3
"""Read requests that never acknowledge anything: COUNT requests for bank.bin from SOCKETS
ports, spread over the addresses given, as fast as they go. Loopback only.
Usage: rrq-flood.py COUNT SOCKETS ADDRESS..."""
import socket
import sys

count, sockets, addresses = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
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
