#!/usr/bin/python3
"""The browser remote in a real browser: Debian's chromium, driven through
chromium-driver and python3-selenium, against `mixquill --headless --web`
on a coralsim CB12 of its own in a temporary folder.

    browser_test.py BIN_DIR SHOT_DIR

Loads the page with the control link, drags a fader and taps a mute and
reads the interface's state; sends a gain over OSC and reads the page;
opens the mix link of Analog Out 3-4 and checks it shows and moves that
pair only; unplugs the interface and watches the page go offline and come
back; saves screenshots at phone size (390 x 844) and at desktop size.
Exits 77 (skipped) when chromium, its driver or selenium is missing.
"""
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    print("SKIP: chromium or chromium-driver is not installed")
    sys.exit(77)

BIN, SHOTS = sys.argv[1], sys.argv[2]
INTERFACE = "01-cb12"
UNITY = 16777216
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def wait_for(probe, seconds=10.0, step=0.05):
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def osc_message(address, value):
    def pad(b):
        return b + b"\0" * (4 - len(b) % 4)
    return pad(address.encode()) + pad(b",f") + struct.pack(">f", value)


class Rig:
    def __init__(self, scratch):
        self.scratch = scratch
        home = os.path.join(scratch, "home")
        os.makedirs(os.path.join(home, "run"), mode=0o700)
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(key, None)
        self.env.update({
            "CORALBEAM_DEVICE_DIR": os.path.join(scratch, "dev"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": os.path.join(home, "run"),
        })
        self.sim = subprocess.Popen(
            [os.path.join(BIN, "coralsim"), "--dir", self.env["CORALBEAM_DEVICE_DIR"], "--state",
             os.path.join(scratch, "state"), "--model", "cb12", "--foreground"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: self.ctl("list").returncode == 0):
            raise RuntimeError("coralsim did not start")
        self.web_port = free_port(socket.SOCK_STREAM)
        self.osc_port = free_port(socket.SOCK_DGRAM)
        self.log_path = os.path.join(scratch, "mixquill.log")
        self.log = open(self.log_path, "w")
        self.engine = subprocess.Popen(
            [os.path.join(BIN, "mixquill"), "--headless", "--web", str(self.web_port), "--osc", str(self.osc_port)],
            env=self.env, stdout=self.log, stderr=self.log)
        self.links = wait_for(self.read_links, 20)
        if not self.links:
            raise RuntimeError("mixquill printed no links:\n" + open(self.log_path).read())

    def ctl(self, *args):
        return subprocess.run([os.path.join(BIN, "coralsim"), "ctl", *args], env=self.env,
                              capture_output=True, text=True)

    def state(self):
        return json.loads(self.ctl("state", INTERFACE).stdout)

    def read_links(self):
        text = open(self.log_path).read()
        links = dict(re.findall(r"link ((?:control|view|mix [^h]+?)) (http://\S+)", text))
        return links if "control" in links and len(links) >= 8 else None

    def osc(self, address, value):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(osc_message(address, value), ("127.0.0.1", self.osc_port))

    def close(self):
        self.engine.send_signal(signal.SIGTERM)
        try:
            self.engine.wait(20)
        except subprocess.TimeoutExpired:
            self.engine.kill()
        self.ctl("stop")
        try:
            self.sim.wait(10)
        except subprocess.TimeoutExpired:
            self.sim.kill()
        self.log.close()


def browser():
    options = Options()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--hide-scrollbars", "--window-size=1440,900"):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def phone(driver):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def desktop(driver):
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    driver.set_window_size(1440, 900)


def status(driver):
    return driver.find_element(By.CSS_SELECTOR, "#status .text").get_attribute("textContent")


def load(driver, url):
    driver.get(url)
    return wait_for(lambda: status(driver) == "Live", 10)


def fader(driver, address):
    return driver.find_element(By.CSS_SELECTOR, f'.fader[data-address="{address}"]')


def drag(driver, element, dy):
    cap = element.find_element(By.CSS_SELECTOR, ".cap")
    ActionChains(driver).move_to_element(cap).click_and_hold().move_by_offset(0, dy // 2) \
        .move_by_offset(0, dy - dy // 2).release().perform()


def main():
    os.makedirs(SHOTS, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="coralbeam-browser-")
    rig = Rig(scratch)
    driver = browser()
    try:
        roles = sorted(rig.links)
        check(set(roles) >= {"control", "view", "mix Analog Out 3-4"}, f"headless printed its links: {roles}")

        # ---- the control link at phone size
        phone(driver)
        check(load(driver, rig.links["control"]), "the control link's page goes live")
        check(len(driver.find_elements(By.CSS_SELECTOR, ".tab")) == 6, "six pair tabs on a CB12")
        check(len(driver.find_elements(By.CSS_SELECTOR, ".strip.input")) == 12, "twelve input strips")

        gain = fader(driver, "/input/1/bus/1/gain")
        before = rig.state()["inputs"][0]["monitor"][0]["gain"]
        drag(driver, gain, 120)
        moved = wait_for(lambda: rig.state()["inputs"][0]["monitor"][0]["gain"] != before, 5)
        after = rig.state()["inputs"][0]["monitor"][0]["gain"]
        check(moved and 0 < after < before, f"a fader dragged down lowers the interface's gain ({before} -> {after})")
        shown = gain.get_attribute("aria-valuenow")
        import math
        check(shown is not None and abs(int(shown) - round(20 * math.log10(after / UNITY))) <= 1,
              f"the page shows what the interface holds ({shown} dB)")

        mute = driver.find_element(By.CSS_SELECTOR, '.toggle[data-address="/input/2/bus/1/mute"]')
        mute.click()
        check(wait_for(lambda: rig.state()["inputs"][1]["monitor"][0]["mute"] == 1, 5), "a tapped mute mutes the interface")
        check(mute.get_attribute("aria-pressed") == "true", "and the button says it is on")

        # ---- a change over OSC reaches the page
        driver.execute_script("""
            const f = document.querySelector('.fader[data-address="/input/3/bus/1/gain"]');
            window.seenAt = 0;
            new MutationObserver(() => { if (f.getAttribute('aria-valuenow') === '-20') window.seenAt = Date.now(); })
                .observe(f, {attributes: true});""")
        sent = time.time() * 1000
        rig.osc("/input/3/bus/1/gain", -20.0)
        seen = wait_for(lambda: driver.execute_script("return window.seenAt"), 5, 0.005)
        check(bool(seen), "a gain sent over OSC moves the page's fader")
        if seen:
            print(f"     OSC to page: {seen - sent:.0f} ms (one sample, not a measurement)")
        check(fader(driver, "/input/3/bus/1/gain").get_attribute("aria-valuetext") == "-20 dB", "with its dB text")

        driver.save_screenshot(os.path.join(SHOTS, "web-phone-control.png"))

        # ---- another pair on this page only: the desk's pair does not move
        driver.find_element(By.ID, "tab-2").click()
        check(wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, '.fader[data-address="/input/1/bus/3/gain"]')) == 1, 3),
              "a tab shows the strips of its pair")

        # ---- the mix link of Analog Out 3-4
        check(load(driver, rig.links["mix Analog Out 3-4"]), "the mix link's page goes live")
        tabs = [t.get_attribute("textContent") for t in driver.find_elements(By.CSS_SELECTOR, ".tab")]
        check(tabs == ["Analog Out 3-4"], f"the mix link shows one pair only: {tabs}")
        addresses = [e.get_attribute("data-address") for e in driver.find_elements(By.CSS_SELECTOR, "[data-address]")]
        foreign = [a for a in addresses if not re.search(r"/bus/3/|^/pipe/[34]/|^/bus/[34]/", a)]
        check(addresses and not foreign, f"every control is of that pair ({len(addresses)} controls; others: {foreign})")
        others = rig.state()["inputs"][0]["monitor"]
        mixed = fader(driver, "/input/1/bus/3/gain")
        # Up from the bottom, down from anywhere else: a move either way.
        drag(driver, mixed, -150 if others[2]["gain"] < UNITY // 100 else 150)
        check(wait_for(lambda: rig.state()["inputs"][0]["monitor"][2]["gain"] != others[2]["gain"], 5),
              "the mix link moves its pair's gain")
        now = rig.state()["inputs"][0]["monitor"]
        check(now[0]["gain"] == others[0]["gain"] and now[4]["gain"] == others[4]["gain"],
              "and no other pair's")
        driver.save_screenshot(os.path.join(SHOTS, "web-phone-mix.png"))

        # ---- the interface unplugged and back
        rig.ctl("unplug", INTERFACE)
        check(wait_for(lambda: status(driver) == "Interface offline", 5), "an unplugged interface shows on the page")
        check(driver.find_element(By.TAG_NAME, "body").get_attribute("class").find("interface-offline") >= 0,
              "and the desk is dimmed")
        rig.ctl("replug", INTERFACE)
        check(wait_for(lambda: status(driver) == "Live", 5), "and back")

        # ---- desktop size
        desktop(driver)
        check(load(driver, rig.links["control"]), "the control link at desktop size")
        driver.save_screenshot(os.path.join(SHOTS, "web-desktop.png"))
    finally:
        driver.quit()
        rig.close()
        if not failures:
            shutil.rmtree(scratch, ignore_errors=True)
        else:
            print("kept for a look:", scratch)
    print(f"{len(failures)} failed" if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
