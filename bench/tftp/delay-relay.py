#!/usr/bin/env python3
"""A UDP relay on loopback that holds every datagram back a fixed time, either way, and keeps
TFTP's transfer IDs apart: each client gets a socket of its own toward the server, and each of
the server's ports a socket of the relay's own toward the client.
Usage: delay-relay.py LISTEN_ADDRESS SERVER_ADDRESS DELAY_MS [PORT]
Several links at once: LISTEN_ADDRESS and SERVER_ADDRESS as lists of the same length, separated
by commas (the first listen address forwards to the first server address, and so on)."""
import heapq
import itertools
import select
import socket
import sys
import time

listen_addresses, server_addresses = sys.argv[1].split(","), sys.argv[2].split(",")
delay_ms = float(sys.argv[3])
port = int(sys.argv[4]) if len(sys.argv) > 4 else 2007
delay = delay_ms / 1000.0
if len(listen_addresses) != len(server_addresses):
    sys.exit("delay-relay.py: as many listen addresses as server addresses")

listeners = {}   # listening socket -> (its address, the server's address)
for listen_address, server_address in zip(listen_addresses, server_addresses):
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind((listen_address, port))
    listeners[listener] = (listen_address, server_address)
upstream = {}    # (client endpoint, listen address) -> socket toward the server
downstream = {}  # (client, server endpoint) -> socket toward the client
roles = {}       # socket -> ("up", client) | ("down", upstream socket, server endpoint)
pending = []     # (due, order, socket, to, bytes)
order = itertools.count()


def schedule(sock, to, data):
    heapq.heappush(pending, (time.monotonic() + delay, next(order), sock, to, data))


def socket_toward_server(client, listen_address):
    key = (client, listen_address)
    if key not in upstream:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        upstream[key] = s
        roles[s] = ("up", client, listen_address)
    return upstream[key]


def socket_toward_client(client, server, up, listen_address):
    key = (client, server)
    if key not in downstream:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((listen_address, 0))
        downstream[key] = s
        roles[s] = ("down", up, server)
    return downstream[key]


while True:
    wait = 0.05
    if pending:
        wait = max(0.0, min(wait, pending[0][0] - time.monotonic()))
    readable, _, _ = select.select(list(listeners) + list(roles), [], [], wait)
    for s in readable:
        data, sender = s.recvfrom(70000)
        if s in listeners:
            listen_address, server_address = listeners[s]
            schedule(socket_toward_server(sender, listen_address), (server_address, port), data)
        elif roles[s][0] == "up":
            _, client, listen_address = roles[s]
            schedule(socket_toward_client(client, sender, s, listen_address), client, data)
        else:
            _, up, server = roles[s]
            schedule(up, server, data)
    now = time.monotonic()
    while pending and pending[0][0] <= now:
        _, _, s, to, data = heapq.heappop(pending)
        s.sendto(data, to)
