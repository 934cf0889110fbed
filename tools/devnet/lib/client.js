'use strict';
// For scripts that use a running devnet: its facts and plain http requests.
const fs = require('fs');
const http = require('http');
const path = require('path');

function readEnv(dir) {
  const file = path.join(dir, 'devnet.env');
  if (!fs.existsSync(file)) throw new Error(`no devnet runs in ${dir} (no devnet.env): start it with tools/devnet/start`);
  const env = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const eq = line.indexOf('=');
    if (eq > 0) env[line.slice(0, eq)] = line.slice(eq + 1);
  }
  return env;
}

// Answers {status, body (text), json (parsed or undefined), headers}.
function request(url, { method = 'GET', body, agent, headers = {} } = {}) {
  const u = new URL(url);
  const payload = body === undefined ? null : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: u.hostname,
        port: u.port,
        path: u.pathname + u.search,
        method,
        agent,
        headers: payload ? { 'Content-Type': 'application/json', 'Content-Length': payload.length, ...headers } : headers,
      },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let parsed;
          try {
            parsed = JSON.parse(text);
          } catch {
            parsed = undefined;
          }
          resolve({ status: res.statusCode, body: text, json: parsed, headers: res.headers });
        });
        res.on('error', reject);
      },
    );
    req.on('error', reject);
    req.end(payload || undefined);
  });
}

// A control call; fails with the control API's error text.
async function control(env, route, body) {
  const reply = await request(`${env.CONTROL_URL}/__control/${route}`, { method: body === undefined ? 'GET' : 'POST', body });
  if (reply.status !== 200) throw new Error(`control ${route}: ${reply.json ? reply.json.error : reply.body}`);
  return reply.json;
}

module.exports = { readEnv, request, control };
