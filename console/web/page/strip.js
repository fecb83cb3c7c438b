// The page's controls: a fader with its scale and dB readout, a pan knob
// drawn in SVG, mute and solo buttons and a peak meter. Each is a slider
// or a toggle button for screen readers, works by touch, mouse and keys,
// and is not moved by the mixer's echo while the user has it in hand.

const SVG = "http://www.w3.org/2000/svg";
export const OFF_DB = -128;
const BOTTOM_DB = 20 * Math.log2(0.1);  // the fader's bottom: -66.44 dB

// The desk's fader travel: value 100..1000 is 1000 x 2^(dB/20).
export function travelOfDb(db) {
  if (db <= BOTTOM_DB) return 0;
  return Math.min(1, Math.max(0, (1000 * Math.pow(2, db / 20) - 100) / 900));
}
export function dbOfTravel(t) {
  if (t <= 0) return OFF_DB;
  return 20 * Math.log2((100 + 900 * Math.min(1, t)) / 1000);
}
export function dbText(db) {
  if (db <= BOTTOM_DB + 0.005) return "−∞";
  const whole = Math.trunc(db);
  return whole === 0 ? "0" : String(whole).replace("-", "−");
}
export function panText(pan) {
  const n = Math.round(Math.abs(pan) * 100);
  if (n === 0) return "C";
  return (pan < 0 ? "L " : "R ") + n;
}

function el(tag, cls, attrs = {}) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  return e;
}

// What every control shares: its address, the value the mixer last told,
// and whether the user holds it (a drag, or keys pressed a moment ago).
class Control {
  constructor(address, send) {
    this.address = address;
    this.send = send;
    this.value = null;
    this.held = false;
    this.pending = null;
    this.enabled = true;
  }
  // A value from the mixer: shown unless the user holds the control; then
  // kept, and shown when it is let go.
  told(value) {
    if (this.held) {
      this.pending = value;
      return;
    }
    this.value = value;
    this.draw();
  }
  hold() {
    this.held = true;
    this.pending = null;
  }
  letGo() {
    this.held = false;
    if (this.pending !== null) {
      this.value = this.pending;
      this.pending = null;
      this.draw();
    }
  }
  enable(on) {
    this.enabled = on;
    this.root.setAttribute("aria-disabled", on ? "false" : "true");
    this.root.classList.toggle("disabled", !on);
  }
}

// A long-throw fader. Dragging moves the cap by the finger's travel, never
// jumping to where the track was touched; keys step in whole dB.
export class Fader extends Control {
  constructor(address, send, label, readout) {
    super(address, send);
    this.readout = readout;
    this.root = el("div", "fader", {
      role: "slider", tabindex: "0", "aria-label": label,
      "aria-valuemin": "-66", "aria-valuemax": "0", "aria-orientation": "vertical",
      "data-address": address,
    });
    this.slot = el("div", "slot");
    this.scale = el("div", "scale", { "aria-hidden": "true" });
    for (const db of [0, -5, -10, -20, -30, -40, -60]) {
      const mark = el("span", "mark");
      mark.style.setProperty("--t", travelOfDb(db));
      mark.textContent = String(-db);
      this.scale.append(mark);
    }
    const inf = el("span", "mark");
    inf.style.setProperty("--t", 0);
    inf.textContent = "∞";
    this.scale.append(inf);
    this.cap = el("div", "cap", { "aria-hidden": "true" });
    this.root.append(this.scale, this.slot, this.cap);
    this.t = 0;
    this.root.addEventListener("pointerdown", (e) => this.down(e));
    this.root.addEventListener("pointermove", (e) => this.move(e));
    this.root.addEventListener("pointerup", (e) => this.up(e));
    this.root.addEventListener("pointercancel", (e) => this.up(e));
    this.root.addEventListener("keydown", (e) => this.key(e));
    this.root.addEventListener("blur", () => this.keysDone());
    this.root.addEventListener("dblclick", () => this.enabled && this.user(travelOfDb(0)));
  }
  span() {
    return Math.max(1, this.root.clientHeight - this.cap.offsetHeight);
  }
  draw() {
    if (this.value === null) return;
    this.place(travelOfDb(this.value), this.value);
  }
  place(t, db) {
    this.t = t;
    this.root.style.setProperty("--t", t);
    const text = dbText(db);
    this.readout.textContent = text;
    this.root.setAttribute("aria-valuenow", String(Math.max(-66, Math.round(db))));
    this.root.setAttribute("aria-valuetext", text === "−∞" ? "off" : `${text.replace("−", "-")} dB`);
  }
  // The user moved it to travel t: shown at once, sent once a frame.
  user(t) {
    t = Math.min(1, Math.max(0, t));
    const db = dbOfTravel(t);
    this.place(t, db);
    this.wanted = db;
    if (!this.frame) {
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.send(this.address, this.wanted);
      });
    }
  }
  down(e) {
    if (!this.enabled || e.button > 0) return;
    e.preventDefault();
    this.root.focus({ preventScroll: true, focusVisible: false });
    this.root.setPointerCapture(e.pointerId);
    this.pointer = e.pointerId;
    this.startY = e.clientY;
    this.startT = this.t;
    this.hold();
    this.root.classList.add("active");
  }
  move(e) {
    if (e.pointerId !== this.pointer) return;
    const fine = e.shiftKey ? 0.25 : 1;
    this.user(this.startT + ((this.startY - e.clientY) * fine) / this.span());
  }
  up(e) {
    if (e.pointerId !== this.pointer) return;
    this.pointer = undefined;
    this.root.classList.remove("active");
    // The last value goes out before the echoes are shown again.
    if (this.frame) {
      cancelAnimationFrame(this.frame);
      this.frame = 0;
      this.send(this.address, this.wanted);
    }
    setTimeout(() => this.letGo(), 250);
  }
  key(e) {
    if (!this.enabled) return;
    const now = this.value === null ? 0 : (this.held && this.wanted !== undefined ? this.wanted : this.value);
    const whole = now <= BOTTOM_DB ? -67 : Math.round(now);
    const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 6, PageDown: -6 };
    let db;
    if (e.key in steps) db = Math.min(0, whole + steps[e.key]);
    else if (e.key === "Home") db = 0;
    else if (e.key === "End") db = OFF_DB;
    else return;
    e.preventDefault();
    if (db < -66) db = OFF_DB;
    this.hold();
    this.wanted = db;
    this.place(travelOfDb(db), db);
    this.send(this.address, db);
    clearTimeout(this.keyTimer);
    this.keyTimer = setTimeout(() => this.keysDone(), 600);
  }
  keysDone() {
    clearTimeout(this.keyTimer);
    if (this.pointer === undefined && this.held) this.letGo();
  }
}

// A pan knob: drag up or right for right, keys step by 5 %.
export class Knob extends Control {
  constructor(address, send, label, readout) {
    super(address, send);
    this.readout = readout;
    this.root = el("div", "knob", {
      role: "slider", tabindex: "0", "aria-label": label,
      "aria-valuemin": "-100", "aria-valuemax": "100", "data-address": address,
    });
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", "0 0 48 48");
    svg.setAttribute("aria-hidden", "true");
    svg.innerHTML =
      '<circle cx="24" cy="24" r="22" class="ring"/>' +
      '<path class="arc" d=""/>' +
      '<circle cx="24" cy="24" r="16" class="body"/>' +
      '<circle cx="24" cy="24" r="13" class="face"/>' +
      '<line x1="24" y1="24" x2="24" y2="10" class="pointer"/>';
    this.arc = svg.querySelector(".arc");
    this.pointerLine = svg.querySelector(".pointer");
    this.root.append(svg);
    this.pan = 0;
    this.root.addEventListener("pointerdown", (e) => this.down(e));
    this.root.addEventListener("pointermove", (e) => this.move(e));
    this.root.addEventListener("pointerup", (e) => this.up(e));
    this.root.addEventListener("pointercancel", (e) => this.up(e));
    this.root.addEventListener("keydown", (e) => this.key(e));
    this.root.addEventListener("dblclick", () => this.enabled && this.user(0));
  }
  draw() {
    if (this.value !== null) this.place(this.value);
  }
  place(pan) {
    this.pan = pan;
    const angle = pan * 135;
    this.pointerLine.setAttribute("transform", `rotate(${angle} 24 24)`);
    const rad = (a) => ((a - 90) * Math.PI) / 180;
    const x = (a) => (24 + 20 * Math.cos(rad(a))).toFixed(2);
    const y = (a) => (24 + 20 * Math.sin(rad(a))).toFixed(2);
    const large = Math.abs(angle) > 180 ? 1 : 0;
    const sweep = angle >= 0 ? 1 : 0;
    this.arc.setAttribute("d", Math.abs(angle) < 1 ? "" : `M ${x(0)} ${y(0)} A 20 20 0 ${large} ${sweep} ${x(angle)} ${y(angle)}`);
    const text = panText(pan);
    this.readout.textContent = text;
    this.root.setAttribute("aria-valuenow", String(Math.round(pan * 100)));
    this.root.setAttribute("aria-valuetext", text === "C" ? "centre" : text.replace("L", "left").replace("R", "right"));
  }
  user(pan) {
    pan = Math.min(1, Math.max(-1, pan));
    this.place(pan);
    this.wanted = pan;
    if (!this.frame) {
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.send(this.address, this.wanted);
      });
    }
  }
  down(e) {
    if (!this.enabled || e.button > 0) return;
    e.preventDefault();
    this.root.focus({ preventScroll: true, focusVisible: false });
    this.root.setPointerCapture(e.pointerId);
    this.pointerId = e.pointerId;
    this.startX = e.clientX;
    this.startY = e.clientY;
    this.startPan = this.pan;
    this.hold();
  }
  move(e) {
    if (e.pointerId !== this.pointerId) return;
    this.user(this.startPan + (e.clientX - this.startX - (e.clientY - this.startY)) / 160);
  }
  up(e) {
    if (e.pointerId !== this.pointerId) return;
    this.pointerId = undefined;
    if (this.frame) {
      cancelAnimationFrame(this.frame);
      this.frame = 0;
      this.send(this.address, this.wanted);
    }
    setTimeout(() => this.letGo(), 250);
  }
  key(e) {
    if (!this.enabled) return;
    const steps = { ArrowRight: 0.05, ArrowUp: 0.05, ArrowLeft: -0.05, ArrowDown: -0.05 };
    let pan;
    if (e.key in steps) pan = Math.round((this.pan + steps[e.key]) * 20) / 20;
    else if (e.key === "Home") pan = 0;
    else return;
    e.preventDefault();
    pan = Math.min(1, Math.max(-1, pan));
    this.hold();
    this.place(pan);
    this.send(this.address, pan);
    clearTimeout(this.keyTimer);
    this.keyTimer = setTimeout(() => this.letGo(), 600);
  }
}

// MUTE or SOLO: a toggle button, lit while on.
export class Toggle extends Control {
  constructor(address, send, word, kind, label) {
    super(address, send);
    this.root = el("button", `toggle ${kind}`, { type: "button", "aria-pressed": "false", "aria-label": label, "data-address": address });
    this.root.textContent = word;
    this.root.addEventListener("click", () => {
      if (!this.enabled) return;
      const on = this.value ? 0 : 1;
      this.value = on;
      this.draw();
      this.send(this.address, on);
    });
  }
  draw() {
    const on = !!this.value;
    this.root.setAttribute("aria-pressed", on ? "true" : "false");
    this.root.classList.toggle("on", on);
  }
}

// A peak meter in dBFS, -60 at the bottom; held peaks fall slowly.
export class Meter {
  constructor(label) {
    this.root = el("div", "meter", { role: "meter", "aria-label": label, "aria-valuemin": "-60", "aria-valuemax": "0", "aria-valuenow": "-60" });
    this.fill = el("div", "fill");
    this.peak = el("div", "peak");
    this.root.append(this.fill, this.peak);
    this.held = -128;
    this.heldAt = 0;
  }
  static level(db) {
    return Math.max(0, Math.min(1, (db + 60) / 60));
  }
  show(db) {
    const now = performance.now();
    if (db >= this.held || now - this.heldAt > 1500) {
      this.held = db;
      this.heldAt = now;
    }
    this.root.style.setProperty("--level", Meter.level(db));
    this.root.style.setProperty("--peak", Meter.level(this.held));
    this.root.setAttribute("aria-valuenow", String(Math.max(-60, Math.round(db))));
  }
  dark() {
    this.held = -128;
    this.root.style.setProperty("--level", 0);
    this.root.style.setProperty("--peak", 0);
  }
}

// One channel strip: its name, and whichever of pan, solo, mute, fader and
// meter it has.
export function makeStrip({ kind, name, caption, pan, solo, mute, fader, meter }) {
  const strip = el("div", `strip ${kind}`, { role: "group" });
  const head = el("div", "head");
  // Every strip has the caption's row, empty or not, so the rows line up.
  const c = el("div", "caption");
  c.textContent = caption || "\u00a0";
  head.append(c);
  const label = el("div", "name");
  label.textContent = name;
  head.append(label);
  strip.append(head);
  strip.nameEl = label;
  if (pan) {
    const box = el("div", "panbox");
    box.append(pan.root, pan.readout);
    strip.append(box);
  } else {
    strip.append(el("div", "panbox empty", { "aria-hidden": "true" }));
  }
  const buttons = el("div", "buttons");
  if (solo) buttons.append(solo.root);
  if (mute) buttons.append(mute.root);
  strip.append(buttons);
  const body = el("div", "body");
  if (meter) body.append(meter.root);
  body.append(fader.root);
  strip.append(body);
  strip.append(fader.readout);
  return strip;
}

export function readout(cls) {
  return el("div", `lcd ${cls}`, { "aria-hidden": "true" });
}
