#!/usr/bin/env python3
"""A TCP proxy that makes loopback behave like a user's link: every byte is held for a fixed
one-way delay in each direction, and a new connection costs one round trip before its first
bytes reach the server (the TCP handshake that loopback otherwise makes free). On loopback the
client's connect returns at once; on a link it returns one round trip later, and whatever the
client does before its first bytes comes after that. So the client's first bytes are held the
round trip more from when it sent them, not from when it connected: its own work after connect
(loading trusted roots, say) counts as it would on the link.

    latency_proxy.py --listen ADDR:PORT [--listen ADDR:PORT]... --upstream HOST:PORT
                     --delay-ms MS [--log FILE] [--ready-file FILE]

tools/sandbox --delay-ms starts it in front of the stand-in platform. For each connection it
appends one JSON line to --log once the TLS handshake's first two messages have passed:
  {"accepted": wall-clock s, "hello_at": when the ClientHello reached the server,
   "sni": server name, "psk_offered": the client offered a session to resume,
   "resumed": the server took it (pre_shared_key in its ServerHello), "upstream_port": the
   proxy's port towards the server (the "port" of the server's recorded requests)}
and one more when it has closed: {"upstream_port", "closed", "last_to_client": when the last
bytes towards the client left the proxy}.
Order and content are kept; only time is added. Ends on SIGTERM or SIGINT.
"""
import argparse
import asyncio
import collections
import json
import signal
import struct
import sys
import time

CHUNK = 65536


def tls_extensions(record, handshake_type):
    """The extension types of the first handshake message of a TLS record stream, when it is a
    ClientHello (1) or ServerHello (2) of handshake_type and wholly present; else None."""
    if len(record) < 9 or record[0] != 0x16 or record[5] != handshake_type:
        return None
    length = struct.unpack(">I", b"\0" + record[6:9])[0]
    body = record[9:9 + length]
    if len(body) < length:
        return None
    try:
        p = 2 + 32  # version, random
        p += 1 + body[p]  # session id
        if handshake_type == 1:
            p += 2 + struct.unpack(">H", body[p:p + 2])[0]  # cipher suites
            p += 1 + body[p]  # compression methods
        else:
            p += 2 + 1  # chosen cipher suite, compression method
        end = p + 2 + struct.unpack(">H", body[p:p + 2])[0]
        p += 2
        found = {}
        while p + 4 <= end:
            kind, size = struct.unpack(">HH", body[p:p + 4])
            found[kind] = body[p + 4:p + 4 + size]
            p += 4 + size
        return found
    except (IndexError, struct.error):
        return {}


def server_name(ext):
    data = ext.get(0)
    if not data or len(data) < 5:
        return None
    size = struct.unpack(">H", data[3:5])[0]
    return data[5:5 + size].decode("ascii", "replace")


class Link:
    """One proxied connection: two delayed one-way pipes and what the log line needs."""

    def __init__(self, proxy, reader, writer):
        self.proxy = proxy
        self.reader, self.writer = reader, writer
        self.accepted = time.time()
        self.server_spoke = False  # nothing has reached the client yet: it still sends its first bytes
        self.hello = bytearray()
        self.reply = bytearray()
        self.entry = {"accepted": self.accepted, "hello_at": None, "sni": None, "psk_offered": None,
                      "resumed": None, "upstream_port": None}
        self.logged = False
        self.last_to_client = None

    async def run(self):
        try:
            up_reader, up_writer = await asyncio.open_connection(*self.proxy.upstream)
        except OSError:
            self.writer.close()
            return
        self.entry["upstream_port"] = up_writer.get_extra_info("sockname")[1]
        await asyncio.gather(self.pipe(self.reader, up_writer, True),
                             self.pipe(up_reader, self.writer, False), return_exceptions=True)
        self.log()
        if self.proxy.log:
            self.proxy.log.write(json.dumps({"upstream_port": self.entry["upstream_port"], "closed": time.time(),
                                             "last_to_client": self.last_to_client}) + "\n")
            self.proxy.log.flush()

    async def pipe(self, reader, writer, to_server):
        queue = collections.deque()
        ready = asyncio.Event()

        async def send():
            while True:
                while not queue:
                    ready.clear()
                    await ready.wait()
                due, data = queue.popleft()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    try:
                        if writer.can_write_eof():
                            writer.write_eof()
                        else:
                            writer.close()
                    except OSError:
                        pass
                    return
                if to_server and self.entry["hello_at"] is None:
                    self.entry["hello_at"] = time.time()
                writer.write(data)
                if not to_server:
                    self.last_to_client = time.time()
                    self.server_spoke = True
                try:
                    await writer.drain()
                except OSError:
                    return

        sender = asyncio.ensure_future(send())
        try:
            while True:
                try:
                    data = await reader.read(CHUNK)
                except OSError:
                    data = b""
                due = time.monotonic() + self.proxy.delay
                if to_server:
                    if not self.server_spoke:
                        due += 2 * self.proxy.delay  # the TCP handshake the client's connect skipped
                    if queue:
                        due = max(due, queue[-1][0])  # bytes keep their order
                    self.note(self.hello, data, 1)
                else:
                    self.note(self.reply, data, 2)
                queue.append((due, data or None))
                ready.set()
                if not data:
                    break
            await sender
        finally:
            if not sender.done():
                sender.cancel()
            writer.close()

    def note(self, buf, data, kind):
        if self.logged or len(buf) > 32768:
            return
        buf.extend(data)
        ext = tls_extensions(bytes(buf), kind)
        if ext is None:
            return
        if kind == 1:
            self.entry["sni"] = server_name(ext)
            self.entry["psk_offered"] = 41 in ext
        else:
            self.entry["resumed"] = 41 in ext
            self.log()

    def log(self):
        if self.logged:
            return
        self.logged = True
        if self.proxy.log:
            self.proxy.log.write(json.dumps(self.entry) + "\n")
            self.proxy.log.flush()


class Proxy:
    def __init__(self, upstream, delay, log):
        self.upstream = upstream
        self.delay = delay
        self.log = log

    async def accept(self, reader, writer):
        await Link(self, reader, writer).run()


def address(text):
    host, _, port = text.rpartition(":")
    return host.strip("[]"), int(port)


async def main_async(args):
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    proxy = Proxy(address(args.upstream), args.delay_ms / 1000.0, log)
    servers = [await asyncio.start_server(proxy.accept, *address(a), reuse_address=True) for a in args.listen]
    if args.ready_file:
        with open(args.ready_file, "w") as f:
            f.write("ready\n")
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    for s in servers:
        s.close()


def main():
    parser = argparse.ArgumentParser(description="loopback TCP proxy with a fixed delay each way")
    parser.add_argument("--listen", action="append", required=True)
    parser.add_argument("--upstream", required=True)
    parser.add_argument("--delay-ms", type=float, required=True)
    parser.add_argument("--log")
    parser.add_argument("--ready-file")
    asyncio.run(main_async(parser.parse_args()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
