// The mixer in a browser: the strips of one output bus pair at a time, in
// the desk's colours, kept in step with the mixer over the page's link.
import { Link } from "./link.js";
import { Fader, Knob, Toggle, Meter, makeStrip, readout } from "./strip.js";

const $ = (id) => document.getElementById(id);
const token = new URLSearchParams(location.search).get("t") || "";

const mixer = {
  values: new Map(),   // address -> value, as the mixer last told
  controls: new Map(), // address -> the control on screen
  role: "view",
  pairs: [],           // [number, name]
  inputs: 0,
  pair: 0,             // the pair shown, 1-based
  online: true,        // the interface answers
  live: false,         // the link is up
  inputMeters: [],
  busMeters: new Map(),
};

function send(address, value) {
  link.set(address, value);
}

function name(address, fallback) {
  const v = mixer.values.get(address);
  return v && String(v).trim() ? String(v).trim() : fallback;
}

function pairName(n) {
  const p = mixer.pairs.find((p) => p[0] === n);
  return p ? p[1] : `Pair ${n}`;
}

// ---------------------------------------------------------------- drawing

function tabs() {
  const bar = $("tabs");
  bar.replaceChildren();
  for (const [n, label] of mixer.pairs) {
    const tab = document.createElement("button");
    tab.type = "button";
    tab.className = "tab";
    tab.setAttribute("role", "tab");
    tab.id = `tab-${n}`;
    tab.dataset.pair = n;
    tab.setAttribute("aria-selected", n === mixer.pair ? "true" : "false");
    tab.setAttribute("aria-controls", "desk");
    tab.tabIndex = n === mixer.pair ? 0 : -1;
    tab.textContent = label;
    tab.addEventListener("click", () => choose(n));
    tab.addEventListener("keydown", (e) => {
      const i = mixer.pairs.findIndex((p) => p[0] === n);
      let j = i;
      if (e.key === "ArrowRight") j = Math.min(mixer.pairs.length - 1, i + 1);
      else if (e.key === "ArrowLeft") j = Math.max(0, i - 1);
      else if (e.key === "Home") j = 0;
      else if (e.key === "End") j = mixer.pairs.length - 1;
      else return;
      e.preventDefault();
      choose(mixer.pairs[j][0]);
      $(`tab-${mixer.pairs[j][0]}`).focus();
    });
    bar.append(tab);
  }
  bar.classList.toggle("single", mixer.pairs.length === 1);
  $("desk").setAttribute("aria-labelledby", `tab-${mixer.pair}`);
  $("desk").setAttribute("role", "tabpanel");
}

function choose(n) {
  if (n === mixer.pair) return;
  mixer.pair = n;
  try { localStorage.setItem(`mixquill.pair.${token}`, String(n)); } catch {}
  tabs();
  desk();
  const sel = $(`tab-${n}`);
  if (sel) sel.scrollIntoView({ block: "nearest", inline: "nearest" });
}

function add(control) {
  mixer.controls.set(control.address, control);
  if (mixer.values.has(control.address)) control.told(mixer.values.get(control.address));
  return control;
}

function desk() {
  mixer.controls.clear();
  mixer.busMeters.clear();
  const pair = mixer.pair;
  const bus = 2 * pair - 1;  // the pair's left bus, 1-based: the desk's cells
  const where = pairName(pair);
  const inputs = [];
  mixer.inputMeters = [];
  for (let i = 1; i <= mixer.inputs; i++) {
    const label = name(`/input/${i}/name`, `IN ${i}`);
    const base = `/input/${i}/bus/${bus}`;
    const meter = new Meter(`${label} level`);
    mixer.inputMeters.push(meter);
    const strip = makeStrip({
      kind: "input",
      name: label,
      caption: `IN ${i}`,
      pan: add(new Knob(`${base}/pan`, send, `${label} pan`, readout("pan"))),
      solo: add(new Toggle(`${base}/solo`, send, "SOLO", "solo", `${label} solo`)),
      mute: add(new Toggle(`${base}/mute`, send, "MUTE", "mute", `${label} mute`)),
      fader: add(new Fader(`${base}/gain`, send, `${label} to ${where}, gain`, readout("gain"))),
      meter,
    });
    strip.setAttribute("aria-label", label);
    strip.dataset.name = `/input/${i}/name`;
    inputs.push(strip);
  }
  $("inputs").replaceChildren(...inputs);

  const outs = (kind, path, fallback, caption, target) => {
    const strips = [];
    for (const c of [bus, bus + 1]) {
      const label = name(`/${path}/${c}/name`, `${fallback} ${c}`);
      let meter = null;
      if (kind === "master") {
        meter = new Meter(`${label} level`);
        mixer.busMeters.set(c, meter);
      }
      const strip = makeStrip({
        kind,
        name: label,
        caption: c === bus ? caption : "",
        mute: add(new Toggle(`/${path}/${c}/mute`, send, "MUTE", "mute", `${label} mute`)),
        fader: add(new Fader(`/${path}/${c}/gain`, send, `${label}, gain`, readout("gain"))),
        meter,
      });
      strip.setAttribute("aria-label", label);
      strip.dataset.name = `/${path}/${c}/name`;
      strips.push(strip);
    }
    target.replaceChildren(...strips);
  };
  outs("playback", "pipe", "PLAY", "PLAYBACK", $("playback"));
  outs("master", "bus", "OUT", where.replace(/^(Analog|Digital) Out /, "$1 ").toUpperCase(), $("master"));
  enable();
}

function enable() {
  const writable = mixer.live && mixer.online && mixer.role !== "view";
  for (const c of mixer.controls.values()) c.enable(writable);
  document.body.classList.toggle("interface-offline", !mixer.online);
  document.body.classList.toggle("link-down", !mixer.live);
  if (!mixer.live || !mixer.online) {
    for (const m of mixer.inputMeters) m.dark();
    for (const m of mixer.busMeters.values()) m.dark();
  }
}

function status(kind, detail) {
  const box = $("status");
  const text = box.querySelector(".text");
  box.dataset.kind = kind;
  mixer.live = kind === "live";
  if (kind === "live") text.textContent = mixer.online ? "Live" : "Interface offline";
  else if (kind === "connecting") text.textContent = mixer.pairs.length ? "Reconnecting" : "Connecting";
  else if (kind === "offline") text.textContent = `Offline · retry in ${Math.ceil(detail / 1000)} s`;
  else if (kind === "waiting") text.textContent = detail[0];
  else if (kind === "gone") {
    text.textContent = "Link ended";
    notice(detail[0], detail[1]);
  }
  if (kind === "live" && !mixer.online) box.dataset.kind = "interface";
  enable();
}

function notice(title, text) {
  $("notice-title").textContent = title;
  $("notice-text").textContent = text;
  $("notice").hidden = false;
}

// ---------------------------------------------------------------- the mixer's messages

function told(address, value) {
  mixer.values.set(address, value);
  if (address === "/desk/connected") {
    mixer.online = value === 1;
    status(mixer.live ? "live" : $("status").dataset.kind || "connecting");
    return;
  }
  const control = mixer.controls.get(address);
  if (control) control.told(value);
  // A name changes a strip's label and its controls' names: draw again.
  if (address.endsWith("/name") && document.querySelector(`.strip[data-name="${address}"]`)) desk();
}

const link = new Link(token, {
  state(msg) {
    mixer.values = new Map(msg.v);
    mixer.role = msg.role;
    mixer.pairs = msg.pairs;
    mixer.inputs = msg.inputs;
    mixer.online = mixer.values.get("/desk/connected") === 1;
    let kept = 0;
    try { kept = Number(localStorage.getItem(`mixquill.pair.${token}`)); } catch {}
    if (msg.role === "mix") mixer.pair = msg.pair;
    else if (!mixer.pairs.some((p) => p[0] === mixer.pair)) mixer.pair = mixer.pairs.some((p) => p[0] === kept) ? kept : mixer.pairs[0][0];
    $("model").textContent = String(msg.model).replace("CoralBeam", "CORALBEAM ");
    const role = $("role");
    role.textContent = msg.role === "mix" ? `Mix · ${pairName(msg.pair)}` : msg.role === "view" ? "View only" : "Control";
    role.dataset.role = msg.role;
    document.title = msg.role === "mix" ? `${pairName(msg.pair)} · Mixquill` : "Mixquill";
    tabs();
    desk();
    status("live");
  },
  resume() {
    enable();
  },
  change(msg) {
    told(msg.a, msg.v);
  },
  meters(msg) {
    if (!mixer.online) return;
    msg.m.forEach((db, i) => mixer.inputMeters[i] && mixer.inputMeters[i].show(db));
    for (const [b, db] of msg.b) {
      const m = mixer.busMeters.get(b);
      if (m) m.show(db);
    }
  },
  refused(msg) {
    // Not taken: show the mixer's value again.
    const control = mixer.controls.get(msg.refused.replace(/\/fader$/, "/gain"));
    if (control && mixer.values.has(control.address)) {
      control.held = false;
      control.told(mixer.values.get(control.address));
    }
  },
  status,
});

if (!token) {
  status("gone", ["No link", "Open the link the mixer shows for this device (…/?t=…)."]);
} else {
  link.open();
}
