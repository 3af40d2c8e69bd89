#!/usr/bin/env python3
# Times commands in rounds: each command once a round, in turn, the order rotated from round to
# round, after one round that is not timed; so that a slow spell of the machine falls on every
# command alike, and the per-round ratios stay fair where the times themselves wander.
#
#   bench/rounds.py ROUNDS RESULT.json [--prepare COMMAND] NAME COMMAND [NAME COMMAND ...]
#
# A COMMAND is split into words as a shell would (no shell runs it, so nothing but the program is
# timed); a last "> FILE" sends its standard output to FILE, emptied first, and otherwise standard
# output goes to /dev/null. --prepare runs COMMAND through sh before each timed command, untimed.
# Standard input and error are /dev/null. RESULT.json gets {"rounds": ROUNDS, "times": {NAME:
# [seconds of each round, in round order]}, "user": {...}, "system": {...}}, the last two the
# processor seconds of each run in user space and in the kernel.
import json
import os
import shlex
import shutil
import subprocess
import sys
import time


def parse(words):
    rounds, result = int(words[0]), words[1]
    rest = words[2:]
    prepare = None
    if rest[:1] == ["--prepare"]:
        prepare, rest = rest[1], rest[2:]
    if not rest or len(rest) % 2:
        sys.exit("usage: bench/rounds.py ROUNDS RESULT.json [--prepare COMMAND] NAME COMMAND [NAME COMMAND ...]")
    commands = []
    for name, line in zip(rest[::2], rest[1::2]):
        argv, stdout = shlex.split(line), os.devnull
        if len(argv) >= 2 and argv[-2] == ">":
            argv, stdout = argv[:-2], argv[-1]
        program = shutil.which(argv[0])
        if program is None:
            sys.exit(f"bench/rounds.py: no program {argv[0]}")
        commands.append((name, program, argv, stdout))
    return rounds, result, prepare, commands


def run_once(program, argv, stdout):
    """Seconds from the start of the program to its end, and its user and system seconds; its
    status must be 0."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(program, argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench/rounds.py: {' '.join(argv)} ended with {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_utime, usage.ru_stime


def main():
    rounds, result, prepare, commands = parse(sys.argv[1:])
    times, user, system = ({name: [] for name, *_ in commands} for _ in range(3))
    for r in range(rounds + 1):  # round 0 warms up and is not kept
        shift = r % len(commands)
        for name, program, argv, stdout in commands[shift:] + commands[:shift]:
            if prepare:
                subprocess.run(["sh", "-c", prepare], check=True)
            t, u, s = run_once(program, argv, stdout)
            if r > 0:
                times[name].append(t)
                user[name].append(u)
                system[name].append(s)
    with open(result, "w") as out:
        json.dump({"rounds": rounds, "times": times, "user": user, "system": system}, out)


main()
