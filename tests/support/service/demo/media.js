'use strict';
// The demo world's media (see world.js): files uploaded for comments, described from
// their bytes as the service does (picture, video, voice message or other file); the
// user's gallery of shared pictures and videos ("draw screens") with their public link
// pages; and the comments of tickets shared by a hash.
//
// Every address of an upload holds a mark of this world's run, so an address or a
// link from an earlier run of the demo never shows another run's file.

const crypto = require('crypto');
const images = require('./images.js');

const HOUR = 3600 * 1000;
const MAX_SIDE = 20000;
const LINKS = '/s/';

// Width and height of a PNG or JPEG picture, or null for other bytes.
function pictureSize(bytes) {
  const fits = (w, h) => (w > 0 && h > 0 && w <= MAX_SIDE && h <= MAX_SIDE ? { w, h } : null);
  if (bytes.length >= 24 && bytes.readUInt32BE(0) === 0x89504e47 && bytes.toString('latin1', 12, 16) === 'IHDR') {
    return fits(bytes.readUInt32BE(16), bytes.readUInt32BE(20));
  }
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let i = 2;
  while (i + 9 < bytes.length) {
    if (bytes[i] !== 0xff) return null;
    const marker = bytes[i + 1];
    if (marker === 0xff) {
      i += 1;
    } else if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      i += 2;
    } else if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return fits(bytes.readUInt16BE(i + 7), bytes.readUInt16BE(i + 5));
    } else {
      i += 2 + bytes.readUInt16BE(i + 2);
    }
  }
  return null;
}

const isJpeg = (bytes) => bytes.length > 2 && bytes[0] === 0xff && bytes[1] === 0xd8;
const isMp4 = (bytes) => bytes.length >= 12 && bytes.toString('latin1', 4, 8) === 'ftyp';

// The frame size of an MP4 video (the first track header with one), or null.
function videoSize(bytes) {
  for (let k = bytes.indexOf('tkhd', 0, 'latin1'); k >= 4; k = bytes.indexOf('tkhd', k + 4, 'latin1')) {
    const at = k + 4 + (bytes[k + 4] === 1 ? 88 : 76);
    if (at + 8 > bytes.length) break;
    const w = bytes.readUInt32BE(at) >>> 16;
    const h = bytes.readUInt32BE(at + 4) >>> 16;
    if (w > 0 && h > 0 && w <= MAX_SIDE && h <= MAX_SIDE) return { w, h };
  }
  return null;
}

// What an uploaded file is: {kind: 'image' | 'video' | 'audio' | 'file', mime, w, h}.
function describe(bytes, contentType) {
  const picture = pictureSize(bytes);
  if (picture) return Object.assign({ kind: 'image', mime: isJpeg(bytes) ? 'image/jpeg' : 'image/png' }, picture);
  if (isMp4(bytes) && /^video\//.test(contentType)) {
    return Object.assign({ kind: 'video', mime: 'video/mp4' }, videoSize(bytes) || { w: 0, h: 0 });
  }
  const mime = /^[\w.+-]+\/[\w.+-]+$/.test(contentType) ? contentType : 'application/octet-stream';
  return { kind: /^audio\//.test(mime) ? 'audio' : 'file', mime, w: 0, h: 0 };
}

// The poster of a video: at most 480 wide, in the video's proportions.
function posterSize(f) {
  if (!(f.w > 0 && f.h > 0)) return { w: 480, h: 270 };
  const w = Math.min(480, f.w);
  return { w, h: Math.max(1, Math.round((f.h * w) / f.w)) };
}

const safeName = (name) => String(name || '').replace(/[^\w.-]+/g, '_').replace(/^\.+/, '').slice(0, 120) || 'file';

function createMedia(world) {
  const { data, start, me, tickets, comments, h } = world;
  const { ok, notFound, invalid, paged, serviceDate } = h;
  const run = crypto.randomBytes(4).toString('hex');
  const uploads = new Map(); // id -> {id, name, bytes, kind, mime, w, h}
  const screens = []; // the gallery, in the order of making
  let nextUpload = 1;
  let nextScreen = 701;

  // ---- files of comments ----

  const uploadPath = (u, name) => `${run}/upload-${u.id}/${name || u.name}`;

  function addUpload(part) {
    const bytes = Buffer.from(part.base64, 'base64');
    const u = Object.assign({ id: nextUpload++, name: safeName(part.filename), bytes }, describe(bytes, part.contentType || ''));
    uploads.set(u.id, u);
    return u;
  }

  // A file as the service lists it in "comment_files".
  function uploadJson(ctx, id) {
    const u = uploads.get(id);
    const dot = u.name.lastIndexOf('.');
    const file = { url: h.fileUrl(ctx, uploadPath(u)), sizes: { w: u.w, h: u.h } };
    const info = { file };
    if (u.kind === 'image') {
      info.medium = file;
      info.thumb = file;
    } else if (u.kind === 'video') {
      const poster = posterSize(u);
      info.medium = { url: h.fileUrl(ctx, uploadPath(u, 'poster.png')), sizes: poster };
      info.thumb = info.medium;
    }
    return {
      id: u.id, file_name: u.name, base_name: dot > 0 ? u.name.slice(0, dot) : u.name, size: u.bytes.length,
      mime_type: u.mime, is_image: u.kind === 'image', is_video: u.kind === 'video', is_audio: u.kind === 'audio', info,
    };
  }

  function attach(ctx) {
    const part = ctx.entry.parts.find((p) => p.name === 'files[]' && p.filename);
    if (!part || part.size === 0) return invalid('files', 'Please upload a file.');
    return ok({ comment_files: [uploadJson(ctx, addUpload(part).id)] });
  }

  // The uploads a comment body names ("data-id"), as the comment's files.
  function filesOf(text) {
    const ids = new Set();
    for (const m of String(text).matchAll(/data-id="(\d+)"/g)) if (uploads.has(+m[1])) ids.add(+m[1]);
    return Array.from(ids, (id) => ({ upload: id }));
  }

  // ---- the gallery ----

  (data.gallery || []).forEach((g, i) => {
    screens.push({
      id: nextScreen++, hash: crypto.randomBytes(16).toString('hex'), is_shared: !!g.shared, active: !!g.shared,
      kind: 'image', mime: 'image/png', name: `picture-${i + 1}.png`, w: g.w, h: g.h, seed: g.seed,
      created: start - g.hoursAgo * HOUR, bytes: null,
    });
  });

  const screenPath = (s) => `${run}/draw-${s.id}/${s.name}`;
  const linkOf = (ctx, s) => `${ctx.origin}${LINKS}${s.hash}`;

  function screenJson(ctx, s) {
    const file = { url: h.fileUrl(ctx, screenPath(s)), sizes: { w: s.w, h: s.h } };
    return {
      id: s.id, id_user: me.id, hash: s.hash, type: s.kind, mime_type: s.mime, is_shared: s.is_shared,
      shared_url: s.is_shared ? linkOf(ctx, s) : '', dta_create: serviceDate(s.created), info: { file, thumb: file },
    };
  }

  function listScreens(ctx) {
    const type = ctx.q.get('filters[type]');
    const list = screens.filter((s) => (type !== 'image' && type !== 'video') || s.kind === type)
      .sort((a, b) => b.created - a.created || b.id - a.id);
    return paged(list.map((s) => screenJson(ctx, s)), ctx.q, 'draw_screens');
  }

  function createScreen(ctx) {
    const part = ctx.entry.parts.find((p) => p.name === 'img' && p.filename);
    if (!part || part.size === 0) return invalid('img', 'The file is empty.');
    const bytes = Buffer.from(part.base64, 'base64');
    const what = describe(bytes, part.contentType || '');
    if (what.kind !== 'image' && what.kind !== 'video') return invalid('img', 'Only pictures and videos can be shared.');
    const shared = h.jsonPart(ctx.entry, 'is_shared') === '1';
    const s = Object.assign({
      id: nextScreen++, hash: crypto.randomBytes(16).toString('hex'), is_shared: shared, active: false,
      name: safeName(part.filename), created: world.now(), bytes,
    }, what);
    screens.push(s);
    return ok(screenJson(ctx, s));
  }

  function activate(ctx) {
    const s = screens.find((x) => x.hash === ctx.q.get('hash'));
    if (!s) return notFound();
    s.active = true;
    return ok({});
  }

  function deleteScreens(ctx) {
    const ids = ctx.body().ids;
    if (!Array.isArray(ids)) return invalid('ids', 'Ids must be a list.');
    const gone = new Set(ids.map(String));
    for (let i = screens.length - 1; i >= 0; --i) if (gone.has(String(screens[i].id))) screens.splice(i, 1);
    return ok({});
  }

  // ---- tickets shared by a hash ----

  function sharedComments(ctx) {
    const shared = (data.sharedTickets || []).find((s) => s.hash === ctx.q.get('hash'));
    if (!shared) return notFound();
    const ticket = tickets.filter((t) => t.id_project === shared.project)[shared.ticket];
    const list = comments.filter((c) => c.id_issue === ticket.id)
      .sort((a, b) => a.dta_create - b.dta_create || a.id - b.id)
      .map((c) => h.commentJson(ctx, c));
    return paged(list, ctx.q, 'comments');
  }

  // ---- files and link pages ----

  function screenBytes(s) {
    if (!s.bytes) s.bytes = images.thumbnail(s.seed, s.w, s.h);
    return s.bytes;
  }

  // The bytes of an upload or a gallery entry, {status, bodyBuffer, headers}; null when
  // the name is none of them.
  function file(name) {
    let m = new RegExp(`^${run}/upload-(\\d+)/([^/]+)$`).exec(name);
    const u = m && uploads.get(+m[1]);
    if (u && m[2] === u.name) return { status: 200, bodyBuffer: u.bytes, headers: { 'Content-Type': u.mime } };
    if (u && u.kind === 'video' && m[2] === 'poster.png') {
      const poster = posterSize(u);
      return { status: 200, bodyBuffer: images.thumbnail(u.id, poster.w, poster.h), headers: { 'Content-Type': 'image/png' } };
    }
    m = new RegExp(`^${run}/draw-(\\d+)/([^/]+)$`).exec(name);
    const s = m && screens.find((x) => x.id === +m[1] && x.name === m[2]);
    if (s) return { status: 200, bodyBuffer: screenBytes(s), headers: { 'Content-Type': s.mime } };
    return null;
  }

  const escape = (t) => String(t).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

  // The public page of a shared link: the picture or the video, once the link is active.
  function page(entry, origin) {
    if (entry.method !== 'GET' || !entry.path.startsWith(LINKS)) return null;
    const hash = entry.path.slice(LINKS.length);
    const s = screens.find((x) => x.hash === hash && x.is_shared && x.active);
    const html = (title, body) => Buffer.from('<!DOCTYPE html><html><head><meta charset="utf-8">' +
      `<title>${escape(title)}</title></head><body>${body}</body></html>`);
    if (!s) {
      return { status: 404, bodyBuffer: html('Link not found', '<p>This link is not active.</p>'),
        headers: { 'Content-Type': 'text/html; charset=UTF-8' } };
    }
    const url = escape(h.fileUrl({ origin }, screenPath(s)));
    const body = s.kind === 'video'
      ? `<video controls width="${s.w}" height="${s.h}" src="${url}"></video>`
      : `<img src="${url}" width="${s.w}" height="${s.h}" alt="${escape(s.name)}">`;
    return { status: 200, bodyBuffer: html(`${s.name} - Tavo`, body), headers: { 'Content-Type': 'text/html; charset=UTF-8' } };
  }

  const routes = [
    ['POST', /^\/comments\/create-attachments$/, attach],
    ['GET', /^\/comments\/shared$/, sharedComments],
    ['GET', /^\/draw-screens\/index$/, listScreens],
    ['POST', /^\/draw-screens\/create$/, createScreen],
    ['POST', /^\/draw-screens\/activate$/, activate],
    ['DELETE', /^\/draw-screens\/delete$/, deleteScreens],
  ];
  return { routes, uploadJson, filesOf, file, page };
}

module.exports = { createMedia, pictureSize, videoSize, describe };
