// The WebSocket to the mixer: the token of the page's own link, a ping
// every few seconds, and a reconnect with backoff that sends the last
// sequence number seen, so the server sends what was missed (or the whole
// state again).

const PING_MS = 4000;
const DEAD_MS = 10000;
const FIRST_RETRY_MS = 500;
const LAST_RETRY_MS = 8000;

// Closes that retrying will not mend, with what the page says about them.
const FINAL = {
  4401: ["This link does not work", "It is unknown, or a new link replaced it. Ask for the new one."],
  4410: ["This link was replaced", "The mixer made a new link for this mix. Ask for the new one."],
  4403: ["Not from this mixer's page", "Open the link itself, not through another site."],
};
const WAITS = {
  4429: ["Too many wrong links", "This device tried unknown links too often; trying again shortly."],
  4503: ["The mixer is full", "At most 32 devices at once. Trying again shortly."],
};

export class Link {
  constructor(token, handlers) {
    this.token = token;
    this.on = handlers;  // state(msg), resume(msg), change(msg), meters(msg), refused(msg), status(kind, detail)
    this.epoch = null;
    this.seq = 0;
    this.retry = FIRST_RETRY_MS;
    this.socket = null;
    this.heard = 0;
    this.stopped = false;
  }

  open() {
    if (this.stopped) return;
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    let url = `${scheme}//${location.host}/ws?t=${encodeURIComponent(this.token)}`;
    if (this.epoch !== null) url += `&since=${this.epoch}-${this.seq}`;
    const socket = new WebSocket(url);
    this.socket = socket;
    this.on.status("connecting");
    socket.onopen = () => {
      this.heard = Date.now();
      this.pinger = setInterval(() => this.ping(), PING_MS);
    };
    socket.onmessage = (event) => this.receive(event.data);
    socket.onclose = (event) => this.closed(socket, event);
  }

  ping() {
    if (!this.socket || this.socket.readyState !== WebSocket.OPEN) return;
    if (Date.now() - this.heard > DEAD_MS) {
      // Silent: the network went away without a close. Start again.
      this.socket.close();
      this.closed(this.socket, { code: 1006, reason: "no answer" });
      return;
    }
    this.socket.send(JSON.stringify({ ping: Date.now() }));
  }

  receive(text) {
    this.heard = Date.now();
    let msg;
    try { msg = JSON.parse(text); } catch { return; }
    if (msg.m) return this.on.meters(msg);
    if (msg.s !== undefined) {
      this.seq = msg.s;
      return this.on.change(msg);
    }
    if (msg.t === "state") {
      this.epoch = msg.epoch;
      this.seq = msg.seq;
      this.retry = FIRST_RETRY_MS;
      this.on.status("live");
      return this.on.state(msg);
    }
    if (msg.t === "resume") {
      this.retry = FIRST_RETRY_MS;
      this.on.status("live");
      return this.on.resume(msg);
    }
    if (msg.refused !== undefined) return this.on.refused(msg);
  }

  closed(socket, event) {
    if (socket !== this.socket) return;
    clearInterval(this.pinger);
    this.socket = null;
    if (FINAL[event.code]) {
      this.stopped = true;
      this.on.status("gone", FINAL[event.code]);
      return;
    }
    let wait = this.retry;
    if (WAITS[event.code]) {
      wait = Math.max(wait, 5000);
      this.on.status("waiting", WAITS[event.code]);
    } else {
      this.on.status("offline", wait);
    }
    this.retry = Math.min(this.retry * 2, LAST_RETRY_MS);
    setTimeout(() => this.open(), wait);
  }

  set(address, value) {
    if (!this.socket || this.socket.readyState !== WebSocket.OPEN) return false;
    this.socket.send(JSON.stringify({ a: address, v: value }));
    return true;
  }
}
