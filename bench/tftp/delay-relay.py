#!/usr/bin/env python3
"""A UDP relay on loopback that holds every datagram back a fixed time, either way, and keeps
TFTP's transfer IDs apart: each client gets a socket of its own toward the server, and each of
the server's ports a socket of the relay's own toward the client.
Usage: delay-relay.py LISTEN_ADDRESS SERVER_ADDRESS DELAY_MS [PORT]"""
import heapq
import itertools
import select
import socket
import sys
import time

listen_address, server_address, delay_ms = sys.argv[1], sys.argv[2], float(sys.argv[3])
port = int(sys.argv[4]) if len(sys.argv) > 4 else 2007
delay = delay_ms / 1000.0


listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.bind((listen_address, port))
upstream = {}    # client endpoint -> socket toward the server
downstream = {}  # (client, server endpoint) -> socket toward the client
roles = {}       # socket -> ("up", client) | ("down", upstream socket, server endpoint)
pending = []     # (due, order, socket, to, bytes)
order = itertools.count()


def schedule(sock, to, data):
    heapq.heappush(pending, (time.monotonic() + delay, next(order), sock, to, data))


def socket_toward_server(client):
    if client not in upstream:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        upstream[client] = s
        roles[s] = ("up", client)
    return upstream[client]


def socket_toward_client(client, server, up):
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
    readable, _, _ = select.select([listener] + list(roles), [], [], wait)
    for s in readable:
        data, sender = s.recvfrom(70000)
        if s is listener:
            schedule(socket_toward_server(sender), (server_address, port), data)
        elif roles[s][0] == "up":
            client = roles[s][1]
            schedule(socket_toward_client(client, sender, s), client, data)
        else:
            _, up, server = roles[s]
            schedule(up, server, data)
    now = time.monotonic()
    while pending and pending[0][0] <= now:
        _, _, s, to, data = heapq.heappop(pending)
        s.sendto(data, to)
