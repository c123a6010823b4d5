#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the public quote sources on a loopback port, for the Windows end-to-end test:
the primary source's v8 chart answer, its v7 quote answer for many symbols and its cookie and
crumb addresses, in the shapes the real ones have (those of tests/support/FakeLiveSource.h).
Symbols served: AAPL (USD 231.40) and VOD.L (GBp 72.46); every other symbol is not found (left
out of a quote answer). Prints its port on the first line of
standard output and ends when standard input closes.
    fake_sources.py LOG [PRICES]
Appends one line per request to LOG. PRICES, when given, is a file read at every request:
lines "SYMBOL PRICE" give a symbol another price from then on."""
import json
import math
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

COOKIE = "A3=d=fakecookie"
CRUMB = "Fk/crumb.1"
LAST_DAY = 20802  # 2026-12-15, in days since 1970-01-01
DAYS = 250
SHARES = {"AAPL": ("USD", 231.40, -18000), "VOD.L": ("GBp", 72.46, 0)}


def price_of(symbol, price):
    if len(sys.argv) > 2:
        try:
            with open(sys.argv[2]) as prices:
                for line in prices:
                    words = line.split()
                    if len(words) == 2 and words[0] == symbol:
                        price = float(words[1])
        except OSError:
            pass
    return price


def series(price, gmt_offset):
    """The times and closes of a year's wander that ends at the price."""
    first = LAST_DAY - DAYS + 1
    times, closes = [], []
    for i in range(DAYS):
        times.append((first + i) * 86400 + 9 * 3600 + 1800 - gmt_offset)
        back = DAYS - 1 - i
        closes.append(round(price * (1 - 0.0006 * back + 0.03 * math.sin(back / 13.0)
                                     + 0.012 * math.sin(back / 3.1)), 2))
    return times, closes


def quote_json(symbols):
    """The quote answer for the symbols, from the same figures as their chart answers."""
    items = []
    for symbol in symbols:
        if symbol not in SHARES:
            continue
        currency, price, offset = SHARES[symbol]
        price = price_of(symbol, price)
        times, closes = series(price, offset)
        items.append({"quoteType": "EQUITY", "currency": currency, "symbol": symbol,
                      "gmtOffSetMilliseconds": offset * 1000, "regularMarketPrice": price,
                      "priceHint": 2, "regularMarketTime": times[-1] + 6 * 3600,
                      "regularMarketPreviousClose": closes[-2]})
    return json.dumps({"quoteResponse": {"result": items, "error": None}})


def chart_json(symbol, currency, price, gmt_offset):
    times, closes = series(price, gmt_offset)
    meta = {"currency": currency, "symbol": symbol, "exchangeName": "X",
            "instrumentType": "EQUITY", "regularMarketTime": times[-1] + 6 * 3600,
            "gmtoffset": gmt_offset, "regularMarketPrice": price, "priceHint": 2,
            "dataGranularity": "1d", "range": "1y"}
    return json.dumps({"chart": {"result": [{
        "meta": meta, "timestamp": times,
        "indicators": {"quote": [{"close": closes, "open": [], "volume": []}],
                       "adjclose": [{"adjclose": closes}]}}], "error": None}})


NOT_FOUND = json.dumps({"chart": {"result": None, "error": {
    "code": "Not Found", "description": "No data found, symbol may be delisted"}}})


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, body, kind, headers=()):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urlparse(self.path)
        with open(sys.argv[1], "a") as log:
            log.write(url.path + "\n")
        if url.path == "/fc":
            self.answer(404, "<html>not here</html>", "text/html",
                        [("Set-Cookie", COOKIE + "; Path=/")])
        elif url.path == "/v1/test/getcrumb":
            if COOKIE in self.headers.get("Cookie", ""):
                self.answer(200, CRUMB, "text/plain")
            else:
                self.answer(403, "", "text/plain")
        elif url.path.startswith("/v8/finance/chart/"):
            symbol = url.path[len("/v8/finance/chart/"):]
            if symbol in SHARES:
                currency, price, offset = SHARES[symbol]
                price = price_of(symbol, price)
                self.answer(200, chart_json(symbol, currency, price, offset), "application/json")
            else:
                self.answer(404, NOT_FOUND, "application/json")
        elif url.path == "/v7/finance/quote":
            symbols = parse_qs(url.query).get("symbols", [""])[0].split(",")
            self.answer(200, quote_json(symbols), "application/json")
        elif url.path == "/v1/finance/search":
            self.answer(200, json.dumps({"count": 0, "quotes": [], "news": []}),
                        "application/json")
        else:
            self.answer(404, "not here", "text/plain")

    def log_message(self, *args):
        pass


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
