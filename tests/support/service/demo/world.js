'use strict';
// The demo world of the stand-in (server.js --demo): one account, two companies,
// their projects, tickets, comments and users, built from world.json at start and
// changed by the requests of the run (stars, priorities, read marks, comments,
// timers...). Nothing is written to disk; a new run starts from world.json again.
//
// createWorld({now}) returns {answer(entry)}: the reply of a request entry of
// server.js ({status, json | bodyBuffer, headers}), or null when the request is
// outside the world (the server then gives the service's 404).

const crypto = require('crypto');
const data = require('./world.json');
const images = require('./images.js');
const { createMedia } = require('./media.js');
const { route, routes } = require('./routes.js');

const HOUR = 3600 * 1000;
const DAY = 24 * HOUR;
const FILES = '/demo-files/';
const MAX_PER_PAGE = 1000;
const STATUSES = ['open', 'resolved', 'closed'];

// ---- dates ----

const pad = (n) => String(n).padStart(2, '0');

// "yyyy-MM-dd HH:mm:ss" in UTC, the service's form.
function serviceDate(ms) {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ` +
    `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
}

// The date part of a moment seen at the given offset (minutes), "yyyy-MM-dd".
function localDay(ms, offsetMinutes) {
  return new Date(ms + offsetMinutes * 60000).toISOString().slice(0, 10);
}

// "yyyy-MM-dd HH:mm:ss" as UTC; NaN for any other text.
function parseServiceDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$/.exec(String(text || ''));
  if (!m) return NaN;
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]);
}

// "yyyy-MM-ddTHH:mm:ss" (an optional offset is ignored) as a wall time at the
// company's offset; NaN when it does not parse.
function parseLocalIso(text, offsetMinutes) {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?/.exec(String(text || ''));
  if (!m) return NaN;
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) -
    offsetMinutes * 60000;
}

// The client's hash of a task: project, ticket and note.
function noteHash(idProject, idIssue, note) {
  const text = `${idProject == null ? '' : idProject}|${idIssue == null ? '' : idIssue}|${note || ''}`;
  return crypto.createHash('md5').update(text, 'utf8').digest('hex');
}

const asInt = (v) => (typeof v === 'number' && Number.isInteger(v) ? v
  : typeof v === 'string' && /^-?\d+$/.test(v.trim()) ? Number(v) : NaN);
const asBool = (v) => v === true || v === 1 || v === '1' || v === 'true';

// ---- replies ----

const ok = (json, headers) => ({ status: 200, json, headers: headers || {} });
const notFound = () => ({
  status: 404,
  json: { name: 'Not Found', message: 'Page not found.', code: 0, status: 404 },
});
const invalid = (field, message) => ({ status: 417, json: { first_errors: { [field]: message } } });

// One page of `list` as the query asks, with the paging headers the client reads.
function paged(list, q, key) {
  const perPage = Math.min(MAX_PER_PAGE, Math.max(1, asInt(q.get('per-page')) || 20));
  const page = Math.max(1, asInt(q.get('page')) || 1);
  const total = list.length;
  const pageCount = Math.ceil(total / perPage);
  return ok({ [key]: list.slice((page - 1) * perPage, page * perPage) }, {
    'X-Pagination-Total-Count': String(total),
    'X-Pagination-Page-Count': String(pageCount),
    'X-Pagination-Current-Page': String(page),
    'X-Pagination-Per-Page': String(perPage),
  });
}

function createWorld(options) {
  const now = (options && options.now) || Date.now;
  const start = now();
  const today = start - (start % DAY);
  const account = data.account;
  const users = new Map(data.users.map((u) => [u.id, u]));
  const companies = new Map(data.companies.map((c) => [c.id, c]));
  const projects = new Map(data.projects.map((p) => [p.id, p]));
  const me = users.get(account.userId);
  const ids = { category: 1, comment: 1, timer: 1, screen: 1 };
  const numbers = new Map(); // company id -> last ticket number
  const categories = [];
  const tickets = [];
  const comments = [];
  const timers = [];
  const screens = [];
  const activities = [];
  let clientSettings = [];

  const nextNumber = (idCompany) => {
    const n = (numbers.get(idCompany) || 0) + 1;
    numbers.set(idCompany, n);
    return n;
  };

  // ---- the world from world.json ----

  for (const p of data.projects) {
    for (const [names, auto] of [[p.categories, false], [p.suggested, true]]) {
      for (const name of names) {
        categories.push({ id: ids.category++, id_project: p.id, name, cnt_use: 0, is_auto: auto });
      }
    }
    const own = categories.filter((c) => c.id_project === p.id && !c.is_auto);
    const members = companies.get(p.id_company).members;
    const list = [].concat(
      p.open.map((name) => [name, 'open']),
      p.resolved.map((name) => [name, 'resolved']),
      p.closed.map((name) => [name, 'closed']));
    list.forEach(([name, status], j) => {
      const created = start - (j + 1) * 7 * HOUR - p.id * 3 * HOUR;
      const category = j % 5 === 4 || own.length === 0 ? null : own[j % own.length];
      if (category) category.cnt_use += 1;
      tickets.push({
        id: 5000 + tickets.length + 1,
        id_company: p.id_company,
        id_project: p.id,
        number: nextNumber(p.id_company),
        name,
        description: `${name}. Found while testing the ${p.name.toLowerCase()} build; details in the comments.`,
        status,
        id_user: members[(j + 1) % members.length],
        id_assigned_user: j % 4 === 3 ? null : members[j % members.length],
        id_category: category ? category.id : null,
        priority_weight: 22 + ((j * 3 + p.id) % 8),
        is_bug: (j + p.id) % 4 === 1,
        is_starred: status === 'open' && j % 6 === 2,
        is_block_due_on: false,
        dta_due_on: j % 7 === 5 ? serviceDate(today + (j - 3) * DAY).slice(0, 10) + ' 00:00:00' : null,
        dta_create: created,
        dta_last_event: created,
        estimated_time: (j % 3) * 3600,
        percent_done: status === 'open' ? (j * 10) % 100 : 100,
        thumb: j % 3 === 0,
        watchersExclude: [],
      });
    });
  }

  const projectTickets = (idProject) => tickets.filter((t) => t.id_project === idProject);

  for (const block of data.comments) {
    const ticket = projectTickets(block.project)[block.ticket];
    block.items.forEach((item, k) => {
      const id = ids.comment++;
      const created = start - item.hours * HOUR;
      // A picture is a file of the comment; its address is made per request.
      const files = [];
      let text = `<div data-uid="s${id}-1">${item.text}</div>`;
      if (item.picture) {
        const p = item.picture;
        const fileId = 5000 + id;
        files.push({ id: fileId, is_image: true, w: p.w, h: p.h });
        const caption = p.caption ? `<div class="bu-image-comment">${p.caption}</div>` : '';
        text += `<div data-uid="s${id}-2" class="bu-image-wrapper"><img class="bu-image" data-id="${fileId}" ` +
          `src="{files}picture-${fileId}-${p.w}x${p.h}.png" width="${p.w}" height="${p.h}" />${caption}</div>`;
      }
      comments.push({
        id, id_issue: ticket.id, id_user: item.user, type: 'simple', depth: item.depth || 1,
        text, is_read: item.read, is_active: true, is_edited: false,
        dta_create: created, sections: k === 0 ? [`s${id}-1`] : [], comment_files: files,
        seen_by: (item.seen || []).map((u) => ({ id_user: u })),
      });
      ticket.dta_last_event = Math.max(ticket.dta_last_event, created);
    });
  }

  for (const t of data.pastTimers) {
    const ticket = projectTickets(t.project)[t.ticket];
    const begin = today - t.daysAgo * DAY + t.hour * HOUR;
    timers.push({
      id: ids.timer++, id_user: t.user, id_company: ticket.id_company, id_issue: ticket.id,
      id_project: ticket.id_project, dta_start: begin, dta_end: begin + t.minutes * 60000,
      note: '', is_bug: !!t.bug,
    });
  }

  // ---- JSON of the entities ----

  const fileUrl = (ctx, name) => `${ctx.origin}${FILES}${name}`;

  function userJson(ctx, u) {
    const running = timers.find((t) => t.id_user === u.id && t.dta_end === null);
    return {
      id: u.id, id_company: u.id_company, role: u.role, name: u.name, email: u.email,
      avatar_url: fileUrl(ctx, `avatar-${u.id}.png`), email_signature: '', settings_md5: '',
      is_online: u.id === me.id || u.id % 2 === 0 ? 1 : 0, timezone_offset: companies.get(u.id_company).timezone_offset,
      dta_activity: serviceDate(start - (u.id % 5) * HOUR),
      is_timer_online: running ? 1 : 0, id_issue_working: running && running.id_issue ? running.id_issue : null,
    };
  }

  function companyJson(c) {
    const { members, ...rest } = c;
    return rest;
  }

  function projectJson(ctx, p) {
    return {
      id: p.id, name: p.name, uid: p.uid, logo_url: fileUrl(ctx, `logo-${p.id}.png`),
      position: p.id, is_active: true, is_owner_watcher: false, id_channel: 100 + p.id,
    };
  }

  const unreadOf = (ticket) =>
    comments.filter((c) => c.id_issue === ticket.id && !c.is_read && c.id_user !== me.id).length;

  function spentOf(ticket, bugOnly) {
    let sum = 0;
    for (const t of timers) {
      if (t.id_issue === ticket.id && t.dta_end !== null && (!bugOnly || t.is_bug)) {
        sum += Math.max(0, Math.round((t.dta_end - t.dta_start) / 1000));
      }
    }
    return sum;
  }

  function ticketJson(ctx, t) {
    const category = categories.find((c) => c.id === t.id_category);
    const author = users.get(t.id_user);
    const assignee = users.get(t.id_assigned_user);
    const unread = unreadOf(t);
    const thumb = (w, h) => (t.thumb ? { url: fileUrl(ctx, `thumb-${t.id}-${w}x${h}.png`), sizes: { w, h } } : null);
    return {
      id: t.id, id_company: t.id_company, id_project: t.id_project, number: t.number,
      name: t.name, tag1: category ? category.name : '', description: t.description,
      id_user: t.id_user, author_name: author ? author.name : '',
      id_assigned_user: t.id_assigned_user, assignee_name: assignee ? assignee.name : '',
      id_category: t.id_category, category_name: category ? category.name : '',
      priority_weight: t.priority_weight, is_bug: t.is_bug, is_block_due_on: t.is_block_due_on,
      dta_due_on: t.dta_due_on, dta_create: serviceDate(t.dta_create),
      dta_last_event: serviceDate(t.dta_last_event), status: t.status, is_open: t.status === 'open',
      is_recently_resolved: t.status === 'resolved', thumb: thumb(160, 100), thumb_medium: thumb(480, 300),
      is_starred: t.is_starred, unread_events: unread, is_read: unread === 0,
      spent_time: spentOf(t, false), spent_time_bugs: spentOf(t, true),
      estimated_time: t.estimated_time, percent_done: t.percent_done, device: '',
      watchersExclude: t.watchersExclude.map((id) => ({ id_user: id })),
    };
  }

  function commentJson(ctx, c) {
    const author = users.get(c.id_user);
    return Object.assign({}, c, {
      dta_create: serviceDate(c.dta_create),
      author_name: author ? author.name : '',
      author_avatar: author ? fileUrl(ctx, `avatar-${author.id}.png`) : '',
      sections: c.sections.slice(),
      text: c.text.split('{files}').join(fileUrl(ctx, '')),
      comment_files: c.comment_files.map((f) => (f.upload ? media.uploadJson(ctx, f.upload) : f.is_image ? {
        id: f.id, is_image: true, file_name: `picture-${f.id}.png`,
        info: {
          file: { url: fileUrl(ctx, `picture-${f.id}-${f.w}x${f.h}.png`), sizes: { w: f.w, h: f.h } },
          medium: { url: fileUrl(ctx, `picture-${f.id}-${f.w}x${f.h}.png`), sizes: { w: f.w, h: f.h } },
        },
      } : f)),
    });
  }

  function timerJson(t) {
    const spent = t.dta_end === null ? 0 : Math.max(0, Math.round((t.dta_end - t.dta_start) / 1000));
    return {
      id: t.id, id_user: t.id_user, id_issue: t.id_issue, id_project: t.id_project,
      dta_start: serviceDate(t.dta_start), dta_end: t.dta_end === null ? null : serviceDate(t.dta_end),
      spent_sec: spent, is_bug: t.is_bug, note: t.note, note_hash: noteHash(t.id_project, t.id_issue, t.note),
    };
  }

  function appInit(ctx) {
    const company = ctx.company;
    return {
      user: userJson(ctx, me),
      user_settings: {
        hide_inactive_users: false, hide_inactive_projects: false, submit_key: 'Ctrl+Enter',
        email_signature: '', lang: 'en-US', issues_thumb: 'small', tasks_with_event_on_top: true,
        is_preview_in_notification: true, is_sound_on_notification: false, is_show_hidden_chats: false,
        mute_until_period: 0,
      },
      // The rights are those of the company the request names.
      auth_items: { owner: company.id_user === me.id, coder: true },
      user_settings_global: { client_settings: clientSettings },
      companies: data.companies.filter((c) => c.members.includes(me.id)).map(companyJson),
      hidden_projects: data.hiddenProjects.slice(),
    };
  }

  // ---- look-ups in the request's company ----

  const companyTickets = (ctx) => tickets.filter((t) => t.id_company === ctx.company.id);
  const ticketById = (ctx, id) => companyTickets(ctx).find((t) => t.id === asInt(id));
  const ticketByNumber = (ctx, n) => companyTickets(ctx).find((t) => t.number === asInt(n));
  const projectOf = (ctx, id) => {
    const p = projects.get(asInt(id));
    return p && p.id_company === ctx.company.id ? p : null;
  };
  const commentById = (ctx, id) => comments.find((c) => c.id === asInt(id) && ticketById(ctx, c.id_issue));

  function sortTickets(list, sort) {
    const value = (t, key) => {
      if (key === 'is_unread') return unreadOf(t) > 0 ? 1 : 0;
      const v = t[key];
      return typeof v === 'boolean' ? Number(v) : v === null || v === undefined ? -Infinity : v;
    };
    const keys = String(sort || '').split(',').filter(Boolean)
      .map((k) => (k.startsWith('-') ? { key: k.slice(1), dir: -1 } : { key: k, dir: 1 }));
    return list.slice().sort((a, b) => {
      for (const { key, dir } of keys) {
        const x = value(a, key);
        const y = value(b, key);
        if (x < y) return -dir;
        if (x > y) return dir;
      }
      return b.id - a.id;
    });
  }

  function filteredTickets(ctx) {
    const f = (k) => ctx.q.get(`filters[${k}]`);
    let list = companyTickets(ctx);
    if (f('is_open') !== null) list = list.filter((t) => (t.status === 'open') === asBool(f('is_open')));
    if (f('id_project') !== null) list = list.filter((t) => t.id_project === asInt(f('id_project')));
    if (f('id_assigned_user') !== null) list = list.filter((t) => t.id_assigned_user === asInt(f('id_assigned_user')));
    if (f('keyword')) {
      const word = f('keyword').toLowerCase();
      list = list.filter((t) => t.name.toLowerCase().includes(word) ||
        t.description.toLowerCase().includes(word) || String(t.number) === word);
    }
    return sortTickets(list, ctx.q.get('sort'));
  }

  // The user's timers of the request's company from a wall time of that company on.
  function userTimers(ctx, fromText) {
    const offset = ctx.company.timezone_offset;
    const from = fromText ? parseLocalIso(fromText, offset) : -Infinity;
    const user = asInt(ctx.q.get('filters[id_user]'));
    return timers.filter((t) => t.id_company === ctx.company.id && t.dta_start >= from &&
      (Number.isNaN(user) || t.id_user === user));
  }

  // Seconds of each timer per day of the company's calendar; a timer over a
  // midnight gives each day its part.
  function perDay(list, offset) {
    const days = new Map();
    for (const t of list) {
      if (t.dta_end === null) continue;
      let from = t.dta_start;
      while (from < t.dta_end) {
        const day = localDay(from, offset);
        const nextMidnight = Date.parse(`${day}T00:00:00Z`) + DAY - offset * 60000;
        const to = Math.min(t.dta_end, nextMidnight);
        const entry = days.get(day) || { spent_sec: 0, spent_sec_bug: 0 };
        const seconds = Math.round((to - from) / 1000);
        entry.spent_sec += seconds;
        if (t.is_bug) entry.spent_sec_bug += seconds;
        days.set(day, entry);
        from = to;
      }
    }
    return Array.from(days.keys()).sort().map((date) => ({ date, data: [days.get(date)] }));
  }

  function jsonPart(entry, name) {
    const part = entry.parts.find((p) => p.name === name && !p.filename);
    return part ? Buffer.from(part.base64, 'base64').toString('utf8') : null;
  }

  function image(name) {
    let m = /^logo-(\d+)\.png$/.exec(name);
    if (m && projects.has(+m[1])) {
      const p = projects.get(+m[1]);
      return images.logo(p.color, p.shape);
    }
    m = /^avatar-(\d+)\.png$/.exec(name);
    if (m && users.has(+m[1])) return images.avatar(users.get(+m[1]).color);
    m = /^picture-(\d+)-(160x100|480x300)\.png$/.exec(name);
    if (m) {
      const [w, h] = m[2].split('x').map(Number);
      return images.thumbnail(+m[1], w, h);
    }
    m = /^thumb-(\d+)-(160x100|480x300)\.png$/.exec(name);
    const t = m && tickets.find((x) => x.id === +m[1] && x.thumb);
    if (t) {
      const [w, h] = m[2].split('x').map(Number);
      return images.thumbnail(t.id, w, h);
    }
    return null;
  }

  const fileCache = new Map();
  function file(name) {
    const media = mediaFile(name);
    if (media) return media;
    if (!fileCache.has(name)) fileCache.set(name, image(name));
    const bytes = fileCache.get(name);
    return bytes ? { status: 200, bodyBuffer: bytes, headers: { 'Content-Type': 'image/png' } } : null;
  }

  // ---- the endpoints ----

  const state = {
    account, me, users, companies, projects, categories, tickets, comments, timers, screens,
    activities, ids, now,
    getSettings: () => clientSettings,
    setSettings: (list) => { clientSettings = list; },
  };
  const helpers = {
    ok, notFound, invalid, paged, asInt, asBool, serviceDate, parseServiceDate, STATUSES,
    appInit, userJson, companyJson, projectJson, ticketJson, commentJson, timerJson, fileUrl,
    companyTickets, ticketById, ticketByNumber, projectOf, commentById, filteredTickets,
    userTimers, perDay, jsonPart, nextNumber, unreadOf, noteHash,
  };
  const media = createMedia({ data, start, me, tickets, comments, now, h: helpers });
  helpers.filesOf = media.filesOf;
  const mediaFile = media.file;
  const table = routes(state, helpers).concat(media.routes);

  function companyOf(entry) {
    const uid = entry.headers['client-company'];
    for (const c of companies.values()) if (uid && c.uid === uid && c.members.includes(me.id)) return c;
    return companies.get(me.id_company);
  }

  function answer(entry) {
    const host = entry.headers.host || '127.0.0.1';
    if (entry.method === 'GET' && entry.path.startsWith(FILES)) return file(entry.path.slice(FILES.length));
    const link = media.page(entry, `${entry.tls ? 'https' : 'http'}://${host}`);
    if (link) return link;
    if (!entry.path.startsWith('/v2/')) return null;
    const ctx = {
      entry,
      q: new URL('http://x/?' + entry.query).searchParams,
      company: companyOf(entry),
      origin: `${entry.tls ? 'https' : 'http'}://${host}`,
      body: () => {
        try {
          const v = JSON.parse(entry.body);
          return v && typeof v === 'object' ? v : {};
        } catch (e) {
          return {};
        }
      },
    };
    return route(table, entry.method, entry.path.slice(3), ctx);
  }

  return { answer };
}

module.exports = { createWorld, serviceDate, parseServiceDate, noteHash };
