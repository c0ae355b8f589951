#!/usr/bin/python3
"""The window program under a low limit of open files (ulimit -n), each run a
child process with its own RLIMIT_NOFILE. Below what the program needs it
ends at once with one line on standard error and exit status 1; with the
least it needs and one more, it reads a wide tree (1 500 folders of three
each) on a real X server, shows the read in its caption and still answers:
Ctrl+Q closes it. Every wait is bounded, so a hang fails the test."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM = os.path.join(os.environ.get("ROOTLINE_BINARY_DIR", ""), "rootline")
LEAST = 24


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def limited(limit):
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))


def start(limit, arguments, env):
    return subprocess.Popen([PROGRAM, *arguments], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            preexec_fn=limited(limit))


def refuses(limit, env):
    process = start(limit, [], env)
    try:
        _, errors = process.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        fail(f"with ulimit -n {limit} the program did not end within 10 s")
    lines = errors.splitlines()
    if process.returncode != 1 or len(lines) != 1 or "ulimit -n" not in lines[0]:
        fail(f"with ulimit -n {limit}: exit status {process.returncode}, "
             f"standard error {errors!r}")


def window(pattern, env):
    found = subprocess.run(["xdotool", "search", "--name", pattern], env=env,
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def reads(limit, tree, env):
    process = start(limit, [tree], env)
    try:
        deadline = time.time() + 60
        shown = None
        while shown is None and time.time() < deadline and process.poll() is None:
            time.sleep(0.3)
            shown = window("^Rootline - .*wide$", env)
        if shown is None:
            fail(f"with ulimit -n {limit} the read of {tree} never showed "
                 f"(exit status {process.poll()})")
        subprocess.run(["xdotool", "windowfocus", "--sync", shown], env=env, capture_output=True)
        subprocess.run(["xdotool", "key", "--window", shown, "ctrl+q"], env=env,
                       capture_output=True)
        try:
            _, errors = process.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            fail(f"with ulimit -n {limit} the window no longer answers after the read")
        if process.returncode != 0:
            fail(f"with ulimit -n {limit}: exit status {process.returncode}, "
                 f"standard error {errors!r}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    for tool, package in [("Xvfb", "xvfb"), ("xdotool", "xdotool")]:
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is missing (Debian package {package})")
            sys.exit(77)
    work = tempfile.mkdtemp(prefix="rootline-limit-")
    server = None
    try:
        tree = os.path.join(work, "wide")
        for i in range(1500):
            for j in range(3):
                os.makedirs(os.path.join(tree, f"d{i}", f"s{j}"))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                   "1024x768x24", "-nolisten", "tcp"],
                                  pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = ":" + pipe.readline().strip()
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=work,
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        for variable in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY"):
            env.pop(variable, None)
        for limit in (16, LEAST - 1):
            refuses(limit, env)
        for limit in (LEAST, LEAST + 1):
            reads(limit, tree, env)
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("descriptor limits: all checks passed")


if __name__ == "__main__":
    main()
