'use strict';
// Stand-in for the hosted service, for tests only. Listens on 127.0.0.1 only.
//
// Contract (other test modules rely on it):
//   node server.js [--tls-cert FILE --tls-key FILE] [--data-dir DIR] [--port N]
//                  [--demo] [--detached]
//   - Serves the REST API under "/v2" over HTTPS (with the given certificate)
//     or plain HTTP, on port N or else an ephemeral port.
//   - Also opens a plain-HTTP control port on 127.0.0.1 (ephemeral).
//   - It ends when its stdin closes, unless --detached is given (then only a
//     signal ends it).
//   - --demo: requests without a script are answered by the stateful demo world
//     of ./demo/world.js (one account, companies, projects, tickets, comments,
//     users, timers, the gallery and comment files; pictures under "/demo-files/",
//     public pages of shared links under "/s/"); a request outside that
//     world gets the service's 404 instead of the default replies below.
//   - When ready it prints "CONTROL <port>" and then "LISTENING <port>" on
//     stdout, one line each; "LISTENING" comes last and means ready.
//   - If ./socket.js exists, it is loaded and called once as
//     require('./socket.js').attach(server, options), with the API server
//     (http.Server or https.Server) and
//     options = { tls: bool, dataDir: string, log: (line) => void }.
//     attach() returns a handler (req, res, body) => void or nothing; every
//     request whose path starts with "/__control/socket/" (on either port) goes
//     to that handler, with the whole request body as a Buffer.
//   - Control endpoints (either port, JSON in and out):
//       POST /__control/script  script the reply of one endpoint (see Script)
//       GET  /__control/log     {"requests": [...]} every request received, oldest first;
//                               "brokenOff" marks one the client left before its reply ended
//       POST /__control/reset   forget scripts and log, drop stalled replies
//       POST /__control/paged/insert  {method, path, after, item}: in the `paged` list
//                               of every script of that endpoint, held or waiting to
//                               answer, `item` goes right under the element whose id is
//                               `after` and the deeper ones ("depth") that follow it, as
//                               the service places a reply under its parent
//       /__control/tracking/... the tracking ledger and its faults (tracking.js)
//
// Script (JSON body of POST /__control/script):
//   method, path        exact match on the method and the path without query
//   status              HTTP status (200)
//   headers             object of reply headers
//   body | json | bodyBase64 | fillBytes   reply body: text, a JSON value,
//                       bytes, or N bytes of "x"
//   delayMs             wait this long before sending the headers
//   silent              never answer (the connection stays open)
//   destroy             close the connection without an answer
//   trickle             {bytes, durationMs, chunks}: send the headers at once,
//                       then a body of `bytes` bytes spread over durationMs
//   stallAfterBytes     send the headers and this many body bytes, then nothing
//   times               how many requests the script answers (default: all)
//   world               answer as without a script (the demo world or the default
//                       reply), after delayMs
//   company             answer only requests whose Client-Company header is this
//   With the header "Accept-Ranges: bytes", a Range request gets 206 and that part.
//   preset              name of a ready JSON reply of this file (see PRESETS);
//                       it becomes the `json` of the script
//   paged               name of a list member of `json`: each request gets the page of
//                       that list its "per-page" (at most 1000) and "page" ask for,
//                       with the X-Pagination headers the service sends with its lists;
//                       the page is cut when the reply is sent (after delayMs)
//   pagedWithoutEnd     with paged: every reply names one page more than the one asked,
//                       and a page past the list's end is its last page again
// Scripts with `times` are used oldest first and dropped when used up; then the
// standing script (without `times`; a new one replaces the old) answers. Without
// a script the service gives its default reply.

const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');

const API_PREFIX = '/v2';
// The tracking ledger and its seeded faults (off until configured).
const tracking = require('./tracking.js');

function parseArgs(argv) {
  const out = { tlsCert: '', tlsKey: '', dataDir: '', port: 0, demo: false, detached: false };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--tls-cert') out.tlsCert = argv[++i];
    else if (a === '--tls-key') out.tlsKey = argv[++i];
    else if (a === '--data-dir') out.dataDir = argv[++i];
    else if (a === '--port') out.port = Number(argv[++i]) || 0;
    else if (a === '--demo') out.demo = true;
    else if (a === '--detached') out.detached = true;
  }
  return out;
}

const args = parseArgs(process.argv.slice(2));
const useTls = !!(args.tlsCert && args.tlsKey);
const demo = args.demo ? require('./demo/world.js').createWorld() : null;

let scripts = [];
let received = [];
let seq = 0;
const stalled = new Set();

function log(line) {
  process.stderr.write(`standin: ${line}\n`);
}

// ---- request parsing ----

// The parameters of a Content-Disposition value as [name, value] pairs, in
// order; quoted values lose their quotes and backslash escapes (RFC 7578 names
// arrive with `"`, CR and LF percent-encoded, which the caller decodes).
function dispositionParams(disp) {
  const params = [];
  let i = disp.indexOf(';');
  while (i >= 0 && i < disp.length) {
    i++;
    while (disp[i] === ' ' || disp[i] === '\t') i++;
    const eq = disp.indexOf('=', i);
    if (eq < 0) break;
    const key = disp.slice(i, eq).trim().toLowerCase();
    i = eq + 1;
    let value = '';
    if (disp[i] === '"') {
      i++;
      while (i < disp.length && disp[i] !== '"') {
        if (disp[i] === '\\' && i + 1 < disp.length) i++;
        value += disp[i++];
      }
      i = disp.indexOf(';', i);
    } else {
      const end = disp.indexOf(';', i);
      value = disp.slice(i, end < 0 ? disp.length : end).trim();
      i = end;
    }
    params.push([key, value]);
  }
  return params;
}

function parseMultipart(contentType, body) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!m) return [];
  const boundary = Buffer.from('--' + (m[1] || m[2]).trim());
  const parts = [];
  let pos = body.indexOf(boundary);
  while (pos >= 0) {
    let start = pos + boundary.length;
    if (body.slice(start, start + 2).toString() === '--') break;
    if (body.slice(start, start + 2).toString() === '\r\n') start += 2;
    const next = body.indexOf(boundary, start);
    if (next < 0) break;
    let chunk = body.slice(start, next);
    if (chunk.slice(-2).toString() === '\r\n') chunk = chunk.slice(0, chunk.length - 2);
    const sep = chunk.indexOf('\r\n\r\n');
    const headText = sep >= 0 ? chunk.slice(0, sep).toString('utf8') : '';
    const data = sep >= 0 ? chunk.slice(sep + 4) : Buffer.alloc(0);
    const headers = {};
    const headerNames = [];
    for (const line of headText.split('\r\n')) {
      const c = line.indexOf(':');
      if (c > 0) {
        headers[line.slice(0, c).trim().toLowerCase()] = line.slice(c + 1).trim();
        headerNames.push(line.slice(0, c).trim().toLowerCase());
      } else {
        headerNames.push(line);
      }
    }
    const params = dispositionParams(headers['content-disposition'] || '');
    const param = (key) => {
      const p = params.find((x) => x[0] === key);
      return p ? p[1] : '';
    };
    parts.push({
      name: param('name'),
      filename: param('filename').replace(/%(22|0D|0A)/gi, (m, hex) => String.fromCharCode(parseInt(hex, 16))),
      params: params.map((x) => x[0]),
      headerNames,
      contentType: headers['content-type'] || '',
      headers,
      size: data.length,
      base64: data.toString('base64'),
    });
    pos = next;
  }
  return parts;
}

function makeEntry(req, body) {
  const url = new URL(req.url, 'http://127.0.0.1');
  const rawHeaders = [];
  for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) {
    rawHeaders.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
  }
  const queryItems = [];
  for (const [k, v] of url.searchParams) queryItems.push([k, v]);
  const ct = req.headers['content-type'] || '';
  return {
    seq: ++seq,
    method: req.method,
    path: url.pathname,
    query: url.search.replace(/^\?/, ''),
    queryItems,
    rawHeaders,
    headers: req.headers,
    body: body.toString('utf8'),
    bodyBase64: body.toString('base64'),
    bodyLength: body.length,
    parts: ct.toLowerCase().startsWith('multipart/') ? parseMultipart(ct, body) : [],
    tls: useTls,
    time: Date.now(),
  };
}

// ---- default replies (shapes of the service's JSON) ----

function defaultUser(id) {
  return {
    id: id,
    id_company: 1,
    role: 'user',
    name: `User ${id}`,
    avatar_url: '',
    email: `user${id}@example.test`,
    email_signature: '',
    settings_md5: '',
    is_online: 1,
    timezone_offset: 0,
  };
}

function defaultAppInit() {
  return {
    user: defaultUser(1),
    user_settings: {},
    auth_items: { owner: false, coder: true },
    user_settings_global: { client_settings: [] },
    companies: [
      {
        id: 1, id_user: 1, uid: 'company-uid-1', name: 'Company 1', timezone: 'UTC',
        timezone_offset: 0, screens_interval: 600, screens_quality: 'hd', is_my: 1,
      },
    ],
    hidden_projects: [],
  };
}

// The app-init data of a user with every part filled: preferences, rights,
// three companies (the user's own is 2) and two hidden projects. A client that
// last saw companies 1 and 2 finds company 3 new.
function fullAppInit() {
  const company = (id, extra) => Object.assign({
    id, id_user: 1, uid: `company-uid-${id}`, name: `Company ${id}`, timezone: 'Europe/Berlin',
    timezone_offset: 60, screens_interval: 600, screens_quality: 'hd', is_my: false,
  }, extra);
  return {
    user: Object.assign(defaultUser(1), { id_company: 2, role: 'owner', timezone_offset: 60 }),
    user_settings: {
      hide_inactive_users: true, hide_inactive_projects: false, submit_key: 'Ctrl+Enter',
      email_signature: 'Regards, U1', lang: 'de-DE', issues_thumb: 'small',
      tasks_with_event_on_top: true, is_preview_in_notification: true,
      is_sound_on_notification: false, is_show_hidden_chats: true, mute_until_period: 3600,
    },
    auth_items: { owner: true, coder: false },
    user_settings_global: { client_settings: [] },
    companies: [
      company(1, { name: 'Own Company', is_my: true, screens_quality: 'fullhd' }),
      company(2, { id_user: 7, screens_interval: 300, screens_quality: 'sd' }),
      company(3, { id_user: 9, timezone: 'UTC', timezone_offset: 0, screens_quality: 900 }),
    ],
    hidden_projects: [11, 12],
  };
}

const PRESETS = { appInitFull: fullAppInit };

function defaultReply(entry) {
  const p = entry.path.startsWith(API_PREFIX) ? entry.path.slice(API_PREFIX.length) : null;
  const key = `${entry.method} ${p}`;
  const ok = (json) => ({ status: 200, json });
  if (key === 'POST /auth/login') return ok({ token: 'standin-token', app_init: defaultAppInit() });
  if (key === 'GET /auth/init') return ok(defaultAppInit());
  if (key === 'GET /users/profile') return ok({ user: defaultUser(1) });
  if (key === 'GET /users/foreign') return ok({ users: [defaultUser(Number(new URL('http://x/?' + entry.query).searchParams.get('ids')) || 0)] });
  if (key === 'GET /users/by-project') return ok({ users: [defaultUser(1), defaultUser(2)] });
  let m = /^GET \/users\/(\d+)$/.exec(key);
  if (m) return ok({ user: defaultUser(Number(m[1])) });
  if (key === 'POST /forgot-password') return ok({});
  if (key === 'PUT /settings-global/update') return ok({});
  if (key === 'GET /settings-global') return ok({ client_settings: [] });
  if (key === 'POST /tech/log-tracker') return ok({});
  const work = workDefaultReply(entry, p, ok);
  if (work) return work;
  return notFoundReply();
}

function notFoundReply() {
  return {
    status: 404,
    json: { name: 'Not Found', message: 'Page not found.', code: 0, status: 404 },
  };
}

// ---- projects, tickets, comments, tracking and gallery (default replies) ----
// Enough for a client to run against; tests script the replies they check.

function defaultTicket(id) {
  return {
    id, id_project: 1, number: id, name: `Ticket ${id}`, status: 'open', is_open: true,
    priority_weight: 24, is_bug: false, is_starred: false, unread_events: 0, watchersExclude: [],
  };
}

function workDefaultReply(entry, p, ok) {
  const key = `${entry.method} ${p}`;
  const q = new URL('http://x/?' + entry.query).searchParams;
  const body = () => { try { return JSON.parse(entry.body); } catch (e) { return {}; } };
  if (key === 'GET /projects') return ok({ projects: [{ id: 1, name: 'Project 1', is_active: true }] });
  if (key === 'GET /issues') return ok({ issues: [defaultTicket(1), defaultTicket(2)] });
  if (key === 'GET /issues/view') return ok({ issue: defaultTicket(Number(q.get('number')) || 0) });
  if (key === 'POST /issues') return ok({ issue: Object.assign(defaultTicket(500), { name: body().name || '' }) });
  if (key === 'GET /issues/with-unread-events') return ok({ issues: [] });
  let m = /^PUT \/issues\/(\d+)$/.exec(key);
  if (m) return ok({ issue: Object.assign(defaultTicket(Number(m[1])), body(), { id: Number(m[1]) }) });
  m = /^PUT \/issues\/(status|assign|change-block-due-on|due-on|watchers|starred|priority)$/.exec(key);
  if (m) return ok({ issue: Object.assign(defaultTicket(Number(q.get('id')) || 0), body(), { id: Number(q.get('id')) || 0 }) });
  if (key === 'PUT /comments/starred-section') return ok({});
  if (key === 'GET /categories') return ok({ categories: [] });
  if (key === 'POST /categories') return ok({ category: { id: 70, name: body().name || '' } });
  if (/^PUT \/categories\//.test(key)) return ok({});
  if (key === 'GET /comments/index' || key === 'GET /comments/shared') return ok({ comments: [] });
  m = /^GET \/comments\/(\d+)$/.exec(key);
  if (m) return ok({ comment: { id: Number(m[1]), sections: [] } });
  if (key === 'POST /comments/create') return ok({ comment: { id: 900 } });
  if (key === 'POST /comments/reply') return ok({});
  if (key === 'PUT /events/read-by-comment') return ok({});
  if (key === 'GET /events/counts-by-project-unread') return ok({ counts_by_project: [] });
  if (key === 'GET /timers/aggregate') return ok({ timers: [] });
  if (key === 'POST /comments/create-attachments') {
    const file = entry.parts.find((x) => x.name === 'files[]');
    if (!file || file.size === 0) return { status: 417, json: { first_errors: { files: 'No file.' } } };
    return ok({ comment_files: [{ id: 1, name: file.filename, size: file.size }] });
  }
  if (key === 'POST /timers') return ok({ timer: Object.assign({ id: 300 }, body()) });
  if (key === 'PUT /timers/change-dta-end') return ok(Object.assign({ id: Number(q.get('id')) || 0 }, body()));
  m = /^PUT \/timers\/(\d+)$/.exec(key);
  if (m) return ok({ timer: Object.assign({ id: Number(m[1]) }, body()) });
  if (key === 'POST /timers-screens/create') return ok({ screen: { id: 400 } });
  if (key === 'POST /timers-activity-input/create') return ok({});
  if (key === 'GET /timers' || key === 'GET /timers/issues-stats') return ok({ timers: [] });
  if (key === 'GET /draw-screens/index') return ok({ draw_screens: [] });
  if (key === 'DELETE /draw-screens/delete') return ok({});
  if (key === 'POST /draw-screens/activate') return ok({});
  if (key === 'POST /draw-screens/create') {
    const img = entry.parts.find((x) => x.name === 'img');
    if (!img || img.size === 0) return { status: 417, json: { first_errors: { img: 'The file is empty.' } } };
    const shared = (entry.parts.find((x) => x.name === 'is_shared') || {}).base64 === Buffer.from('1').toString('base64');
    return ok({ id: 600, hash: 'h600', is_shared: shared, info: { file: { url: 'https://files.example.test/600.jpg' } },
      shared_url: shared ? 'https://share.example.test/h600' : '' });
  }
  return null;
}

// ---- answering ----

function takeScript(entry) {
  // Counted scripts first, oldest first; then the standing one.
  let standing = null;
  for (let i = 0; i < scripts.length; ++i) {
    const s = scripts[i];
    if (s.method !== entry.method || s.path !== entry.path) continue;
    if (typeof s.company === 'string' && entry.headers['client-company'] !== s.company) continue;
    if (typeof s.times !== 'number') {
      standing = s;
      continue;
    }
    s.times -= 1;
    if (s.times <= 0) scripts.splice(i, 1);
    return s;
  }
  return standing;
}

function replyBody(s) {
  if (Buffer.isBuffer(s.bodyBuffer)) return s.bodyBuffer;
  if (typeof s.fillBytes === 'number') return Buffer.alloc(s.fillBytes, 'x');
  if (typeof s.bodyBase64 === 'string') return Buffer.from(s.bodyBase64, 'base64');
  if (s.json !== undefined) return Buffer.from(JSON.stringify(s.json));
  if (typeof s.body === 'string') return Buffer.from(s.body, 'utf8');
  return Buffer.alloc(0);
}

// A script whose headers hold "Accept-Ranges: bytes" answers "Range: bytes=a-b" (or
// "a-") with that part of its body, as media players ask when they seek.
function byteRange(s, headers, asked, size) {
  if ((s.status || 200) !== 200 || typeof asked !== 'string') return null;
  const accepts = Object.keys(headers).some(
    (h) => h.toLowerCase() === 'accept-ranges' && String(headers[h]).toLowerCase() === 'bytes');
  const m = /^bytes=(\d+)-(\d*)$/.exec(asked.trim());
  if (!accepts || !m || size === 0) return null;
  const start = Number(m[1]);
  const end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  if (start > end) return null;
  return { start, end };
}

// The script's reply for the page of its `paged` list that the request asks for.
function pagedReply(s, entry) {
  const q = new URL('http://x/?' + entry.query).searchParams;
  const list = pagedList(s);
  const perPage = Math.min(1000, Math.max(1, Number(q.get('per-page')) || 20));
  const page = Math.max(1, Number(q.get('page')) || 1);
  const pageCount = Math.ceil(list.length / perPage);
  const cut = s.pagedWithoutEnd ? Math.min(page, Math.max(1, pageCount)) : page;
  const json = Object.assign({}, s.json, { [s.paged]: list.slice((cut - 1) * perPage, cut * perPage) });
  const headers = Object.assign({
    'X-Pagination-Total-Count': String(list.length),
    'X-Pagination-Page-Count': String(s.pagedWithoutEnd ? page + 1 : pageCount),
    'X-Pagination-Current-Page': String(page),
    'X-Pagination-Per-Page': String(perPage),
  }, s.headers || {});
  return Object.assign({}, s, { json, headers });
}

function pagedList(s) {
  return Array.isArray(s.json && s.json[s.paged]) ? s.json[s.paged] : [];
}

// Paged scripts taken by a request whose reply waits on its delay.
const waitingPaged = new Set();

// An item placed under the element with id `after` and its deeper followers.
function insertPaged(method, path, after, item) {
  const lists = new Set();
  for (const s of scripts.concat(Array.from(waitingPaged))) {
    if (s.method === method && s.path === path && typeof s.paged === 'string') lists.add(pagedList(s));
  }
  let placed = 0;
  for (const list of lists) {
    const at = list.findIndex((e) => e && e.id === after);
    if (at < 0) continue;
    const depth = Number(list[at].depth) || 1;
    let end = at + 1;
    while (end < list.length && (Number(list[end] && list[end].depth) || 1) > depth) end += 1;
    list.splice(end, 0, item);
    placed += 1;
  }
  return placed;
}

function answer(req, res, entry) {
  let s = takeScript(entry);
  // A paged list is cut when the reply goes: the list may change while it waits.
  const paged = s && typeof s.paged === 'string' ? s : null;
  if (paged && paged.delayMs > 0) waitingPaged.add(paged);
  if (!s && tracking.answer(req, res, entry, API_PREFIX)) return;
  const delayMs = s && s.world ? s.delayMs : 0;
  if (!s || s.world) {
    s = demo ? demo.answer(entry) || notFoundReply() : defaultReply(entry);
    if (delayMs > 0) s = Object.assign({}, s, { delayMs });
    s.headers = Object.assign({
      'Company-Current-Date': new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
    }, s.headers || {});
  }
  const run = () => {
    if (paged) {
      waitingPaged.delete(paged);
      s = pagedReply(paged, entry);
    }
    if (s.destroy) {
      req.socket.destroy();
      return;
    }
    if (s.silent) {
      stalled.add(res);
      res.on('close', () => stalled.delete(res));
      return;
    }
    const headers = Object.assign({}, s.headers || {});
    if (s.trickle) {
      const total = Number(s.trickle.bytes) || 0;
      const duration = Number(s.trickle.durationMs) || 0;
      const chunks = Math.max(1, Number(s.trickle.chunks) || Math.max(2, Math.round(duration / 100)));
      headers['Content-Length'] = String(total);
      res.writeHead(s.status || 200, headers);
      let sent = 0;
      let n = 0;
      const step = Math.ceil(total / chunks);
      const timer = setInterval(() => {
        n += 1;
        const size = n >= chunks ? total - sent : Math.min(step, total - sent);
        if (size > 0) res.write(Buffer.alloc(size, 'x'));
        sent += size;
        if (n >= chunks || sent >= total) {
          clearInterval(timer);
          res.end();
        }
      }, duration / chunks);
      res.on('close', () => clearInterval(timer));
      return;
    }
    const body = replyBody(s);
    if (typeof s.stallAfterBytes === 'number') {
      headers['Content-Length'] = String(Math.max(body.length, s.stallAfterBytes + 1));
      res.writeHead(s.status || 200, headers);
      res.write(body.slice(0, s.stallAfterBytes));
      stalled.add(res);
      res.on('close', () => stalled.delete(res));
      return;
    }
    if (!Object.keys(headers).some((h) => h.toLowerCase() === 'content-type')) {
      if (s.json !== undefined) headers['Content-Type'] = 'application/json; charset=UTF-8';
    }
    const range = byteRange(s, headers, req.headers.range, body.length);
    if (range) {
      headers['Content-Range'] = `bytes ${range.start}-${range.end}/${body.length}`;
      headers['Content-Length'] = String(range.end - range.start + 1);
      res.writeHead(206, headers);
      res.end(body.slice(range.start, range.end + 1));
      return;
    }
    headers['Content-Length'] = String(body.length);
    res.writeHead(s.status || 200, headers);
    res.end(body);
  };
  if (s.delayMs > 0) setTimeout(run, s.delayMs);
  else run();
}

// ---- control ----

let socketHandler = null;
let openRequests = 0;

function sendJson(res, status, value) {
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': body.length });
  res.end(body);
}

function control(req, res, body) {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (url.pathname.startsWith('/__control/tracking/') && tracking.control(req, res, body)) return;
  if (url.pathname.startsWith('/__control/socket/')) {
    if (socketHandler) return socketHandler(req, res, body);
    return sendJson(res, 404, { error: 'no socket module' });
  }
  const key = `${req.method} ${url.pathname}`;
  if (key === 'POST /__control/script') {
    let s;
    try {
      s = JSON.parse(body.toString('utf8'));
    } catch (e) {
      return sendJson(res, 400, { error: 'bad script' });
    }
    if (!s || typeof s.method !== 'string' || typeof s.path !== 'string') {
      return sendJson(res, 400, { error: 'method and path needed' });
    }
    if (typeof s.preset === 'string') {
      if (!PRESETS[s.preset]) return sendJson(res, 400, { error: 'unknown preset' });
      s.json = PRESETS[s.preset]();
      delete s.body;
      delete s.bodyBase64;
    }
    if (typeof s.times !== 'number') {
      // A new standing script replaces the earlier one of the same endpoint.
      scripts = scripts.filter((o) => typeof o.times === 'number' || o.method !== s.method || o.path !== s.path);
    }
    scripts.push(s);
    return sendJson(res, 200, { ok: true });
  }
  if (key === 'GET /__control/log') {
    const since = Number(url.searchParams.get('since')) || 0;
    return sendJson(res, 200, { requests: received.filter((e) => e.seq > since) });
  }
  if (key === 'POST /__control/paged/insert') {
    let c;
    try {
      c = JSON.parse(body.toString('utf8'));
    } catch (e) {
      return sendJson(res, 400, { error: 'bad insert' });
    }
    if (!c || typeof c.method !== 'string' || typeof c.path !== 'string' || !c.item) {
      return sendJson(res, 400, { error: 'method, path and item needed' });
    }
    return sendJson(res, 200, { placed: insertPaged(c.method, c.path, c.after, c.item) });
  }
  if (key === 'POST /__control/reset') {
    scripts = [];
    waitingPaged.clear();
    received = [];
    for (const r of stalled) r.destroy();
    stalled.clear();
    tracking.reset();
    return sendJson(res, 200, { ok: true });
  }
  return sendJson(res, 404, { error: 'unknown control' });
}

function handle(isApi) {
  return (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      if (req.url.startsWith('/__control/')) return control(req, res, body);
      if (!isApi) return sendJson(res, 404, { error: 'control port' });
      const entry = makeEntry(req, body);
      received.push(entry);
      // How many API requests were open (this one included) when it arrived.
      entry.inFlight = ++openRequests;
      res.on('close', () => {
        openRequests -= 1;
        // The client went away before the reply was complete (an aborted upload).
        if (!res.writableEnded) entry.brokenOff = true;
      });
      answer(req, res, entry);
    });
  };
}

const server = useTls
  ? https.createServer({ cert: fs.readFileSync(args.tlsCert), key: fs.readFileSync(args.tlsKey) }, handle(true))
  : http.createServer(handle(true));
server.on('tlsClientError', (err) => log(`tls client error: ${err.message}`));
const controlServer = http.createServer(handle(false));

const socketModule = path.join(__dirname, 'socket.js');
if (fs.existsSync(socketModule)) {
  const handler = require(socketModule).attach(server, { tls: useTls, dataDir: args.dataDir, log });
  if (typeof handler === 'function') socketHandler = handler;
}

controlServer.listen(0, '127.0.0.1', () => {
  server.listen(args.port, '127.0.0.1', () => {
    process.stdout.write(`CONTROL ${controlServer.address().port}\n`);
    process.stdout.write(`LISTENING ${server.address().port}\n`);
  });
});

// End with the parent: a closed stdin means the test has gone.
if (!args.detached) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.on('error', () => process.exit(0));
  process.stdin.resume();
}
process.on('SIGINT', () => process.exit(0));
process.on('SIGTERM', () => process.exit(0));
