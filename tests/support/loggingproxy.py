#!/usr/bin/python3
"""A small HTTP proxy on loopback that writes down every request it passes on.

    loggingproxy.py --log FILE [--map NAME=ADDRESS]... [--port N]

It listens on 127.0.0.1 (port N, or a free one) and prints "port N" on stdout once it
does. It takes what a browser or libcurl sends to a proxy:
- absolute-URI requests for http:// addresses (any method, bodies by Content-Length or
  chunked, one or many requests on a connection), passed on to the server over a
  connection of their own and the reply streamed back as it comes;
- CONNECT HOST:PORT tunnels (what https:// addresses go through), bytes passed both ways
  until either side closes.

Each request is one JSON line in FILE, written before it is passed on:
{"method": "GET", "target": "http://stub.test:8080/m/gjc3/list.txt"} (for CONNECT the
target is "HOST:PORT"), followed by "status": the status the proxy answered itself (502
when the server cannot be reached, 400 for what it cannot read), or none.

--map NAME=ADDRESS makes the proxy connect to ADDRESS for the host NAME (compared without
regard to case). Tests give the service a name that does not resolve anywhere else, so
that a request that did not come through the proxy cannot reach it at all. Other names
are resolved as usual.
"""

import argparse
import asyncio
import json
import signal
import sys
import urllib.parse

MAX_HEAD = 64 * 1024
# Hop-by-hop headers: they concern one connection and are not passed on.
HOP_HEADERS = {b"connection", b"proxy-connection", b"keep-alive", b"proxy-authorization",
               b"te", b"trailer", b"upgrade"}


class BadRequest(Exception):
    pass


class Proxy:
    def __init__(self, log_path, mapping):
        self.log = open(log_path, "a", encoding="utf-8")
        self.mapping = mapping

    def record(self, method, target, status=None):
        entry = {"method": method, "target": target}
        if status is not None:
            entry["status"] = status
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def address(self, host):
        return self.mapping.get(host.lower(), host)

    async def serve(self, reader, writer):
        try:
            while True:
                head = await read_head(reader)
                if head is None:
                    return
                try:
                    method, target, version, headers = parse_request_head(head)
                except BadRequest:
                    self.record("?", head.split(b"\r\n", 1)[0].decode("latin-1"), 400)
                    await answer(writer, 400, "Bad Request")
                    return
                if method == "CONNECT":
                    await self.tunnel(reader, writer, target)
                    return
                if not await self.forward(reader, writer, method, target, version, headers):
                    return
        except (BadRequest, ValueError, IndexError):
            # Framing it cannot read: the connection cannot carry anything more.
            try:
                await answer(writer, 400, "Bad Request")
            except ConnectionError:
                pass
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    async def tunnel(self, reader, writer, target):
        host, _, port = target.rpartition(":")
        host = host.strip("[]")
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection(
                self.address(host), int(port))
        except (OSError, ValueError):
            self.record("CONNECT", target, 502)
            await answer(writer, 502, "Bad Gateway")
            return
        self.record("CONNECT", target)
        writer.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        await writer.drain()
        await asyncio.gather(pipe(reader, upstream_writer), pipe(upstream_reader, writer))

    async def forward(self, reader, writer, method, target, version, headers):
        """Passes one request on; True when the client's connection may carry another."""
        address = urllib.parse.urlsplit(target)
        if address.scheme != "http" or not address.hostname:
            self.record(method, target, 400)
            await answer(writer, 400, "Bad Request")
            return False
        client_closes = wants_close(version, headers)
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection(
                self.address(address.hostname), address.port or 80)
        except OSError:
            self.record(method, target, 502)
            await skip_body(reader, headers)
            await answer(writer, 502, "Bad Gateway", client_closes)
            return not client_closes
        self.record(method, target)
        try:
            path = address.path or "/"
            if address.query:
                path += "?" + address.query
            lines = [f"{method} {path} HTTP/1.1".encode("latin-1")]
            lines += [name + b": " + value for name, value in headers
                      if name.lower() not in HOP_HEADERS]
            lines.append(b"Connection: close")
            upstream_writer.write(b"\r\n".join(lines) + b"\r\n\r\n")
            await copy_body(reader, upstream_writer, headers)
            await upstream_writer.drain()

            reply = await read_head(upstream_reader)
            if reply is None:
                await answer(writer, 502, "Bad Gateway", True)
                return False
            status_line, reply_headers = parse_reply_head(reply)
            status = int(status_line.split()[1])
            no_body = method == "HEAD" or status in (204, 304) or 100 <= status < 200
            framed = no_body or has_length(reply_headers)
            keep = framed and not client_closes
            lines = [status_line]
            lines += [name + b": " + value for name, value in reply_headers
                      if name.lower() not in HOP_HEADERS]
            lines.append(b"Connection: keep-alive" if keep else b"Connection: close")
            writer.write(b"\r\n".join(lines) + b"\r\n\r\n")
            if not no_body:
                if framed:
                    await copy_body(upstream_reader, writer, reply_headers)
                else:
                    await pipe(upstream_reader, writer, close=False)
            await writer.drain()
            return keep
        finally:
            upstream_writer.close()


async def read_head(reader):
    """The bytes up to the blank line that ends a head; None at a clean end of stream."""
    try:
        head = await reader.readuntil(b"\r\n\r\n")
    except asyncio.IncompleteReadError as error:
        if not error.partial:
            return None
        raise
    except asyncio.LimitOverrunError:
        raise BadRequest()
    return head[:-4]


def parse_request_head(head):
    lines = head.split(b"\r\n")
    parts = lines[0].decode("latin-1").split(" ")
    if len(parts) != 3 or not parts[2].startswith("HTTP/"):
        raise BadRequest()
    return parts[0], parts[1], parts[2], parse_headers(lines[1:])


def parse_reply_head(head):
    lines = head.split(b"\r\n")
    return lines[0], parse_headers(lines[1:])


def parse_headers(lines):
    headers = []
    for line in lines:
        name, colon, value = line.partition(b":")
        if not colon:
            raise BadRequest()
        headers.append((name.strip(), value.strip()))
    return headers


def header(headers, name):
    for key, value in headers:
        if key.lower() == name:
            return value
    return None


def wants_close(version, headers):
    connection = (header(headers, b"connection") or header(headers, b"proxy-connection")
                  or b"").lower()
    if version == "HTTP/1.0":
        return b"keep-alive" not in connection
    return b"close" in connection


def has_length(headers):
    return (header(headers, b"content-length") is not None
            or b"chunked" in (header(headers, b"transfer-encoding") or b"").lower())


async def copy_body(reader, writer, headers):
    """Copies a body framed by its headers (Content-Length or chunked), framing kept."""
    if b"chunked" in (header(headers, b"transfer-encoding") or b"").lower():
        while True:
            size_line = await reader.readuntil(b"\r\n")
            writer.write(size_line)
            size = int(size_line.split(b";")[0].strip(), 16)
            if size == 0:
                while True:  # trailers, up to the blank line
                    line = await reader.readuntil(b"\r\n")
                    writer.write(line)
                    if line == b"\r\n":
                        return
            writer.write(await reader.readexactly(size + 2))
            await writer.drain()
    length = int(header(headers, b"content-length") or b"0")
    while length > 0:
        chunk = await reader.read(min(length, 65536))
        if not chunk:
            raise asyncio.IncompleteReadError(b"", length)
        writer.write(chunk)
        await writer.drain()
        length -= len(chunk)


async def skip_body(reader, headers):
    class Sink:
        def write(self, data):
            pass

        async def drain(self):
            pass

    await copy_body(reader, Sink(), headers)


async def pipe(reader, writer, close=True):
    try:
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                break
            writer.write(chunk)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        if close:
            try:
                writer.write_eof()
            except (OSError, RuntimeError):
                pass


async def answer(writer, status, reason, close=True):
    writer.write(f"HTTP/1.1 {status} {reason}\r\nContent-Length: 0\r\n"
                 f"Connection: {'close' if close else 'keep-alive'}\r\n\r\n".encode("latin-1"))
    await writer.drain()


async def main():
    parser = argparse.ArgumentParser(description="A logging HTTP proxy for tests.")
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--map", action="append", default=[], metavar="NAME=ADDRESS")
    options = parser.parse_args()
    mapping = {}
    for item in options.map:
        name, equals, address = item.partition("=")
        if not equals or not name or not address:
            parser.error(f"--map wants NAME=ADDRESS, not {item!r}")
        mapping[name.lower()] = address
    proxy = Proxy(options.log, mapping)
    server = await asyncio.start_server(proxy.serve, "127.0.0.1", options.port,
                                        limit=MAX_HEAD)
    print(f"port {server.sockets[0].getsockname()[1]}", flush=True)
    stop = asyncio.get_running_loop().create_future()
    for signum in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(signum, stop.set_result, None)
    async with server:
        await stop


if __name__ == "__main__":
    asyncio.run(main())
    sys.exit(0)
