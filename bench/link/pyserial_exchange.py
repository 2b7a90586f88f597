#!/usr/bin/env python3
"""The binary "read block 1" exchange of bench_link done with pyserial, for a side-by-side figure.

Run against quillon-sim (gimlet2, binary, 460800 baud) on com1 of $COMPORT_DIR:
    quillon-sim --family gimlet2 --protocol binary --baud 460800 --port-dir DIR &
    COMPORT_DIR=DIR python3 bench/link/pyserial_exchange.py [EXCHANGES]
Prints wall and CPU time per exchange. Count its system calls with strace -c -f.
"""
import os
import sys
import time

import serial

FRAME = bytes([0x02, 0x01, 0x03, ord("r"), ord("b"), 0x01, 0x13, 0x03])  # read block 1, station 01h


def exchange(port):
    port.write(FRAME)
    head = port.read(3)  # STX, 00h, length
    if len(head) < 3:
        return b""
    return head + port.read(head[2] + 2)  # data, check, ETX


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    device = os.path.join(os.environ.get("COMPORT_DIR", os.path.expanduser("~/.config/comports")), "com1")
    port = serial.Serial(device, 460800, timeout=0.3)
    port.reset_input_buffer()
    # The simulator's reader answers read block only once a card is selected.
    port.write(bytes([0x02, 0x01, 0x01, ord("s"), 0x01 ^ 0x01 ^ ord("s"), 0x03]))
    time.sleep(0.1)
    port.reset_input_buffer()
    wall0, cpu0 = time.perf_counter(), time.process_time()
    for _ in range(count):
        answer = exchange(port)
        if len(answer) != 21:
            sys.exit("no block: %r" % answer)
    wall, cpu = time.perf_counter() - wall0, time.process_time() - cpu0
    print("pyserial: %d exchanges, %.1f us wall and %.1f us CPU per exchange"
          % (count, wall / count * 1e6, cpu / count * 1e6))


if __name__ == "__main__":
    main()
