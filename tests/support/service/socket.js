'use strict';
// Socket half of the stand-in: the real socket.io server (Engine.IO protocol 3
// accepted, as the client speaks it) on the API server, at "/socket.io/".
//
// Control endpoints (JSON in and out, under /__control/socket/):
//   POST config   {pingInterval, pingTimeout}   Engine.IO timing of later connections
//   POST emit     {event, data, [to]}           socket.io event to every client, or to
//                                               the clients opened with uid `to`
//   POST raw      {text, [to]}                  one raw WebSocket text frame
//   POST drop     {}                            close every client connection
//   POST silence  {on}                          stop (or resume) answering pings
//   POST reset    {}                            forget closed connections and events,
//                                               resume answering pings
//   GET  log      {connections: [...], events: [...]}
//     connection: {id, token, uid, transport, eio, query, connectedAt,
//                  disconnectedAt, reason, pings}
//     event:      {id, uid, event, data, time}
// Times are milliseconds since the epoch.

const { Server } = require('socket.io');

function attach(server, options) {
  const log = (options && options.log) || (() => {});
  const io = new Server(server, {
    allowEIO3: true,
    serveClient: false,
    pingInterval: 25000,
    pingTimeout: 20000,
  });

  let connections = [];
  let events = [];
  let silenced = false;
  const live = new Map(); // socket id -> {socket, entry}

  io.on('connection', (socket) => {
    const q = socket.handshake.query || {};
    const entry = {
      id: socket.id,
      token: typeof q.token === 'string' ? q.token : null,
      uid: typeof q.uid === 'string' ? q.uid : null,
      transport: typeof q.transport === 'string' ? q.transport : null,
      eio: typeof q.EIO === 'string' ? q.EIO : null,
      query: Object.assign({}, q),
      connectedAt: Date.now(),
      disconnectedAt: null,
      reason: null,
      pings: 0,
    };
    connections.push(entry);
    live.set(socket.id, { socket, entry });
    socket.join(`uid:${entry.uid}`);
    log(`socket connected (${connections.length} so far)`);

    const conn = socket.conn;
    conn.on('packet', (packet) => {
      if (packet.type === 'ping') entry.pings += 1;
    });
    const sendPacket = conn.sendPacket.bind(conn);
    conn.sendPacket = (type, ...rest) => {
      if (silenced && type === 'pong') return;
      sendPacket(type, ...rest);
    };

    socket.onAny((event, ...args) => {
      events.push({
        id: socket.id,
        uid: entry.uid,
        event,
        data: args.length > 0 ? args[0] : null,
        time: Date.now(),
      });
    });
    socket.on('disconnect', (reason) => {
      entry.disconnectedAt = Date.now();
      entry.reason = reason;
      live.delete(socket.id);
    });
  });

  function targets(to) {
    const all = Array.from(live.values()).filter((c) => c.socket.connected);
    if (to === undefined || to === null) return all;
    return all.filter((c) => c.entry.uid === String(to));
  }

  function send(res, status, value) {
    const body = Buffer.from(JSON.stringify(value));
    res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': body.length });
    res.end(body);
  }

  return (req, res, body) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const action = url.pathname.slice('/__control/socket/'.length);
    let args = {};
    if (body && body.length > 0) {
      try {
        args = JSON.parse(body.toString('utf8')) || {};
      } catch (e) {
        return send(res, 400, { error: 'bad JSON' });
      }
    }
    const key = `${req.method} ${action}`;
    if (key === 'GET log') return send(res, 200, { connections, events });
    if (key === 'POST config') {
      if (Number.isInteger(args.pingInterval)) io.engine.opts.pingInterval = args.pingInterval;
      if (Number.isInteger(args.pingTimeout)) io.engine.opts.pingTimeout = args.pingTimeout;
      return send(res, 200, {
        pingInterval: io.engine.opts.pingInterval,
        pingTimeout: io.engine.opts.pingTimeout,
      });
    }
    if (key === 'POST emit') {
      if (typeof args.event !== 'string') return send(res, 400, { error: 'event needed' });
      const list = targets(args.to);
      for (const c of list) {
        if (args.data === undefined) c.socket.emit(args.event);
        else c.socket.emit(args.event, args.data);
      }
      return send(res, 200, { sent: list.length });
    }
    if (key === 'POST raw') {
      if (typeof args.text !== 'string') return send(res, 400, { error: 'text needed' });
      let sent = 0;
      for (const c of targets(args.to)) {
        const ws = c.socket.conn.transport && c.socket.conn.transport.socket;
        if (c.socket.conn.readyState !== 'open' || !ws || ws.readyState !== 1) continue;
        try {
          ws.send(args.text);
          sent += 1;
        } catch (e) {
          log(`raw frame not sent: ${e.message}`);
        }
      }
      return send(res, 200, { sent });
    }
    if (key === 'POST drop') {
      const list = targets(args.to);
      for (const c of list) c.socket.disconnect(true);
      return send(res, 200, { dropped: list.length });
    }
    if (key === 'POST silence') {
      silenced = !!args.on;
      return send(res, 200, { silenced });
    }
    if (key === 'POST reset') {
      connections = connections.filter((c) => c.disconnectedAt === null);
      events = [];
      silenced = false;
      return send(res, 200, { ok: true });
    }
    return send(res, 404, { error: 'unknown socket control' });
  };
}

module.exports = { attach };
