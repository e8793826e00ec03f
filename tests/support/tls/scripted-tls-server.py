#!/usr/bin/env python3
"""A TLS address service that misbehaves on purpose, for the tests of both TLS
engines: it serves localhost.pem from the certificates' folder on a free port
of 127.0.0.1, prints its port and its process id on a line, and answers each request
by its path:
  /cut         a head with Content-Length: 14, then a TCP close without the TLS close
  /cut-middle  the same head and 5 bytes of the body, then the same close
  /silent      nothing; the connection stays open until the client closes it
  /drip        a head with Content-Length: 14, then a byte of the body every 50 ms
It runs until it is stopped or the process that started it ends.

    scripted-tls-server.py CERTS_FOLDER
"""
import os
import socket
import ssl
import sys
import threading
import time

HEAD = b"HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n"


def cut(conn):
    # Closing the descriptor beneath the TLS layer sends no close_notify.
    os.close(conn.detach())


def answer(raw, context):
    try:
        conn = context.wrap_socket(raw, server_side=True)
    except (OSError, ssl.SSLError):
        raw.close()
        return
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            data = conn.recv(4096)
            if not data:
                conn.close()
                return
            request += data
        path = request.split(b" ", 2)[1]
        if path == b"/cut":
            conn.sendall(HEAD)
            cut(conn)
        elif path == b"/cut-middle":
            conn.sendall(HEAD + b"1.2.3")
            cut(conn)
        elif path == b"/drip":
            conn.sendall(HEAD)
            for byte in b"1.2.3.4.5.6.7.":
                time.sleep(0.05)
                conn.sendall(bytes([byte]))
            conn.close()
        else:
            while conn.recv(4096):
                pass
            conn.close()
    except (OSError, ssl.SSLError):
        try:
            conn.close()
        except OSError:
            pass


def main():
    certs = sys.argv[1]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(certs, "localhost.pem"), os.path.join(certs, "localhost.key"))
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    parent = os.getppid()
    print(listener.getsockname()[1], os.getpid(), flush=True)

    def serve():
        while True:
            raw, _ = listener.accept()
            threading.Thread(target=answer, args=(raw, context), daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    while os.getppid() == parent:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
