#!/usr/bin/env python3
"""Show that the wide kernel sets leave the upper vector state clear (vzeroupper) wherever they
hand over to code compiled without AVX: before every indirect call, every call or tail jump to a
function outside the set's own AVX functions, and every return of a function that the kernel
table holds. Otherwise each such call pays the processor's AVX-SSE transition penalty.

    tests/upper_state_check.py PROGRAM OBJECT...

PROGRAM is the linked program (its functions are disassembled there, calls resolved); each
OBJECT one wide set's object file, which says what functions the set defines. The state follows
the function's jumps: a ymm or zmm register used after the last vzeroupper on a path makes it dirty. A
function of the table starts clear (its callers are portable code); a helper of the set starts
dirty, as it takes vectors in ymm registers, and leaves its caller's state dirty.
"""
import re
import subprocess
import sys

# The functions the kernel table holds: their names end in the set's name, as
# expandLineFeedsAvx2<1ul> (mangled: expandLineFeedsAvx2ILm1EE).
ENTRY = re.compile(r"Avx(2|512)I")
# Calls that never return: the upper state is of no matter there.
NO_RETURN = {"__stack_chk_fail", "__stack_chk_fail@plt"}
WIDE = re.compile(r"%[yz]mm\d")
HEADER = re.compile(r"^[0-9a-f]+ <(.*)>:$")
TARGET = re.compile(r"<([^>+]*)(\+0x[0-9a-f]+)?>")


def defined_functions(obj):
    out = subprocess.run(["nm", "--defined-only", obj], check=True, capture_output=True, text=True).stdout
    return {line.split(" ", 2)[2] for line in out.splitlines() if line.split(" ")[1] in "tT"}


def functions_of(program):
    """The disassembly of program, by function name: (address, instruction) for each line."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", program], check=True, capture_output=True,
                         text=True).stdout
    functions, name = {}, None
    for line in out.splitlines():
        match = HEADER.match(line)
        if match:
            name = match.group(1)
            functions[name] = []
        elif name is not None and "\t" in line and line.split("\t", 1)[0].strip():
            # An instruction; objdump marks a run of zero bytes with a line of "..." alone.
            address, insn = line.split("\t", 1)
            functions[name].append((int(address.strip().rstrip(":"), 16), insn.strip()))
    return functions


def findings(name, lines, own):
    """Every way out of the function taken with the upper state dirty on some path to it. The state
    flows along the function's own jumps: dirty at an instruction when it is dirty at the end of
    any instruction that leads there."""
    index = {address: i for i, (address, _) in enumerate(lines)}
    entry = ENTRY.search(name) is not None

    def step(i, dirty):
        """The state after instruction i, its successors, and whether it leaves with dirty state."""
        insn = lines[i][1]
        mnemonic = insn.split()[0] if insn else ""
        if mnemonic == "vzeroupper":
            return False, [i + 1], False
        if WIDE.search(insn):
            dirty = True
        target = TARGET.search(insn)
        callee = target.group(1) if target else None
        if mnemonic.startswith("ret"):
            return dirty, [], entry and dirty
        if mnemonic.startswith("call"):
            if "*" not in insn and (callee in own or callee in NO_RETURN):
                return True, [i + 1], False  # a helper of the set hands the state back in use
            return False, [i + 1], dirty
        if mnemonic.startswith("j"):
            if "*" in insn or callee != name:  # a tail call
                return dirty, [], dirty and callee not in own
            there = index.get(int(insn.split()[1], 16))
            following = [there] if mnemonic == "jmp" else [there, i + 1]
            return dirty, [j for j in following if j is not None], False
        return dirty, [i + 1], False

    state = [None] * len(lines)  # None: not reached yet; else dirty on some path
    work = [(0, not entry)]
    bad = set()
    while work:
        i, dirty = work.pop()
        if i >= len(lines) or state[i] is True or state[i] == dirty:
            continue
        state[i] = dirty or bool(state[i])
        after, following, leaves = step(i, state[i])
        if leaves:
            bad.add(i)
        work.extend((j, after) for j in following)
    for i in sorted(bad):
        yield f"{name}: '{lines[i][1]}' with the upper state in use"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, objects = sys.argv[1], sys.argv[2:]
    functions = functions_of(program)
    problems, looked = [], 0
    for obj in objects:
        own = {f for f in defined_functions(obj) if f in functions}
        wide = {f for f in own if any(WIDE.search(insn) for _, insn in functions[f])}
        for name in sorted(wide):
            looked += 1
            problems.extend(findings(name, functions[name], wide))
    if looked == 0:
        sys.exit("upper_state_check: no function of the wide sets found in " + program)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"upper state clear on every way out of {looked} wide functions")


if __name__ == "__main__":
    main()
