// The web page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, against the built page (build/web) served on 127.0.0.1.
// What the page shows is checked against the native programs and library:
// the listing against `varodine`'s output file, the source against
// `varodine-source`'s, the targets and the map's regions against the C
// interface (truth.c). run_web_test.sh builds them all and sets:
//   VARODINE_WEB_DIR      the built page
//   VARODINE_WEB_TEST_DIR where the images, downloads and screenshots go
//   VARODINE_PROGRAM, VARODINE_SOURCE_PROGRAM, VARODINE_TRUTH   the native tools
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const {after, before, test} = require("node:test");
const {serve, launch, waitReady, readyMark, collectRows} = require("./browser.js");

const root = path.resolve(__dirname, "../..");
const webDir = process.env.VARODINE_WEB_DIR || path.join(root, "build/web");
const outDir = process.env.VARODINE_WEB_TEST_DIR || path.join(root, "build/web-test");
const fixture = path.join(outDir, "fixture.bin");
const fixtureElf = path.join(outDir, "fixture.elf");
const largeImage = path.join(outDir, "random-4mib.bin");

let server;
let chromium;

before(async () => {
  for (const name of ["VARODINE_PROGRAM", "VARODINE_TRUTH"]) {
    if (!process.env[name] || !fs.existsSync(process.env[name]))
      throw new Error(`${name} names no program: run the test through tests/web/run_web_test.sh`);
  }
  fs.mkdirSync(outDir, {recursive: true});
  server = await serve(webDir);
  chromium = await launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.close();
});

// ---- the native side -----------------------------------------------------

function run(program, args, options) {
  return childProcess.execFileSync(program, args, {stdio: ["ignore", "pipe", "pipe"], maxBuffer: 1 << 30, ...options});
}

// The program's listing file of an image.
function programListing(image) {
  const output = path.join(outDir, `${path.basename(image)}.program.asm`);
  run(process.env.VARODINE_PROGRAM, [image, output]);
  return fs.readFileSync(output);
}

function truth(image, what, base, entries = []) {
  return run(process.env.VARODINE_TRUTH, [image, what, String(base), ...entries.map(String)]).toString()
    .trim().split("\n").filter((line) => line !== "").map((line) => line.split(" "));
}

// The addresses of the fixture's labels, from its ELF symbols.
function fixtureSymbols() {
  const symbols = new Map();
  for (const line of run("m68k-linux-gnu-nm", [fixtureElf]).toString().split("\n")) {
    const [address, , name] = line.trim().split(/\s+/);
    if (name && /^[0-9a-f]{8}$/.test(address)) symbols.set(name, parseInt(address, 16));
  }
  return symbols;
}

// ---- the page -----------------------------------------------------------------

// A page in the browser's own profile, or in `context` (a profile of its
// own, with its own localStorage).
async function openPage(hash = "", context = chromium.browser) {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  page.problems = problems;
  await page.goto(`${server.url}${hash}`, {waitUntil: "load"});
  return page;
}

async function openImage(page, image) {
  const mark = await readyMark(page);
  const input = await page.$("#file");
  await input.uploadFile(image);
  await waitReady(page, mark);
}

async function messageText(page) {
  await page.waitForSelector("#message:not([hidden])", {timeout: 10000});
  return page.$eval("#message", (element) => element.textContent);
}

// Sets the option fields and applies them.
async function setOptions(page, fields) {
  const mark = await readyMark(page);
  for (const [id, value] of Object.entries(fields)) {
    await page.$eval(`#${id}`, (element, text) => { element.value = text; }, value);
  }
  await page.click("#apply");
  return mark;
}

// Clicks a download link and returns the file's name and bytes, as the
// browser saved them.
async function download(page, id, name) {
  const dir = path.join(outDir, "downloads", `${id}-${name}`);
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir, {recursive: true});
  const session = await chromium.browser.target().createCDPSession();
  const contextId = page.browserContext().id;
  await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: dir, eventsEnabled: true,
    ...(contextId ? {browserContextId: contextId} : {})});
  const done = new Promise((resolve, reject) => {
    session.on("Browser.downloadProgress", (event) => {
      if (event.state === "completed") resolve();
      if (event.state === "canceled") reject(new Error(`the download of #${id} was cancelled`));
    });
  });
  await page.click(`#${id}`);
  await done;
  await session.detach();
  const files = fs.readdirSync(dir);
  assert.equal(files.length, 1, `one file downloaded by #${id}`);
  return {name: files[0], bytes: fs.readFileSync(path.join(dir, files[0]))};
}

function checkNoProblems(page) {
  assert.deepEqual(page.problems, [], "the page reported no error");
}

// ---- the tests --------------------------------------------------------------------

test("the bundled example lists as examples/checksum.asm, row by row", async () => {
  const page = await openPage();
  const mark = await readyMark(page);
  await page.click("#example");
  await waitReady(page, mark);
  const expected = fs.readFileSync(path.join(root, "examples/checksum.asm"), "latin1").split("\n").slice(0, -1);
  const rows = await collectRows(page, "listing", ".line");
  assert.deepEqual(rows.map((row) => row.text), expected);
  // Each row carries the offset its line names, and the bytes of its instruction.
  const image = fs.readFileSync(path.join(root, "examples/checksum.bin"));
  rows.forEach((row, i) => {
    assert.equal(row.offset, parseInt(/\$([0-9A-F]{8})$/.exec(expected[i])[1], 16));
    const end = i + 1 < rows.length ? rows[i + 1].offset : image.length;
    assert.equal(row.bytes.replace(/ /g, ""), image.subarray(row.offset, end).toString("hex").toUpperCase());
  });
  checkNoProblems(page);
  await page.close();
});

test("the downloaded listing is the program's output file, byte for byte", async () => {
  const page = await openPage();
  await openImage(page, fixture);
  const listing = await download(page, "download-listing", "fixture");
  assert.equal(listing.name, "fixture.asm");
  assert.ok(listing.bytes.equals(programListing(fixture)), "the same bytes as varodine's listing file");
  // With a start and an end offset, as the program's own arguments.
  const mark = await setOptions(page, {start: "120", end: "146"});
  await waitReady(page, mark);
  const part = await download(page, "download-listing", "fixture-part");
  const output = path.join(outDir, "fixture-part.program.asm");
  run(process.env.VARODINE_PROGRAM, [fixture, output, String(0x120), String(0x146)]);
  assert.ok(part.bytes.equals(fs.readFileSync(output)), "the same bytes as varodine's listing from 288 to 326");
  checkNoProblems(page);
  await page.close();
});

// The page's options and varodine-source's arguments for the same source
// (the linear range over `orphan`, which only a pointer reaches).
const kSourceCases = [
  {name: "fixture", fields: {}, args: []},
  {name: "fixture-based", fields: {base: "FF0000", entries: "FF0160"}, args: ["--base", "0xFF0000", "--entry", "0xFF0160"]},
  {name: "fixture-no-vectors", fields: {base: "", entries: "120"}, vectors: false, args: ["--no-vectors", "--entry", "0x120"]},
  {name: "fixture-pointer-scan", fields: {entries: ""}, pointerScan: true, args: ["--pointer-scan"], changes: true},
  {name: "fixture-linear", fields: (symbols) => ({"linear-start": symbols.get("orphan").toString(16),
    "linear-end": (symbols.get("orphan") + 4).toString(16)}),
  args: (symbols) => ["--linear", `0x${symbols.get("orphan").toString(16)}`, `0x${(symbols.get("orphan") + 4).toString(16)}`],
  changes: true},
];

test("the downloaded source is varodine-source's", async (t) => {
  const page = await openPage();
  await openImage(page, fixture);
  const hasSource = await page.evaluate(() => !document.getElementById("download-source").hasAttribute("aria-disabled"));
  if (!process.env.VARODINE_SOURCE_PROGRAM || !fs.existsSync(process.env.VARODINE_SOURCE_PROGRAM) || !hasSource) {
    t.skip("varodine-source or the library's source writer is not built yet");
    await page.close();
    return;
  }
  const symbols = fixtureSymbols();
  const plain = path.join(outDir, "fixture.program.s");
  for (const sourceCase of kSourceCases) {
    const fields = typeof sourceCase.fields === "function" ? sourceCase.fields(symbols) : sourceCase.fields;
    const args = typeof sourceCase.args === "function" ? sourceCase.args(symbols) : sourceCase.args;
    if (Object.keys(fields).length > 0 || sourceCase.vectors === false) {
      await page.$eval("#vectors", (element, on) => { element.checked = on; }, sourceCase.vectors !== false);
      await page.$eval("#pointer-scan", (element, on) => { element.checked = on; }, sourceCase.pointerScan === true);
      const mark = await setOptions(page, fields);
      await waitReady(page, mark);
    }
    const source = await download(page, "download-source", sourceCase.name);
    assert.equal(source.name, "fixture.s");
    const output = path.join(outDir, `${sourceCase.name}.program.s`);
    run(process.env.VARODINE_SOURCE_PROGRAM, [path.basename(fixture), output, ...args], {cwd: outDir});
    assert.equal(source.bytes.toString("latin1"), fs.readFileSync(output).toString("latin1"), sourceCase.name);
    // The option changes the source: the comparison above tells it apart.
    if (sourceCase.changes) assert.notEqual(source.bytes.toString("latin1"), fs.readFileSync(plain, "latin1"));
  }
  checkNoProblems(page);
  await page.close();
});

test("a click on a branch target goes to its row, and back returns", async () => {
  const page = await openPage();
  await openImage(page, fixture);
  const symbols = fixtureSymbols();
  await page.evaluate(() => { document.getElementById("listing").style.height = "200px"; });
  // bsr.w print at `start` + 4: its target is `print`.
  const from = symbols.get("start") + 4;
  await page.type("#goto", from.toString(16));
  await page.keyboard.press("Enter");
  const link = `#listing .row[data-offset="${from}"] a.target`;
  await page.waitForSelector(link);
  assert.equal(await page.$eval(link, (a) => Number(a.dataset.target)), symbols.get("print"));
  const onScreen = (offset) => page.evaluate((at) => {
    const view = document.getElementById("listing");
    const row = view.querySelector(`.row[data-offset="${at}"]`);
    if (!row) return false;
    const box = row.getBoundingClientRect();
    const frame = view.getBoundingClientRect();
    return box.top >= frame.top && box.bottom <= frame.bottom && row.classList.contains("marked");
  }, offset);
  // A view far from both rows, so that each jump must scroll.
  await page.click(link);
  await page.waitForFunction((at) => document.querySelector(`#listing .row.marked[data-offset="${at}"]`) !== null, {},
    symbols.get("print"));
  assert.ok(await onScreen(symbols.get("print")), "the target's row is on screen and marked");
  await page.click("#back");
  assert.ok(await onScreen(from), "back returns to the branch");
  await page.keyboard.down("Alt");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.up("Alt");
  assert.ok(await onScreen(symbols.get("print")), "Alt+Right goes forward to the target again");
  await page.keyboard.down("Alt");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.up("Alt");
  assert.ok(await onScreen(from), "Alt+Left goes back");
  // A label typed into go to.
  const hasLabels = await page.evaluate(() => window.varodinePage.labelsByName.size > 0);
  if (hasLabels) {
    const [name, label] = await page.evaluate(() => [...window.varodinePage.labelsByName.entries()]
      .map(([key, value]) => [key, value.offset]).find(([, offset]) => offset > 0x100));
    await page.$eval("#goto", (element) => { element.value = ""; });
    await page.type("#goto", name);
    await page.keyboard.press("Enter");
    assert.ok(await onScreen(label), `go to ${name}`);
  }
  checkNoProblems(page);
  await page.close();
});

test("search goes to the next row with the text, and Shift+Enter to the one before", async () => {
  const page = await openPage();
  await openImage(page, fixture);
  const lines = programListing(fixture).toString("latin1").split("\n");
  const rowsWith = lines.map((line, row) => [line, row]).filter(([line]) => line.includes("\trts\t")).map(([, row]) => row);
  assert.ok(rowsWith.length >= 3);
  const marked = () => page.$eval("#listing .row.marked", (row) => Number(row.dataset.row));
  await page.type("#search", "RTS");
  await page.keyboard.press("Enter");
  assert.equal(await marked(), rowsWith[0]);
  await page.keyboard.press("Enter");
  assert.equal(await marked(), rowsWith[1]);
  await page.keyboard.down("Shift");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Shift");
  assert.equal(await marked(), rowsWith[0]);
  await page.$eval("#search", (element) => { element.value = ""; });
  await page.type("#search", "no such text");
  await page.keyboard.press("Enter");
  assert.match(await messageText(page), /is not in the listing/);
  checkNoProblems(page);
  await page.close();
});

test("a label in the source links to its definition", async (t) => {
  const page = await openPage();
  await openImage(page, fixture);
  if (!(await page.evaluate(() => window.varodinePage.source !== null))) {
    t.skip("the library's source writer is not built yet");
    await page.close();
    return;
  }
  await page.click("#tab-source");
  const symbols = fixtureSymbols();
  // bsr.w to `print`, a label of the map at print's offset.
  await page.type("#goto", symbols.get("start").toString(16));
  await page.keyboard.press("Enter");
  const link = await page.waitForSelector(`#source a.target[data-target="${symbols.get("print")}"]`);
  const name = await link.evaluate((a) => a.textContent);
  await link.click();
  const row = await page.waitForSelector("#source .row.marked");
  assert.equal(await row.evaluate((element) => Number(element.dataset.offset)), symbols.get("print"));
  // The row gone to is the label's first instruction; its label's line is on screen above it.
  const labelLine = await page.$$eval("#source .row", (rows, label) => rows.some((element) =>
    element.querySelector(".definition")?.textContent.startsWith(label)), name);
  assert.ok(labelLine, `the line of ${name} is on screen`);
  await page.click("#back");
  await page.waitForSelector(`#source .row.marked[data-offset="${symbols.get("start")}"]`, {timeout: 5000});
  checkNoProblems(page);
  await page.close();
});

test("a file dropped on the page is opened", async () => {
  const page = await openPage();
  const mark = await readyMark(page);
  const bytes = [...fs.readFileSync(path.join(root, "examples/checksum.bin"))];
  await page.evaluate((content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], "dropped.bin"));
    document.body.dispatchEvent(new DragEvent("dragover", {dataTransfer: transfer, bubbles: true, cancelable: true}));
    document.querySelector("main").dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true,
      cancelable: true}));
  }, bytes);
  await waitReady(page, mark);
  const rows = await collectRows(page, "listing", ".line");
  assert.equal(rows.length, 13);
  assert.equal(await page.$eval("#download-listing", (a) => a.download), "dropped.asm");
  checkNoProblems(page);
  await page.close();
});

test("the map has a region for each of the code map's regions", async (t) => {
  const page = await openPage();
  await openImage(page, fixture);
  const hasMap = await page.evaluate(() => window.varodinePage.map !== null);
  if (!hasMap) {
    t.skip("the library's code map is not built yet");
    await page.close();
    return;
  }
  await page.click("#tab-regions");
  const rows = await collectRows(page, "regions", ".region-kind");
  const expected = truth(fixture, "regions", 0);
  assert.deepEqual(rows.map((row) => [row.offset, row.end, row.text]),
    expected.map(([start, end, ...kind]) => [Number(start), Number(end), kind.join(" ")]));
  assert.equal(await page.$eval("#map", (element) => Number(element.dataset.regionCount)), expected.length);
  // A click on the strip goes to the place it stands for.
  await page.click("#tab-listing");
  const box = await (await page.$("#map-strip")).boundingBox();
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
  const image = fs.readFileSync(fixture);
  const marked = await page.$eval("#listing .row.marked", (row) => Number(row.dataset.offset));
  assert.ok(Math.abs(marked - image.length * 0.75) <= 12, `a click at three quarters went to ${marked}`);
  checkNoProblems(page);
  await page.close();
});

test("a base address changes the targets as the library's do", async () => {
  const page = await openPage();
  await openImage(page, fixture);
  const rowsAt = async (base) => {
    const mark = await setOptions(page, {base: base.toString(16), start: "", end: ""});
    await waitReady(page, mark);
    return collectRows(page, "listing", ".instruction");
  };
  const targetsOf = (rows) => rows.map((row) => [row.offset, row.targets.length > 0 ? row.targets[0] : -1]);
  const atZero = await rowsAt(0);
  const atBase = await rowsAt(0x10000);
  const expectedAtZero = truth(fixture, "targets", 0).map(([offset, target]) => [Number(offset), Number(target)]);
  const expectedAtBase = truth(fixture, "targets", 0x10000).map(([offset, target]) => [Number(offset), Number(target)]);
  assert.deepEqual(targetsOf(atZero), expectedAtZero);
  assert.deepEqual(targetsOf(atBase), expectedAtBase);
  assert.notDeepEqual(targetsOf(atZero), targetsOf(atBase), "the base changes some target (jsr finish.l)");
  // The address column is the base plus the offset.
  assert.equal(atBase[1].address, (0x10000 + atBase[1].offset).toString(16).toUpperCase().padStart(8, "0"));
  checkNoProblems(page);
  await page.close();
});

const kBadInput = [
  {what: "an empty file", file: "empty.bin", bytes: 0, expect: /is empty/},
  {what: "a file over the page's limit", file: "too-large.bin", bytes: 16 * 1024 * 1024 + 1, expect: /up to 16 MiB/},
  {what: "an entry outside the image", fields: {entries: "FFFF00"}, expect: /outside the image/},
  {what: "an odd entry", fields: {entries: "121"}, expect: /is odd/},
  {what: "an unparsable base", fields: {base: "12G4"}, expect: /Base address: "12G4" is not a hexadecimal number/},
  {what: "an unparsable entry", fields: {entries: "120, start"}, expect: /Entry point: "start" is not a hexadecimal/},
  {what: "an unparsable end", fields: {end: "-5"}, expect: /End offset: "-5" is not a hexadecimal/},
];

test("bad input gets its message and changes nothing", async () => {
  for (const bad of kBadInput) {
    const page = await openPage();
    await openImage(page, fixture);
    const before = await collectRows(page, "listing", ".line");
    if (bad.file) {
      const file = path.join(outDir, bad.file);
      fs.writeFileSync(file, Buffer.alloc(bad.bytes));
      await (await page.$("#file")).uploadFile(file);
    } else {
      await setOptions(page, bad.fields);
    }
    assert.match(await messageText(page), bad.expect, bad.what);
    assert.deepEqual(await collectRows(page, "listing", ".line"), before, `${bad.what} changes nothing`);
    checkNoProblems(page);
    await page.close();
  }
});

test("the place being read and the options are kept in the address", async () => {
  const page = await openPage();
  await openImage(page, fixture);
  const mark = await setOptions(page, {base: "FF0000"});
  await waitReady(page, mark);
  await page.type("#goto", "FF0170");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => location.hash.includes("at=170"));
  const hash = await page.evaluate(() => location.hash);
  assert.match(hash, /base=FF0000/);
  await page.close();
  // The same file opened from that address comes back to the same place.
  const again = await openPage(hash);
  assert.equal(await again.$eval("#base", (element) => element.value), "FF0000");
  await openImage(again, fixture);
  await again.waitForSelector('#listing .row.marked[data-offset="368"]');
  checkNoProblems(again);
  await again.close();
});

// ---- hints --------------------------------------------------------------------------

const hex8 = (value) => value.toString(16).toUpperCase().padStart(8, "0");

// The hints that the Hints view lists, each as its line of the file.
function hintLines(page) {
  return page.$$eval("#hints .hint-row", (rows) => rows.map((row) => row.querySelector(".hint-text").textContent));
}

function pageSource(page) {
  return page.evaluate(() => new TextDecoder("latin1").decode(window.varodinePage.source.text));
}

// Goes to the row of `offset` in a view (listing or source) and selects it
// with a click.
async function selectRow(page, offset, view = "listing") {
  await page.click(`#tab-${view}`);
  await page.$eval("#goto", (element) => { element.value = ""; });
  await page.type("#goto", offset.toString(16));
  await page.keyboard.press("Enter");
  const row = `#${view} .row[data-offset="${offset}"]`;
  await page.waitForSelector(row);
  await page.$eval(`#${view}`, (element) => { element.querySelector(".row.marked")?.classList.remove("marked"); });
  await page.click(`${row} .address`);
  await page.waitForSelector(`${row}.marked`);
}

// Presses a hint key on the selected row and answers the page's dialog
// with `answer`, when it asks; resolves once the page has redone its work.
async function hintKey(page, key, answer) {
  const mark = await readyMark(page);
  await page.keyboard.press(key);
  if (answer !== undefined) {
    await page.waitForSelector("#hint-dialog[open]");
    await page.keyboard.type(answer);
    await page.keyboard.press("Enter");
  }
  await waitReady(page, mark);
}

// varodine-source's source of the image with a hints file, run in the
// file's folder so that the command line names both as the page does.
function programSourceWithHints(dir, hintsName) {
  fs.copyFileSync(fixture, path.join(dir, path.basename(fixture)));
  const output = path.join(dir, "program.s");
  run(process.env.VARODINE_SOURCE_PROGRAM, [path.basename(fixture), output, "--hints", hintsName], {cwd: dir});
  return fs.readFileSync(output);
}

test("hints made with keys redo the source as varodine-source's with the downloaded file", async (t) => {
  if (!process.env.VARODINE_SOURCE_PROGRAM || !fs.existsSync(process.env.VARODINE_SOURCE_PROGRAM)) {
    t.skip("varodine-source is not built yet");
    return;
  }
  const symbols = fixtureSymbols();
  const listingOffsets = programListing(fixture).toString("latin1").split("\n").slice(0, -1)
    .map((line) => parseInt(/\$([0-9A-F]{8})$/.exec(line)[1], 16));
  // A profile of its own: its localStorage starts empty and ends with it.
  const first = await chromium.browser.createBrowserContext();
  let page = await openPage("", first);
  await openImage(page, fixture);
  assert.deepEqual(await hintLines(page), []);

  // n names the label; a name an assembler does not take is refused in the dialog.
  const print = symbols.get("print");
  await selectRow(page, print);
  await page.keyboard.press("n");
  await page.waitForSelector("#hint-dialog[open]");
  await page.$eval("#hint-text", (element) => { element.value = ""; });
  await page.keyboard.type("9print");
  await page.keyboard.press("Enter");
  assert.match(await page.$eval("#hint-error", (element) => element.textContent), /"9print" is no label name/);
  assert.ok(await page.$eval("#hint-dialog", (element) => element.open), "the dialog stays open");
  await page.$eval("#hint-text", (element) => { element.value = ""; });
  const mark = await readyMark(page);
  await page.keyboard.type("put_text");
  await page.keyboard.press("Enter");
  await waitReady(page, mark);
  await page.waitForSelector(`#listing .row.hinted.marked[data-offset="${print}"]`);
  assert.equal(await page.$eval(`#listing .row[data-offset="${print}"] .label`, (element) => element.textContent),
    "put_text");

  // d: the row's bytes are data, from its offset to the next row's; the
  // row stays where it was on screen.
  const named = await pageSource(page);
  assert.match(named, /\tbsr\.w put_text\n/);
  const finish = symbols.get("finish");
  await selectRow(page, finish);
  const rowTop = () => page.$eval(`#listing .row.marked[data-offset="${finish}"]`,
    (row) => row.getBoundingClientRect().top);
  const top = await rowTop();
  await hintKey(page, "d");
  assert.equal(await rowTop(), top, "the hinted row is where it was");
  const finishEnd = listingOffsets[listingOffsets.indexOf(finish) + 1];
  assert.deepEqual(await hintLines(page), [`label $${hex8(print)} put_text`, `data $${hex8(finish)}-$${hex8(finishEnd)}`]);
  assert.notEqual(await pageSource(page), named, "the data hint changes the source");

  // c on a row of the source: code from the routine that only a pointer reaches.
  const orphan = symbols.get("orphan");
  await selectRow(page, orphan, "source");
  await hintKey(page, "c");
  const expected = [`label $${hex8(print)} put_text`, `data $${hex8(finish)}-$${hex8(finishEnd)}`,
    `code $${hex8(orphan)}`];
  assert.deepEqual(await hintLines(page), expected);
  await page.waitForSelector(`#source .row.marked[data-offset="${orphan}"]`);

  // ; adds a comment, u takes it back: the source is as it was.
  const before = await pageSource(page);
  await selectRow(page, symbols.get("again"));
  await hintKey(page, ";", "the loop's head");
  assert.equal((await hintLines(page)).length, expected.length + 1);
  assert.match(await pageSource(page), /; the loop's head\n/);
  await hintKey(page, "u");
  assert.deepEqual(await hintLines(page), expected);
  assert.equal(await pageSource(page), before, "undone");

  // o: the header's address at `none`, a number to the map, is an address;
  // # on a row of the source: the first of `pointers`, an address to the map, is a number.
  const addressHint = `address $${hex8(symbols.get("none"))}`;
  await selectRow(page, symbols.get("none"));
  await hintKey(page, "o");
  const asAddress = await pageSource(page);
  assert.notEqual(asAddress, before, "the address hint changes the source");
  await selectRow(page, symbols.get("pointers"), "source");
  await hintKey(page, "#");
  assert.notEqual(await pageSource(page), asAddress, "the number hint changes the source");
  expected.push(addressHint, `number $${hex8(symbols.get("pointers"))}`);
  assert.deepEqual(await hintLines(page), expected);

  // What the hints look like: their marks beside the rows, and their view.
  await selectRow(page, print);
  await page.screenshot({path: path.join(outDir, "page-hinted-listing.png")});
  await page.click("#tab-hints");
  await page.screenshot({path: path.join(outDir, "page-hints.png")});

  // The download is the hints file, and varodine-source reads it into the page's source.
  const hints = await download(page, "download-hints", "keys");
  assert.equal(hints.name, "fixture.hints");
  assert.equal(hints.bytes.toString("latin1"), expected.map((line) => `${line}\n`).join(""));
  const hintsDir = path.join(outDir, "downloads", "download-hints-keys");
  const truthSource = programSourceWithHints(hintsDir, hints.name);
  assert.match(truthSource.toString("latin1"), /\n; Hints: +fixture\.hints \(hints\)\n/);
  assert.ok((await download(page, "download-source", "hinted")).bytes.equals(truthSource), "the page's source");

  // Reloaded and opened again, the image has its hints.
  await page.reload({waitUntil: "load"});
  await openImage(page, fixture);
  assert.deepEqual(await hintLines(page), expected);
  assert.ok((await download(page, "download-source", "reloaded")).bytes.equals(truthSource), "after a reload");
  checkNoProblems(page);
  await page.close();
  await first.close();

  // A fresh profile: no hints until the file is loaded.
  const second = await chromium.browser.createBrowserContext();
  page = await openPage("", second);
  await openImage(page, fixture);
  assert.deepEqual(await hintLines(page), []);
  assert.ok(await page.$eval("#download-hints", (a) => a.hasAttribute("aria-disabled")));
  let loaded = await readyMark(page);
  await (await page.$("#hints-file")).uploadFile(path.join(hintsDir, hints.name));
  await waitReady(page, loaded);
  assert.deepEqual(await hintLines(page), expected);
  const source = await download(page, "download-source", "loaded");
  assert.equal(source.bytes.toString("latin1"), truthSource.toString("latin1"), "the loaded file's source");
  // A click on a hint in its view goes to its place.
  await page.click("#tab-hints");
  await page.click('#hints .hint-row[data-line="2"] .hint-text');
  await page.waitForSelector(`#listing:not([hidden]) .row.marked.hinted[data-offset="${finish}"]`);

  // A file that the library refuses: its message and line, as varodine-source says them, and nothing changes.
  const badDir = path.join(outDir, "bad-hints");
  fs.mkdirSync(badDir, {recursive: true});
  fs.writeFileSync(path.join(badDir, "bad.hints"), `${expected[0]}\n# a comment\ntabel $00000000\n`);
  let refusal = "";
  try {
    programSourceWithHints(badDir, "bad.hints");
  } catch (error) {
    refusal = error.stderr.toString();
  }
  const said = /bad\.hints:3: [^\n]*/.exec(refusal);
  assert.ok(said, `varodine-source refuses the file: ${refusal}`);
  await (await page.$("#hints-file")).uploadFile(path.join(badDir, "bad.hints"));
  assert.ok((await messageText(page)).includes(said[0]), `the page shows "${said[0]}"`);
  assert.deepEqual(await hintLines(page), expected, "the hints stay");
  assert.equal(await pageSource(page), truthSource.toString("latin1"), "the source stays");

  // Remove takes one hint out: the file and the source are varodine-source's for the others.
  const remaining = expected.filter((line) => line !== addressHint);
  await page.click("#tab-hints");
  loaded = await readyMark(page);
  await page.click(`#hints .hint-row[data-line="${expected.indexOf(addressHint) + 1}"] .remove`);
  await waitReady(page, loaded);
  assert.deepEqual(await hintLines(page), remaining);
  const rest = await download(page, "download-hints", "removed");
  assert.equal(rest.bytes.toString("latin1"), remaining.map((line) => `${line}\n`).join(""));
  const restSource = programSourceWithHints(path.join(outDir, "downloads", "download-hints-removed"), rest.name);
  assert.notEqual(restSource.toString("latin1"), truthSource.toString("latin1"), "the removed hint counted");
  assert.equal(await pageSource(page), restSource.toString("latin1"), "the source without the removed hint");

  // Cleared, the source is the one without hints.
  loaded = await readyMark(page);
  await page.click("#tab-hints");
  await page.click("#clear-hints");
  await waitReady(page, loaded);
  assert.deepEqual(await hintLines(page), []);
  const plain = path.join(outDir, "fixture-cleared.program.s");
  run(process.env.VARODINE_SOURCE_PROGRAM, [path.basename(fixture), plain], {cwd: outDir});
  assert.equal(await pageSource(page), fs.readFileSync(plain, "latin1"), "no hints");
  assert.equal(await page.evaluate(() => localStorage.length), 0, "nothing kept");
  checkNoProblems(page);
  await page.close();
  await second.close();
});

test("screenshots of the three views", async () => {
  const page = await openPage();
  await openImage(page, fixture);
  await page.type("#goto", "120");
  await page.keyboard.press("Enter");
  await page.$eval("#goto", (element) => { element.value = ""; });
  for (const view of ["listing", "source", "regions"]) {
    await page.click(`#tab-${view}`);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const file = path.join(outDir, `page-${view}.png`);
    await page.screenshot({path: file});
    assert.ok(fs.statSync(file).size > 10000, `${file} written`);
  }
  checkNoProblems(page);
  await page.close();
});

test("a 4 MiB image: its listing is the program's, and the times it took", async () => {
  // Random bytes of a fixed seed (xorshift), the listing's hardest input.
  const bytes = Buffer.alloc(4 * 1024 * 1024);
  let seed = 0x2545F491;
  for (let i = 0; i < bytes.length; i += 4) {
    seed ^= seed << 13; seed >>>= 0;
    seed ^= seed >>> 17;
    seed ^= seed << 5; seed >>>= 0;
    bytes.writeUInt32BE(seed, i);
  }
  fs.writeFileSync(largeImage, bytes);
  const page = await openPage();
  await openImage(page, largeImage);
  const timings = await page.evaluate(() => window.varodinePage.timings);
  const listing = await download(page, "download-listing", "random");
  const expected = programListing(largeImage);
  assert.ok(listing.bytes.equals(expected), "the same bytes as varodine's listing file");
  // A million and a half rows, of which only those on screen are in the
  // document, wherever the view is scrolled to.
  const lines = expected.toString("latin1").split("\n").slice(0, -1);
  assert.ok(lines.length > 1000000, `${lines.length} rows`);
  for (const fraction of [0.5, 0.999, 1]) {
    const shown = await page.evaluate(async (part) => {
      const view = document.getElementById("listing");
      view.scrollTop = (view.scrollHeight - view.clientHeight) * part;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return [...view.querySelectorAll(".row")].map((row) => [Number(row.dataset.row), row.querySelector(".line").textContent]);
    }, fraction);
    assert.ok(shown.length > 10 && shown.length < 100, `${shown.length} rows in the document`);
    for (const [row, text] of shown) assert.equal(text, lines[row], `row ${row}`);
    if (fraction === 1) assert.equal(shown[shown.length - 1][0], lines.length - 1, "the last row at the end");
  }
  const figures = {firstRowsMs: Math.round(timings.firstRows), mapMs: timings.map && Math.round(timings.map),
    allMs: Math.round(timings.done), listingInWorkerMs: Math.round(timings.listing)};
  fs.writeFileSync(path.join(outDir, "timings-4mib.json"), `${JSON.stringify(figures)}\n`);
  console.log(`# 4 MiB of random bytes: first rows ${figures.firstRowsMs} ms after choosing, map ${figures.mapMs} ms, ` +
    `everything ${figures.allMs} ms`);
  checkNoProblems(page);
  await page.close();
});
