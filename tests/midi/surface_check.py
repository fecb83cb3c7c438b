#!/usr/bin/python3
# The Mackie Control surface as a user's script sees it, with Debian's
# python3-rtmidi on JACK: a coralsim CB8, a `jackd -d dummy` and
# `mixquill --headless --midi mackie --midi-api jack --osc PORT` of its own,
# each in a temporary folder or under a name no other run uses. Checks that
#   - pitch bend on channel 1 moves input 1's gain on the interface;
#   - note 16 mutes it;
#   - a change sent over OSC comes back as pitch bend;
#   - the scribble strips' exclusive carries the channel names.
#
#   tests/midi/surface_check.py BIN_DIR
# Exit 0 when all hold, 1 when one does not, 77 when jackd or python3-rtmidi
# is missing.
import os, shutil, socket, struct, subprocess, sys, tempfile, time

try:
    import rtmidi
except ImportError:
    print("python3-rtmidi is not installed: skipped")
    sys.exit(77)
if not shutil.which("jackd"):
    print("jackd is not installed: skipped")
    sys.exit(77)

bin_dir = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="coralbeam-midi-check-")
env = dict(os.environ,
           CORALBEAM_DEVICE_DIR=os.path.join(work, "dev"),
           XDG_CONFIG_HOME=os.path.join(work, "config"),
           JACK_DEFAULT_SERVER="coralbeam-check-%d" % os.getpid(),
           JACK_NO_START_SERVER="1")
os.environ.update(JACK_DEFAULT_SERVER=env["JACK_DEFAULT_SERVER"], JACK_NO_START_SERVER="1")
failures = []
procs = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def coralctl(*args):
    return subprocess.run([os.path.join(bin_dir, "coralctl"), *args], env=env, capture_output=True,
                          text=True).stdout.strip()


def wait(pred, seconds=5.0):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if pred():
            return True
        time.sleep(0.02)
    return False


def osc(path, types="", *args):
    def pad(b):
        return b + b"\0" * (4 - len(b) % 4)
    data = pad(path.encode()) + pad(("," + types).encode())
    for t, a in zip(types, args):
        data += struct.pack(">f", a) if t == "f" else struct.pack(">i", a)
    return data


try:
    subprocess.run([os.path.join(bin_dir, "coralsim"), "--dir", env["CORALBEAM_DEVICE_DIR"], "--state",
                    os.path.join(work, "state"), "--model", "cb8"], env=env, check=True, capture_output=True)
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy",
                              "-r", "48000", "-p", "256"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    procs.append(jackd)
    time.sleep(0.5)

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 0))
    udp.settimeout(2)
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    osc_port = probe.getsockname()[1]
    probe.close()
    log = open(os.path.join(work, "mixquill.log"), "w+")
    mixquill = subprocess.Popen([os.path.join(bin_dir, "mixquill"), "--headless", "--midi", "mackie",
                                 "--midi-api", "jack", "--osc", "127.0.0.1:%d" % osc_port],
                                env=env, stderr=log, stdout=log)
    procs.append(mixquill)

    def logged(text):
        log.seek(0)
        return text in log.read()
    check(wait(lambda: logged("MIDI Mackie Control surface"), 10), "mixquill --headless opened its MIDI ports")

    out = rtmidi.MidiOut(rtapi=rtmidi.API_UNIX_JACK, name="check")
    inp = rtmidi.MidiIn(rtapi=rtmidi.API_UNIX_JACK, name="check")
    inp.ignore_types(sysex=False)
    outs = [i for i, n in enumerate(out.get_ports()) if "Mixquill Surface" in n]
    ins = [i for i, n in enumerate(inp.get_ports()) if "Mixquill Surface" in n]
    check(bool(outs) and bool(ins), "the Mixquill Surface ports are there: %s / %s" % (out.get_ports(), inp.get_ports()))
    out.open_port(outs[0])
    inp.open_port(ins[0])
    received = []
    inp.set_callback(lambda event, data=None: received.append(event[0]))
    time.sleep(0.2)

    before = coralctl("get", "monitor-gain", "0", "0")
    out.send_message([0xE0, 0x00, 0x20])  # fader 1 at 4096 of 16383
    check(wait(lambda: coralctl("get", "monitor-gain", "0", "0") != before),
          "pitch bend on channel 1 moves input 1's gain: %s -> %s" % (before, coralctl("get", "monitor-gain", "0", "0")))
    out.send_message([0x90, 16, 0x7F])
    out.send_message([0x90, 16, 0x00])
    check(wait(lambda: coralctl("get", "monitor-mute", "0", "0") == "on"), "note 16 mutes it")

    received.clear()
    udp.sendto(osc("/input/1/bus/1/gain", "f", -12.0), ("127.0.0.1", osc_port))
    # The fader's value for -12 dB: 1000 x 2^(dB/20) on the 100..1000 scale.
    want = round((1000 * 2 ** (-12 / 20) - 100) / 900 * 16383)
    bends = lambda: [m for m in list(received) if len(m) == 3 and m[0] == 0xE0]
    check(wait(lambda: any(abs((m[1] | m[2] << 7) - want) <= 2 for m in bends())),
          "a change over OSC comes back as pitch bend near %d: %s" % (want, [(m[1] | m[2] << 7) for m in bends()]))

    udp.sendto(osc("/input/1/name"), ("127.0.0.1", osc_port))
    answer = udp.recv(1024)
    name = answer[answer.index(b",s\0\0") + 4:].split(b"\0")[0].decode()
    received.clear()
    out.send_message([0xF0, 0, 0, 0x66, 0x14, 0x01, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 0xF7])
    lcd = lambda: [bytes(m[7:-1]).decode("ascii") for m in list(received) if len(m) > 8 and m[:6] == [0xF0, 0, 0, 0x66, 0x14, 0x12]]
    check(wait(lambda: any(name in text for text in lcd())),
          "the LCD exclusive carries the channel names (%r): %r" % (name, lcd()[:1]))
    # The ports close before the server they are on ends.
    inp.close_port()
    out.close_port()
    del inp, out
finally:
    for p in reversed(procs):
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
    subprocess.run([os.path.join(bin_dir, "coralsim"), "--dir", env["CORALBEAM_DEVICE_DIR"], "ctl", "stop"],
                   env=env, capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("all hold" if not failures else "%d failed" % len(failures))
sys.exit(1 if failures else 0)
