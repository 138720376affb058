'use strict';
// The endpoints of the demo world (see world.js): each entry is a method, a path
// pattern under the API prefix and a handler (ctx, match) => reply. A handler
// changes the world's state in place, so a change is seen by every later request.

function route(table, method, path, ctx) {
  for (const [m, pattern, handler] of table) {
    if (m !== method) continue;
    const match = pattern.exec(path);
    if (match) return handler(ctx, match);
  }
  return null;
}

function routes(state, h) {
  const { me, users, categories, tickets, comments, timers, screens, activities, ids } = state;
  const { ok, notFound, invalid, asInt, asBool } = h;

  // ---- account ----

  function login(ctx) {
    const body = ctx.body();
    const email = typeof body.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (!email) return invalid('email', 'Email cannot be blank.');
    if (email !== state.account.email || body.password !== state.account.password) {
      return invalid('password', 'Incorrect email or password.');
    }
    return ok({ token: state.account.token, app_init: h.appInit(ctx) });
  }

  function usersOf(ctx, idProject) {
    const project = idProject === null ? null : h.projectOf(ctx, idProject);
    if (idProject !== null && !project) return null;
    return ctx.company.members.map((id) => h.userJson(ctx, users.get(id)));
  }

  // ---- tickets ----

  function changeTicket(ctx, change) {
    const ticket = h.ticketById(ctx, ctx.q.get('id'));
    if (!ticket) return notFound();
    const failed = change(ticket, ctx.body());
    return failed || ok({ issue: h.ticketJson(ctx, ticket) });
  }

  function putTicket(ctx, m) {
    const ticket = h.ticketById(ctx, m[1]);
    if (!ticket) return notFound();
    const body = ctx.body();
    if ('name' in body) {
      const name = typeof body.name === 'string' ? body.name.trim() : '';
      if (!name) return invalid('name', 'Name cannot be blank.');
      ticket.name = name;
    }
    if ('is_bug' in body) ticket.is_bug = asBool(body.is_bug);
    if ('id_category' in body) {
      const id = asInt(body.id_category);
      if (id === 0) ticket.id_category = null;
      else if (categories.some((c) => c.id === id && c.id_project === ticket.id_project)) ticket.id_category = id;
      else return invalid('id_category', 'Category not found.');
    }
    return ok({ issue: h.ticketJson(ctx, ticket) });
  }

  function createTicket(ctx) {
    const body = ctx.body();
    const project = h.projectOf(ctx, body.id_project);
    if (!project) return invalid('id_project', 'Project not found.');
    const name = typeof body.name === 'string' ? body.name.trim() : '';
    if (!name) return invalid('name', 'Name cannot be blank.');
    const weight = asInt(body.priority_weight);
    const at = state.now();
    const ticket = {
      id: 5000 + tickets.length + 1, id_company: project.id_company, id_project: project.id,
      number: h.nextNumber(project.id_company), name, description: '', status: 'open',
      id_user: me.id, id_assigned_user: null,
      id_category: categories.some((c) => c.id === asInt(body.id_category) && c.id_project === project.id)
        ? asInt(body.id_category) : null,
      priority_weight: weight >= 22 && weight <= 29 ? weight : 24, is_bug: asBool(body.is_bug),
      is_starred: false, is_block_due_on: false, dta_due_on: null, dta_create: at, dta_last_event: at,
      estimated_time: 0, percent_done: 0, thumb: false, watchersExclude: [],
    };
    tickets.push(ticket);
    const text = body.comment && typeof body.comment.text === 'string' ? body.comment.text : '';
    if (text) addComment(ticket, text, 1);
    return ok({ issue: h.ticketJson(ctx, ticket) });
  }

  // ---- comments ----

  function addComment(ticket, text, depth, extra) {
    const at = state.now();
    // The files the body names become the comment's files, as the service does.
    const comment = Object.assign({
      id: ids.comment++, id_issue: ticket.id, id_user: me.id, type: 'simple', depth, text,
      is_read: true, is_active: true, is_edited: false, dta_create: at, sections: [],
      comment_files: h.filesOf(text), seen_by: [],
    }, extra || {});
    comments.push(comment);
    ticket.dta_last_event = at;
    return comment;
  }

  function ticketComments(ctx) {
    const ticket = h.ticketByNumber(ctx, ctx.q.get('number'));
    if (!ticket) return notFound();
    const list = comments.filter((c) => c.id_issue === ticket.id)
      .sort((a, b) => a.dta_create - b.dta_create || a.id - b.id)
      .map((c) => h.commentJson(ctx, c));
    return h.paged(list, ctx.q, 'comments');
  }

  function createComment(ctx) {
    const ticket = h.ticketById(ctx, ctx.q.get('id_issue'));
    if (!ticket) return notFound();
    const text = ctx.body().text;
    if (typeof text !== 'string' || !text.trim()) return invalid('text', 'Text cannot be blank.');
    return ok({ comment: h.commentJson(ctx, addComment(ticket, text, 1)) });
  }

  function reply(ctx) {
    const parent = h.commentById(ctx, ctx.q.get('id_comment'));
    if (!parent) return notFound();
    const text = ctx.body().text;
    if (typeof text !== 'string' || !text.trim()) return invalid('text', 'Text cannot be blank.');
    const ticket = tickets.find((t) => t.id === parent.id_issue);
    const comment = addComment(ticket, text, parent.depth + 1,
      { id_parent: parent.id, uid_section: ctx.q.get('uid_section') || '' });
    return ok({ comment: h.commentJson(ctx, comment) });
  }

  function readByComment(ctx) {
    const comment = h.commentById(ctx, ctx.body().id_comment);
    if (!comment) return notFound();
    comment.is_read = true;
    return ok({});
  }

  function starSection(ctx) {
    const comment = h.commentById(ctx, ctx.q.get('id'));
    if (!comment) return notFound();
    const body = ctx.body();
    const uid = typeof body.uid_section === 'string' ? body.uid_section : '';
    if (!uid) return invalid('uid_section', 'Section cannot be blank.');
    comment.sections = comment.sections.filter((s) => s !== uid);
    if (asBool(body.is_starred)) comment.sections.push(uid);
    return ok({});
  }

  function unreadCounts(ctx) {
    const counts = new Map();
    for (const t of h.companyTickets(ctx)) {
      const n = h.unreadOf(t);
      if (n > 0) counts.set(t.id_project, (counts.get(t.id_project) || 0) + n);
    }
    return ok({ counts_by_project: Array.from(counts, ([id, n]) => ({ id_project: String(id), count: String(n) })) });
  }

  // ---- categories ----

  function listCategories(ctx) {
    const project = h.projectOf(ctx, ctx.q.get('filters[id_project]'));
    if (!project) return ok({ categories: [] });
    const auto = asBool(ctx.q.get('filters[is_auto]'));
    return ok({ categories: categories.filter((c) => c.id_project === project.id && c.is_auto === auto)
      .map(({ id, name, cnt_use }) => ({ id, name, cnt_use })) });
  }

  function createCategory(ctx) {
    const body = ctx.body();
    const project = h.projectOf(ctx, body.id_project);
    if (!project) return invalid('id_project', 'Project not found.');
    const name = typeof body.name === 'string' ? body.name.trim() : '';
    if (!name) return invalid('name', 'Name cannot be blank.');
    if (categories.some((c) => c.id_project === project.id && c.name.toLowerCase() === name.toLowerCase())) {
      return invalid('name', `Name "${name}" has already been taken.`);
    }
    const category = { id: ids.category++, id_project: project.id, name, cnt_use: Math.max(0, asInt(body.cnt_use) || 0), is_auto: false };
    categories.push(category);
    return ok({ category: { id: category.id, name: category.name } });
  }

  const categoryOf = (ctx, id) => categories.find((c) => c.id === asInt(id) && h.projectOf(ctx, c.id_project));
  const idList = (body) => (Array.isArray(body.ids) ? body.ids.map(asInt) : []);

  function changeCategory(ctx, m) {
    const category = categoryOf(ctx, m[1]);
    if (!category) return notFound();
    const body = ctx.body();
    if ('name' in body) {
      const name = typeof body.name === 'string' ? body.name.trim() : '';
      if (!name) return invalid('name', 'Name cannot be blank.');
      category.name = name;
    }
    if ('cnt_use' in body) category.cnt_use = Math.max(0, asInt(body.cnt_use) || 0);
    return ok({});
  }

  function deleteCategories(ctx) {
    const gone = new Set(idList(ctx.body()).filter((id) => categoryOf(ctx, id)));
    for (let i = categories.length - 1; i >= 0; --i) if (gone.has(categories[i].id)) categories.splice(i, 1);
    for (const t of tickets) if (gone.has(t.id_category)) t.id_category = null;
    return ok({});
  }

  function livenUp(ctx) {
    for (const id of idList(ctx.body())) {
      const category = categoryOf(ctx, id);
      if (category) category.is_auto = false;
    }
    return ok({});
  }

  // ---- tracking ----

  const timerById = (id) => timers.find((t) => t.id === asInt(id) && t.id_user === me.id);

  function createTimer(ctx) {
    const body = ctx.body();
    const begin = h.parseServiceDate(body.dta_start);
    if (Number.isNaN(begin)) return invalid('dta_start', 'Start is invalid.');
    const end = body.dta_end === undefined || body.dta_end === null || body.dta_end === ''
      ? null : h.parseServiceDate(body.dta_end);
    if (Number.isNaN(end) || (end !== null && end < begin)) return invalid('dta_end', 'End is invalid.');
    let ticket = null;
    if (body.id_issue !== undefined) {
      ticket = tickets.find((t) => t.id === asInt(body.id_issue));
      if (!ticket) return invalid('id_issue', 'Ticket not found.');
    }
    const idProject = ticket ? ticket.id_project : body.id_project !== undefined ? asInt(body.id_project) : null;
    if (idProject !== null && !state.projects.has(idProject)) return invalid('id_project', 'Project not found.');
    const timer = {
      id: ids.timer++, id_user: me.id,
      id_company: idProject !== null ? state.projects.get(idProject).id_company : ctx.company.id,
      id_issue: ticket ? ticket.id : null, id_project: idProject, dta_start: begin, dta_end: end,
      note: typeof body.note === 'string' ? body.note : '', is_bug: body.is_bug === true,
    };
    timers.push(timer);
    return ok({ timer: h.timerJson(timer) });
  }

  function setEnd(timer, text) {
    const end = h.parseServiceDate(text);
    if (Number.isNaN(end) || end < timer.dta_start) return invalid('dta_end', 'End is invalid.');
    timer.dta_end = end;
    return null;
  }

  function endTimer(ctx) {
    const timer = timerById(ctx.q.get('id'));
    if (!timer) return notFound();
    return setEnd(timer, ctx.body().dta_end) || ok(h.timerJson(timer));
  }

  function changeTimer(ctx, m) {
    const timer = timerById(m[1]);
    if (!timer) return notFound();
    const body = ctx.body();
    if (typeof body.note === 'string') timer.note = body.note;
    if ('is_bug' in body) timer.is_bug = asBool(body.is_bug);
    if ('dta_end' in body) {
      const failed = setEnd(timer, body.dta_end);
      if (failed) return failed;
    }
    return ok({ timer: h.timerJson(timer) });
  }

  function screenshot(ctx) {
    const timer = timerById(ctx.q.get('id_timer'));
    if (!timer) return notFound();
    const file = ctx.entry.parts.find((p) => p.name === 'file' && p.filename);
    if (!file || file.size === 0) return invalid('file', 'Please upload a file.');
    const screen = { id: ids.screen++, id_timer: timer.id, dta: h.jsonPart(ctx.entry, 'dta'), size: file.size,
      is_instant: h.jsonPart(ctx.entry, 'is_instant') === '1' };
    screens.push(screen);
    return ok({ screen: { id: screen.id } });
  }

  function activity(ctx) {
    const timer = timerById(ctx.q.get('id_timer'));
    if (!timer) return notFound();
    activities.push(Object.assign({ id_timer: timer.id }, ctx.body()));
    return ok({});
  }

  function issuesStats(ctx) {
    const hash = ctx.q.get('filters[note_hash]');
    const bugOnly = asBool(ctx.q.get('filters[is_bug]'));
    const list = h.userTimers(ctx, ctx.q.get('filters[dta_from]')).filter((t) =>
      t.dta_end !== null && (!hash || h.noteHash(t.id_project, t.id_issue, t.note) === hash) && (!bugOnly || t.is_bug));
    if (list.length === 0) return ok({ timers: [] });
    const first = list[0];
    const spent = list.reduce((s, t) => s + Math.round((t.dta_end - t.dta_start) / 1000), 0);
    return ok({ timers: [{ note_hash: hash || '', id_issue: first.id_issue, id_project: first.id_project, spent_sec: spent }] });
  }

  function listTimers(ctx) {
    const list = h.userTimers(ctx, ctx.q.get('filters[dta_from]'))
      .sort((a, b) => b.dta_start - a.dta_start).map(h.timerJson);
    return h.paged(list, ctx.q, 'timers');
  }

  function aggregate(ctx) {
    const days = h.perDay(h.userTimers(ctx, ctx.q.get('filters[dta_from]')), ctx.company.timezone_offset);
    return h.paged(days, ctx.q, 'timers');
  }

  return [
    ['POST', /^\/auth\/login$/, login],
    ['GET', /^\/auth\/init$/, (ctx) => ok(h.appInit(ctx))],
    ['POST', /^\/forgot-password$/, () => ok({})],
    ['GET', /^\/users\/profile$/, (ctx) => ok({ user: h.userJson(ctx, me) })],
    ['GET', /^\/users\/foreign$/, (ctx) => ok({ users: String(ctx.q.get('ids') || '').split(',')
      .map(asInt).filter((id) => users.has(id)).map((id) => h.userJson(ctx, users.get(id))) })],
    ['GET', /^\/users\/by-project$/, (ctx) => {
      const list = usersOf(ctx, ctx.q.get('id'));
      return list ? h.paged(list, ctx.q, 'users') : notFound();
    }],
    ['GET', /^\/users\/(\d+)$/, (ctx, m) => (users.has(+m[1]) ? ok({ user: h.userJson(ctx, users.get(+m[1])) }) : notFound())],
    ['GET', /^\/settings-global$/, () => ok({ client_settings: state.getSettings() })],
    ['PUT', /^\/settings-global\/update$/, (ctx) => {
      const list = ctx.body().client_settings;
      if (!Array.isArray(list)) return invalid('client_settings', 'Settings must be a list.');
      state.setSettings(list);
      return ok({});
    }],
    ['POST', /^\/tech\/log-tracker$/, () => ok({})],

    ['GET', /^\/projects$/, (ctx) => h.paged(Array.from(state.projects.values())
      .filter((p) => p.id_company === ctx.company.id).map((p) => h.projectJson(ctx, p)), ctx.q, 'projects')],
    ['GET', /^\/issues$/, (ctx) => h.paged(h.filteredTickets(ctx).map((t) => h.ticketJson(ctx, t)), ctx.q, 'issues')],
    ['POST', /^\/issues$/, createTicket],
    ['GET', /^\/issues\/view$/, (ctx) => {
      const ticket = h.ticketByNumber(ctx, ctx.q.get('number'));
      return ticket ? ok({ issue: h.ticketJson(ctx, ticket) }) : notFound();
    }],
    ['GET', /^\/issues\/with-unread-events$/, (ctx) => h.paged(h.companyTickets(ctx)
      .filter((t) => h.unreadOf(t) > 0).map((t) => h.ticketJson(ctx, t)), ctx.q, 'issues')],
    ['PUT', /^\/issues\/status$/, (ctx) => changeTicket(ctx, (t, b) => {
      if (!h.STATUSES.includes(b.status)) return invalid('status', 'Status is invalid.');
      t.status = b.status;
      return null;
    })],
    ['PUT', /^\/issues\/assign$/, (ctx) => changeTicket(ctx, (t, b) => {
      const id = asInt(b.id_assigned_user);
      if (id === 0) t.id_assigned_user = null;
      else if (ctx.company.members.includes(id)) t.id_assigned_user = id;
      else return invalid('id_assigned_user', 'User not found.');
      return null;
    })],
    ['PUT', /^\/issues\/change-block-due-on$/, (ctx) => changeTicket(ctx, (t, b) => {
      t.is_block_due_on = asBool(b.is_block_due_on);
      return null;
    })],
    ['PUT', /^\/issues\/due-on$/, (ctx) => changeTicket(ctx, (t, b) => {
      if (b.dta_due_on === null || b.dta_due_on === '') t.dta_due_on = null;
      else if (Number.isNaN(h.parseServiceDate(b.dta_due_on))) return invalid('dta_due_on', 'Date is invalid.');
      else t.dta_due_on = b.dta_due_on;
      return null;
    })],
    ['PUT', /^\/issues\/watchers$/, (ctx) => changeTicket(ctx, (t, b) => {
      const add = Array.isArray(b.id_watchers_exclude_add) ? b.id_watchers_exclude_add.map(asInt) : [];
      const del = new Set(Array.isArray(b.id_watchers_exclude_del) ? b.id_watchers_exclude_del.map(asInt) : []);
      t.watchersExclude = t.watchersExclude.filter((id) => !del.has(id));
      for (const id of add) if (users.has(id) && !t.watchersExclude.includes(id)) t.watchersExclude.push(id);
      return null;
    })],
    ['PUT', /^\/issues\/starred$/, (ctx) => changeTicket(ctx, (t, b) => {
      t.is_starred = asBool(b.is_starred);
      return null;
    })],
    ['PUT', /^\/issues\/priority$/, (ctx) => changeTicket(ctx, (t, b) => {
      const weight = asInt(b.priority_weight);
      if (!(weight >= 22 && weight <= 29)) return invalid('priority_weight', 'Priority is invalid.');
      t.priority_weight = weight;
      return null;
    })],
    ['PUT', /^\/issues\/(\d+)$/, putTicket],

    ['GET', /^\/categories$/, listCategories],
    ['POST', /^\/categories$/, createCategory],
    ['PUT', /^\/categories\/delete$/, deleteCategories],
    ['PUT', /^\/categories\/liven-up$/, livenUp],
    ['PUT', /^\/categories\/(\d+)$/, changeCategory],

    ['GET', /^\/comments\/index$/, ticketComments],
    ['GET', /^\/comments\/(\d+)$/, (ctx, m) => {
      const comment = h.commentById(ctx, m[1]);
      return comment ? ok({ comment: h.commentJson(ctx, comment) }) : notFound();
    }],
    ['POST', /^\/comments\/create$/, createComment],
    ['POST', /^\/comments\/reply$/, reply],
    ['PUT', /^\/comments\/starred-section$/, starSection],
    ['PUT', /^\/events\/read-by-comment$/, readByComment],
    ['GET', /^\/events\/counts-by-project-unread$/, unreadCounts],

    ['POST', /^\/timers$/, createTimer],
    ['GET', /^\/timers$/, listTimers],
    ['PUT', /^\/timers\/change-dta-end$/, endTimer],
    ['GET', /^\/timers\/aggregate$/, aggregate],
    ['GET', /^\/timers\/issues-stats$/, issuesStats],
    ['PUT', /^\/timers\/(\d+)$/, changeTimer],
    ['POST', /^\/timers-screens\/create$/, screenshot],
    ['POST', /^\/timers-activity-input\/create$/, activity],
  ];
}

module.exports = { route, routes };
