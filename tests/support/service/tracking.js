'use strict';
// Tracking ledger of the stand-in: when switched on, the tracking endpoints are
// answered here (unless a script answers first). Every accepted action is written
// to the ledger in order of arrival; seeded faults refuse a request before it is
// recorded or lose the reply after it was.
//
// Control (either port):
//   POST /__control/tracking/config  {seed, refuseRate, refusals: [...], lostRate}
//        refusals: any of 500, 502, 503, 408, 429, 302, "destroy", "silent";
//        switches the ledger on and empties it
//   POST /__control/tracking/off
//   GET  /__control/tracking/ledger  {ledger: [...], refused, lost, requests}
// A ledger entry: {seq, kind, idTimer, created (a new timer's id), body (JSON
// body or the small multipart parts as text), fileSize}.

let config = null;
let ledger = [];
let counts = { refused: 0, lost: 0, requests: 0 };
let nextTimerId = 1000;
let random = Math.random;
const held = new Set();

// A small seeded generator, so a failing run can be repeated.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function kindOf(method, p) {
  if (method === 'POST' && p === '/timers') return 'start';
  if (method === 'PUT' && p === '/timers/change-dta-end') return 'stop';
  if (method === 'POST' && p === '/timers-screens/create') return 'screenshot';
  if (method === 'POST' && p === '/timers-activity-input/create') return 'activity';
  if (method === 'PUT' && /^\/timers\/\d+$/.test(p)) return 'change';
  return null;
}

function parsedBody(entry) {
  if (entry.parts && entry.parts.length) {
    const out = {};
    for (const part of entry.parts) {
      if (part.filename) continue;
      out[part.name] = Buffer.from(part.base64, 'base64').toString('utf8');
    }
    return out;
  }
  try {
    return JSON.parse(entry.body);
  } catch (e) {
    return {};
  }
}

function sendJson(res, status, value, headers) {
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, Object.assign({ 'Content-Type': 'application/json',
    'Content-Length': body.length }, headers || {}));
  res.end(body);
}

function refuse(req, res, fault) {
  counts.refused += 1;
  if (fault === 'destroy') return req.socket.destroy();
  if (fault === 'silent') {
    held.add(res);
    res.on('close', () => held.delete(res));
    return;
  }
  const status = Number(fault);
  if (status === 302) return sendJson(res, 302, {}, { Location: 'http://127.0.0.1:9/elsewhere' });
  return sendJson(res, status, { name: 'Refused', message: 'Try later.', code: 0, status });
}

// Answers a tracking request when the ledger is on; false leaves it to the caller.
function answer(req, res, entry, apiPrefix) {
  if (!config) return false;
  const p = entry.path.startsWith(apiPrefix) ? entry.path.slice(apiPrefix.length) : '';
  const kind = kindOf(entry.method, p);
  if (!kind) return false;
  counts.requests += 1;
  if (random() < config.refuseRate && config.refusals.length) {
    refuse(req, res, config.refusals[Math.floor(random() * config.refusals.length)]);
    return true;
  }
  const q = new URL('http://x/?' + entry.query).searchParams;
  const body = parsedBody(entry);
  let idTimer = Number(q.get('id_timer') || q.get('id'));
  const m = /^\/timers\/(\d+)$/.exec(p);
  if (m) idTimer = Number(m[1]);
  const record = { seq: ledger.length + 1, kind, idTimer: kind === 'start' ? null : idTimer, body };
  const file = (entry.parts || []).find((x) => x.filename);
  if (file) record.fileSize = file.size;
  let reply = {};
  if (kind === 'start') {
    record.created = nextTimerId++;
    reply = { timer: Object.assign({}, body, { id: record.created }) };
  } else if (kind === 'stop') {
    reply = Object.assign({}, body, { id: idTimer });
  } else if (kind === 'change') {
    reply = { timer: Object.assign({}, body, { id: idTimer }) };
  } else if (kind === 'screenshot') {
    reply = { screen: { id: 5000 + ledger.length } };
  }
  ledger.push(record);
  if (random() < config.lostRate) {
    counts.lost += 1;
    req.socket.destroy();
    return true;
  }
  sendJson(res, 200, reply);
  return true;
}

function reset() {
  config = null;
  ledger = [];
  counts = { refused: 0, lost: 0, requests: 0 };
  for (const r of held) r.destroy();
  held.clear();
}

// Handles "/__control/tracking/..."; false for other paths.
function control(req, res, body) {
  const url = new URL(req.url, 'http://127.0.0.1');
  const key = `${req.method} ${url.pathname}`;
  if (key === 'POST /__control/tracking/config') {
    let c;
    try {
      c = JSON.parse(body.toString('utf8'));
    } catch (e) {
      sendJson(res, 400, { error: 'bad config' });
      return true;
    }
    reset();
    config = {
      refuseRate: Number(c.refuseRate) || 0,
      refusals: Array.isArray(c.refusals) ? c.refusals.map(String) : [],
      lostRate: Number(c.lostRate) || 0,
    };
    random = mulberry32(Number(c.seed) || 1);
    sendJson(res, 200, { ok: true });
    return true;
  }
  if (key === 'POST /__control/tracking/off') {
    reset();
    sendJson(res, 200, { ok: true });
    return true;
  }
  if (key === 'GET /__control/tracking/ledger') {
    sendJson(res, 200, Object.assign({ ledger }, counts));
    return true;
  }
  return false;
}

module.exports = { answer, control, reset };
