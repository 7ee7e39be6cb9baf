// What the page's test needs around the page: a static file server on
// 127.0.0.1 for the built page, Debian's Chromium headless through
// puppeteer-core, and helpers that read the page's views.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const kTypes = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".bin": "application/octet-stream", ".png": "image/png"};

// Serves the files under `root` on a free port of 127.0.0.1; resolves to
// {url, close}.
function serve(root) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    const file = path.join(root, name.endsWith("/") ? `${name}index.html` : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {"Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store"});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

// Chromium: CHROMIUM names it, else the first of chromium, chromium-browser on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("Chromium not found: install Debian's chromium or set CHROMIUM");
}

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "varodine-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${userDataDir}`, "--window-size=1400,900"];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
    defaultViewport: {width: 1400, height: 900}});
  return {browser, close: async () => {
    await browser.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }};
}

// Waits until the page has answered the request it made last; fails with
// the page's message when it shows one instead.
async function waitReady(page, previous) {
  await page.waitForFunction((before) => (document.body.dataset.ready !== undefined &&
    document.body.dataset.ready !== before) || !document.getElementById("message").hidden,
  {timeout: 60000}, previous ?? "");
  const [ready, message] = await page.evaluate(() => [document.body.dataset.ready,
    document.getElementById("message").hidden ? null : document.getElementById("message").textContent]);
  if (message !== null) throw new Error(`the page says: ${message}`);
  return ready;
}

function readyMark(page) { return page.evaluate(() => document.body.dataset.ready ?? ""); }

// Every row of a view, read by scrolling it from top to bottom: for each
// row its data-row, data-offset and the text of `selector` within it.
async function collectRows(page, viewId, selector) {
  return page.evaluate(async (id, part) => {
    const view = document.getElementById(id);
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const rows = new Map();
    view.scrollTop = 0;
    await frame();
    for (;;) {
      for (const row of view.querySelectorAll(".row")) {
        const element = part ? row.querySelector(part) : row;
        rows.set(Number(row.dataset.row), {offset: row.dataset.offset === undefined ? null : Number(row.dataset.offset),
          text: element ? element.textContent : null,
          targets: [...row.querySelectorAll("a.target")].map((a) => Number(a.dataset.target)),
          address: row.querySelector(".address")?.textContent ?? "",
          bytes: row.querySelector(".bytes")?.textContent ?? "",
          kind: row.dataset.kind, end: row.dataset.end === undefined ? null : Number(row.dataset.end)});
      }
      const before = view.scrollTop;
      view.scrollTop = before + view.clientHeight - 40;
      await frame();
      if (view.scrollTop === before) break;
    }
    return [...rows.entries()].sort((a, b) => a[0] - b[0]).map((entry) => entry[1]);
  }, viewId, selector);
}

module.exports = {serve, launch, waitReady, readyMark, collectRows};
