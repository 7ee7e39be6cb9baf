// The page: an image chosen or dropped, its listing, source and code map in
// three views, links from each branch, call and label reference to its
// target with back and forward, go to, search, downloads, and the state that
// matters in the address's hash; the user's hints (keys on a selected row,
// a view of their own, kept in the browser per image, loaded and downloaded
// as a hints file). The work is done by worker.js.
"use strict";

const kMostImageBytes = 16 * 1024 * 1024;
const kRowHeight = 20;
const kViews = ["listing", "source", "regions", "hints"];
const kRegionKinds = ["code", "string", "fill", "pointers", "jump table", "data"];
const kFlows = ["none", "jump", "branch", "call", "return", "trap"];
const kLabelKinds = ["vector", "entry", "call", "jump", "table", "string", "data"];
const kEntryErrorCode = -5;
const kMostHintsBytes = 4 * 1024 * 1024;
const kLongestLabel = 31;
// The keys that hint the selected row, and what each says.
const kHintKeys = {n: "label", c: "code", d: "data", o: "address", "#": "number", ";": "comment", u: "undo"};

const $ = (id) => document.getElementById(id);
const textDecoder = new TextDecoder();

const state = {
  image: null,          // Uint8Array of the image shown
  name: "",
  options: {base: 0, entries: [], vectors: true, start: 0, end: 0, pointerScan: false, linear: false,
    linearStart: 0, linearEnd: 0},
  serial: 0,            // of the last request to the worker
  listing: null,        // {text, lineStarts, offsets, targets, lengths, flows}
  map: null,            // {regions, labels, vectorTable, conflicts, instructions}
  source: null,         // {text, lineStarts, offsets}
  labelsByName: new Map(),
  labelsByOffset: new Map(),
  view: "listing",
  marked: {listing: -1, source: -1, regions: -1},   // the row gone to
  back: [],
  forward: [],
  pendingPlace: null,   // {view, offset} from the address, applied once the rows are there
  searchTexts: {},
  timings: {},
  urls: {},
  // The image's hints file, line by line: {text, hint} with hint
  // {kind, start, end, operand} or null for a blank or comment line.
  hints: [],
  hintsByOffset: new Map(),  // offset -> the lines of the hints at it
  pendingHints: null,        // {serial, lines}: sent with a request, taken when its rows come
  hintsKey: "",              // where the image's hints are kept in localStorage
};

// The timings and state, for the page's tests.
window.varodinePage = state;

// ---- numbers ----------------------------------------------------------

// A hexadecimal number as people write it: 1F00, $1F00, 0x1F00. Returns
// {value} or {error}.
function parseHex(text, what) {
  const trimmed = text.trim();
  const match = /^(?:\$|0x)?([0-9a-f]{1,8})$/i.exec(trimmed);
  if (!match) return {error: `${what}: "${trimmed}" is not a hexadecimal number (such as 1F00, $1F00 or 0x1F00).`};
  return {value: parseInt(match[1], 16) >>> 0};
}

// Reads the option fields. Returns {options} or {error}.
function readOptions() {
  const options = {vectors: $("vectors").checked, pointerScan: $("pointer-scan").checked};
  for (const [id, what, key] of [["base", "Base address", "base"], ["start", "Start offset", "start"],
                                 ["end", "End offset", "end"], ["linear-start", "Linear start", "linearStart"],
                                 ["linear-end", "Linear end", "linearEnd"]]) {
    const text = $(id).value;
    if (text.trim() === "") {
      options[key] = 0;
      continue;
    }
    const parsed = parseHex(text, what);
    if (parsed.error) return {error: parsed.error, field: id};
    options[key] = parsed.value;
  }
  if (options.start > 0x7FFFFFFF || options.end > 0x7FFFFFFF)
    return {error: "Start and end offsets must be below $80000000.", field: "start"};
  if (options.linearStart > 0x7FFFFFFF || options.linearEnd > 0x7FFFFFFF)
    return {error: "Linear offsets must be below $80000000.", field: "linear-start"};
  options.linear = $("linear-start").value.trim() !== "" || $("linear-end").value.trim() !== "";
  options.entries = [];
  for (const word of $("entries").value.split(/[\s,;]+/).filter((w) => w !== "")) {
    const parsed = parseHex(word, "Entry point");
    if (parsed.error) return {error: parsed.error, field: "entries"};
    options.entries.push(parsed.value);
  }
  return {options};
}

// What is wrong with the options for this image, or "".
function checkOptionsForImage(options, size) {
  for (const entry of options.entries) {
    const offset = (entry - options.base) >>> 0;
    if (offset >= size) {
      const last = (options.base + size - 1) >>> 0;
      return `Entry point $${hex(entry, 1)} lies outside the image: loaded at $${hex(options.base, 8)}, ` +
        `it covers $${hex(options.base, 8)} to $${hex(last, 8)}.`;
    }
    if (entry % 2 !== 0) return `Entry point $${hex(entry, 1)} is odd: 68000 code starts at even addresses.`;
  }
  return "";
}

// What is wrong with the linear range for this image, or "".
function checkLinearForImage(options, size) {
  if (!options.linear) return "";
  const end = options.linearEnd > 0 ? options.linearEnd : size;
  if (options.linearStart < size && end <= size && options.linearStart < end) return "";
  return `Linear range: offsets $${hex(options.linearStart, 1)} to $${hex(end, 1)} do not lie inside the image ` +
    `(offsets $0 to $${hex(size, 1)}, the end excluded), or end where they start.`;
}

// The options for this image, or the message of what is wrong with them (and
// its field), shown.
function readOptionsForImage(size) {
  const read = readOptions();
  if (read.error) {
    showMessage(read.error, read.field);
    return null;
  }
  if (size === null) return read.options;
  const wrong = checkOptionsForImage(read.options, size);
  if (wrong) {
    showMessage(wrong, "entries");
    return null;
  }
  const linear = checkLinearForImage(read.options, size);
  if (linear) {
    showMessage(linear, "linear-start");
    return null;
  }
  return read.options;
}

// ---- messages and progress ----------------------------------------------

function showMessage(text, field) {
  const message = $("message");
  message.textContent = text;
  message.hidden = text === "";
  for (const input of document.querySelectorAll(".options input")) input.classList.remove("wrong");
  if (field) $(field).classList.add("wrong");
}

const kStepTexts = {hints: "Reading the hints", listing: "Listing", targets: "Finding the targets",
  map: "Mapping the code", source: "Writing the source"};

function showProgress(step) {
  const progress = $("progress");
  progress.hidden = step === null;
  if (step !== null) $("progress-text").textContent = `${kStepTexts[step] || step}…`;
}

// ---- the address's hash --------------------------------------------------

const kHashFields = ["base", "entries", "start", "end", "linear-start", "linear-end"];

function readHash() {
  const params = new URLSearchParams(location.hash.slice(1));
  for (const id of kHashFields) if (params.has(id)) $(id).value = params.get(id);
  if (params.get("vectors") === "off") $("vectors").checked = false;
  if (params.get("pointer-scan") === "on") $("pointer-scan").checked = true;
  const view = kViews.includes(params.get("view")) ? params.get("view") : "listing";
  const at = parseHex(params.get("at") || "", "at");
  return {view, offset: at.error ? null : at.value};
}

function writeHash() {
  const params = new URLSearchParams();
  for (const id of kHashFields) if ($(id).value.trim() !== "") params.set(id, $(id).value.trim());
  if (!$("vectors").checked) params.set("vectors", "off");
  if ($("pointer-scan").checked) params.set("pointer-scan", "on");
  params.set("view", state.view);
  const place = currentPlace();
  if (place !== null) params.set("at", hex(place.offset, 1));
  history.replaceState(null, "", `#${params.toString()}`);
}

// ---- rows of the views ------------------------------------------------------

function rowText(text, lineStarts, row) {
  const end = row + 1 < lineStarts.length ? lineStarts[row + 1] - 1 : text.length - 1;
  return textDecoder.decode(text.subarray(lineStarts[row], Math.max(lineStarts[row], end)));
}

function bytesHex(offset, length) {
  const image = state.image;
  const end = Math.min(offset + length, image.length);
  let out = "";
  for (let at = offset; at < end; ++at) {
    if (at > offset && (at - offset) % 2 === 0) out += " ";
    out += hex(image[at], 2);
  }
  return out;
}

function targetLink(offset, text, title) {
  return `<a class="target" href="#" data-target="${offset}" title="${escapeHtml(title)}">${escapeHtml(text)}</a>`;
}

// The listing's instruction text with the number that names its target as a
// link: the four digits of a pc-relative or branch target (the low 16 bits of
// the offset), or an absolute address.
function linkListingText(text, row) {
  if (!state.listing.targets) return escapeHtml(text);
  const target = state.listing.targets[row];
  if (target < 0) return escapeHtml(text);
  const address = (state.options.base + target) >>> 0;
  const label = state.labelsByOffset.get(target);
  const title = `${label ? `${label.name}, ` : ""}$${hex(address, 8)} (offset $${hex(target, 8)})`;
  let linked = false;
  const html = text.replace(/\$([0-9A-F]+)(\.[wl])?|[^$]+|\$/g, (token, digits, suffix) => {
    if (digits === undefined || linked) return escapeHtml(token);
    const value = parseInt(digits, 16) >>> 0;
    const matches = suffix === undefined ? digits.length === 4 && value === (target & 0xFFFF)
      : suffix === ".w" ? value === (address & 0xFFFF) : value === address;
    if (!matches) return escapeHtml(token);
    linked = true;
    return targetLink(target, token, title);
  });
  return html;
}

function listingRowsHtml(first, count) {
  const listing = state.listing;
  const base = state.options.base;
  let html = "";
  for (let row = first; row < first + count; ++row) {
    const offset = listing.offsets[row];
    const parts = rowText(listing.text, listing.lineStarts, row).split("\t");
    const instruction = parts[1] || "";
    const comment = parts.slice(2).join("\t");
    const label = state.labelsByOffset.get(offset);
    const kind = state.map ? regionKindAt(offset) : "";
    const flow = listing.flows ? kFlows[listing.flows[row]] : "none";
    const hinted = state.hintsByOffset.get(offset);
    const classes = `row flow-${flow}${kind ? ` kind-${kind.replace(" ", "-")}` : ""}` +
      `${row === state.marked.listing ? " marked" : ""}${hinted ? " hinted" : ""}`;
    html += `<div class="${classes}" data-offset="${offset}" data-row="${row}">` +
      `<span class="address">${hex(base + offset, 8)}</span>` +
      `<span class="bytes">${bytesHex(offset, listing.lengths[row])}</span>` +
      `<span class="label">${label ? escapeHtml(label.name) : ""}</span>` +
      `<span class="line"><span class="tab">\t</span><span class="instruction">${linkListingText(instruction, row)}` +
      `</span><span class="tab">\t</span><span class="comment">${escapeHtml(comment)}</span></span>` +
      `${hinted ? hintMarkHtml(hinted) : ""}</div>`;
  }
  return html;
}

// Beside a row: its hints, each as its directive, a range's end and what
// follows the place.
function hintMarkHtml(lines) {
  const shown = lines.map((line) => line.text.trim().split(/\s+/)
    .map((word, i) => (i !== 1 ? word : word.includes("-") ? `to ${word.slice(word.indexOf("-") + 1)}` : ""))
    .filter((word) => word !== "").join(" "));
  return `<span class="hint-mark" title="${escapeHtml(lines.map((line) => line.text).join("\n"))}">` +
    `${escapeHtml(shown.join(" · "))}</span>`;
}

// The source's names of labels as links to where they are defined.
function linkSourceText(text) {
  if (state.labelsByName.size === 0) return escapeHtml(text);
  const commentAt = text.indexOf(";");
  const code = commentAt < 0 ? text : text.slice(0, commentAt);
  const comment = commentAt < 0 ? "" : text.slice(commentAt);
  const definition = /^([A-Za-z_][A-Za-z0-9_]*)(:?)/.exec(code);
  let html = "";
  let rest = code;
  if (definition && state.labelsByName.has(definition[1])) {
    html += `<span class="definition">${escapeHtml(definition[0])}</span>`;
    rest = code.slice(definition[0].length);
  }
  html += rest.replace(/[A-Za-z_][A-Za-z0-9_]*|[^A-Za-z_]+/g, (token) => {
    const label = state.labelsByName.get(token);
    if (!label || !/^[A-Za-z_]/.test(token)) return escapeHtml(token);
    return targetLink(label.offset, token, `$${hex(label.address, 8)}`);
  });
  // Names in a cross-reference comment link too.
  html += `<span class="comment">${comment.replace(/[A-Za-z_][A-Za-z0-9_]*|[^A-Za-z_]+/g, (token) => {
    const label = state.labelsByName.get(token);
    return label ? targetLink(label.offset, token, `$${hex(label.address, 8)}`) : escapeHtml(token);
  })}</span>`;
  return html;
}

function sourceRowsHtml(first, count) {
  const source = state.source;
  const base = state.options.base;
  let html = "";
  for (let row = first; row < first + count; ++row) {
    const offset = source.offsets[row];
    const text = rowText(source.text, source.lineStarts, row);
    const length = source.lengths[row];
    const classes = `row${row === state.marked.source ? " marked" : ""}${text.startsWith(";") ? " comment-line" : ""}`;
    html += `<div class="${classes}"${source.exact[row] ? ` data-offset="${offset}"` : ""} data-row="${row}">` +
      `<span class="address">${source.exact[row] ? hex(base + offset, 8) : ""}</span>` +
      `<span class="bytes">${length > 0 ? bytesHex(offset, length) : ""}</span>` +
      `<span class="line">${linkSourceText(text)}</span></div>`;
  }
  return html;
}

function regionsRowsHtml(first, count) {
  const regions = state.map.regions;
  const base = state.options.base;
  let html = "";
  for (let row = first; row < first + count; ++row) {
    const start = regions.start[row];
    const end = regions.end[row];
    const kind = kRegionKinds[regions.kind[row]] || "";
    const label = state.labelsByOffset.get(start);
    html += `<div class="row${row === state.marked.regions ? " marked" : ""}" data-offset="${start}" ` +
      `data-end="${end}" data-kind="${escapeHtml(kind)}" data-row="${row}">` +
      `<span class="swatch kind-${kind.replace(" ", "-")}"></span>` +
      `<span class="address">${targetLink(start, hex(base + start, 8), `offset $${hex(start, 8)}`)}</span>` +
      `<span class="region-end">${hex(base + end - 1, 8)}</span>` +
      `<span class="region-size">${(end - start).toLocaleString("en")}</span>` +
      `<span class="region-kind">${escapeHtml(kind)}</span>` +
      `<span class="label">${label ? escapeHtml(label.name) : ""}</span>` +
      `<span class="evidence">${escapeHtml(regions.evidence[row])}</span></div>`;
  }
  return html;
}

function regionKindAt(offset) {
  const regions = state.map.regions;
  if (regions.start.length === 0) return "";
  const row = lastAtMost(regions.start, offset);
  return offset < regions.end[row] ? kRegionKinds[regions.kind[row]] : "";
}

const views = {};

function rowOffsets(view) {
  if (view === "listing") return state.listing ? state.listing.offsets : null;
  if (view === "source") return state.source ? state.source.offsets : null;
  if (view === "regions") return state.map ? state.map.regions.start : null;
  return null;
}

function makeViews() {
  views.listing = new VirtualView($("listing"), {rowHeight: kRowHeight, renderRows: listingRowsHtml,
    onRendered: (first, count) => rendered("listing", first, count)});
  views.source = new VirtualView($("source"), {rowHeight: kRowHeight, renderRows: sourceRowsHtml,
    onRendered: (first, count) => rendered("source", first, count)});
  views.regions = new VirtualView($("regions"), {rowHeight: kRowHeight, renderRows: regionsRowsHtml,
    onRendered: (first, count) => rendered("regions", first, count)});
  views.hints = new HintsView($("hints"));
  for (const view of ["listing", "source", "regions"]) {
    $(view).addEventListener("click", (event) => {
      const link = event.target.closest("a.target");
      if (link) {
        event.preventDefault();
        goTo(Number(link.dataset.target), {view: view === "regions" ? "listing" : view, push: true});
        return;
      }
      // A click elsewhere on a row selects it, for the hint keys.
      const row = event.target.closest(".row");
      if (!row || view === "regions" || window.getSelection().toString() !== "") return;
      state.marked[view] = Number(row.dataset.row);
      views[view].render(true);
    });
  }
}

let hashTimer = 0;
function rendered(view, first, count) {
  // The time from choosing the image to the frame that shows its first rows.
  if (view === "listing" && count > 0 && state.timings.firstRows === undefined && state.timings.chosen !== undefined) {
    const timings = state.timings;
    timings.firstRows = null;
    requestAnimationFrame(() => { timings.firstRows = performance.now() - timings.chosen; });
  }
  if (view === state.view) {
    drawPlace();
    clearTimeout(hashTimer);
    hashTimer = setTimeout(writeHash, 150);
  }
}

// ---- places, links, back and forward ---------------------------------------

// The view and the offset being read: the row gone to while it is on
// screen, else the row at the top.
function currentPlace() {
  const offsets = rowOffsets(state.view);
  const view = views[state.view];
  if (!offsets || offsets.length === 0 || !view) return null;
  const marked = state.marked[state.view];
  const row = marked >= 0 && view.isRowOnScreen(marked) ? marked : view.topRow();
  return {view: state.view, offset: offsets[row] < 0 ? 0 : offsets[row]};
}

function showView(view) {
  state.view = view;
  $("regions-columns").hidden = view !== "regions";
  for (const name of kViews) {
    $(name).hidden = name !== view;
    const tab = $(`tab-${name}`);
    tab.setAttribute("aria-selected", String(name === view));
  }
  views[view].render(true);
}

// Scrolls `view` to the row of `offset` and marks it; with push, the place
// left is kept for back.
function goTo(offset, {view = state.view, push = false, above} = {}) {
  const offsets = rowOffsets(view);
  if (!offsets || offsets.length === 0) return false;
  const row = view === "source" ? sourceRowAt(offset) : lastAtMost(offsets, offset);
  if (push) {
    const place = currentPlace();
    if (place !== null) state.back.push(place);
    state.forward = [];
  }
  if (view !== state.view) showView(view);
  state.marked[view] = row;
  views[view].scrollToRow(row, above);
  updateHistoryButtons();
  writeHash();
  return true;
}

// The source row that stands for `offset` (of a heading, a label and an
// instruction at one offset, the instruction's), or the last before it.
function sourceRowAt(offset) {
  const {offsets, exact} = state.source;
  let row = lastAtMost(offsets, offset);
  while (row > 0 && !exact[row] && offsets[row - 1] === offsets[row]) --row;
  return row;
}

function goBack() { travel(state.back, state.forward); }
function goForward() { travel(state.forward, state.back); }

function travel(from, to) {
  if (from.length === 0) return;
  const place = currentPlace();
  if (place !== null) to.push(place);
  const next = from.pop();
  goTo(next.offset, {view: next.view});
}

function updateHistoryButtons() {
  $("back").disabled = state.back.length === 0;
  $("forward").disabled = state.forward.length === 0;
}

// Go to: an address (hexadecimal) or a label's name.
function goToTyped(text) {
  const trimmed = text.trim();
  if (trimmed === "") return;
  const label = state.labelsByName.get(trimmed);
  let offset;
  if (label) {
    offset = label.offset;
  } else {
    const parsed = parseHex(trimmed, "Go to");
    if (parsed.error) {
      showMessage(state.labelsByName.size > 0 ? `Go to: "${trimmed}" is neither a label nor a hexadecimal address.`
        : parsed.error, "goto");
      return;
    }
    offset = (parsed.value - state.options.base) >>> 0;
    if (!state.image || offset >= state.image.length) {
      showMessage(`Go to: $${hex(parsed.value, 1)} lies outside the image ($${hex(state.options.base, 8)} to ` +
        `$${hex(state.options.base + (state.image ? state.image.length : 1) - 1, 8)}).`, "goto");
      return;
    }
  }
  showMessage("");
  goTo(offset, {view: state.view === "regions" ? "listing" : state.view, push: true});
}

// ---- search ---------------------------------------------------------------

function searchText(view) {
  const data = view === "source" ? state.source : state.listing;
  if (!data) return null;
  if (!state.searchTexts[view]) state.searchTexts[view] = new TextDecoder("latin1").decode(data.text).toLowerCase();
  return state.searchTexts[view];
}

// The next row after the marked one (or the one at the top) whose text
// holds the query, or with `backwards` the last one before it; round the
// end of the text to its start, and the other way.
function search(backwards) {
  const query = $("search").value.toLowerCase();
  if (query === "") return;
  const view = state.view === "regions" ? "listing" : state.view;
  const text = searchText(view);
  if (text === null) return;
  const {lineStarts} = view === "source" ? state.source : state.listing;
  const marked = state.marked[view] >= 0;
  const here = marked ? state.marked[view] : views[view].topRow();
  let at;
  if (backwards) {
    at = here > 0 ? text.lastIndexOf(query, lineStarts[here] - 1) : -1;
    if (at < 0) at = text.lastIndexOf(query);
  } else {
    const from = marked ? here + 1 : here;
    at = from < lineStarts.length ? text.indexOf(query, lineStarts[from]) : -1;
    if (at < 0) at = text.indexOf(query);
  }
  if (at < 0) {
    showMessage(`Search: "${$("search").value}" is not in the ${view}.`, "search");
    return;
  }
  showMessage("");
  const row = lastAtMost(lineStarts, at);
  if (view !== state.view) showView(view);
  const place = currentPlace();
  if (place !== null) state.back.push(place);
  state.forward = [];
  state.marked[view] = row;
  views[view].scrollToRow(row);
  updateHistoryButtons();
  writeHash();
}

// ---- the map strip ------------------------------------------------------------

const kKindColours = {"code": "#2f6fde", "string": "#e6a100", "fill": "#b9c0c9", "pointers": "#9b4dd6",
  "jump table": "#e0457b", "data": "#dfe3e8"};

function drawMap() {
  const canvas = $("map-strip");
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  canvas.width = Math.max(1, Math.round(width * ratio));
  canvas.height = Math.max(1, Math.round(height * ratio));
  const context = canvas.getContext("2d");
  context.scale(ratio, ratio);
  context.clearRect(0, 0, width, height);
  const map = state.map;
  const size = state.image ? state.image.length : 0;
  if (!map || size === 0) {
    context.fillStyle = "#eef0f3";
    context.fillRect(0, 0, width, height);
    return;
  }
  const x = (offset) => offset / size * width;
  const top = 10;
  // Each region at least a hair wide, so that none is lost.
  for (let i = 0; i < map.regions.start.length; ++i) {
    const kind = kRegionKinds[map.regions.kind[i]];
    context.fillStyle = kKindColours[kind] || "#dfe3e8";
    const left = x(map.regions.start[i]);
    context.fillRect(left, top, Math.max(x(map.regions.end[i]) - left, 0.5), height - top);
  }
  // The vectors and entries above the strip.
  context.fillStyle = "#1b1f24";
  for (let i = 0; i < map.labels.offset.length; ++i) {
    const kind = kLabelKinds[map.labels.kind[i]];
    if (kind !== "vector" && kind !== "entry") continue;
    const at = x(map.labels.offset[i]);
    context.beginPath();
    context.moveTo(at - 4, 1);
    context.lineTo(at + 4, 1);
    context.lineTo(at, top - 1);
    context.closePath();
    context.fill();
  }
  drawPlace();
}

function drawPlace() {
  const marker = $("map-place");
  const place = currentPlace();
  if (!state.image || place === null) {
    marker.hidden = true;
    return;
  }
  marker.hidden = false;
  marker.style.left = `${place.offset / state.image.length * 100}%`;
}

function mapOffsetAt(event) {
  const canvas = $("map-strip");
  const box = canvas.getBoundingClientRect();
  const fraction = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
  return Math.min(state.image.length - 1, Math.floor(fraction * state.image.length));
}

function setUpMap() {
  const canvas = $("map-strip");
  canvas.addEventListener("click", (event) => {
    if (!state.image) return;
    goTo(mapOffsetAt(event), {view: state.view, push: true});
  });
  canvas.addEventListener("mousemove", (event) => {
    if (!state.image || !state.map) return;
    const offset = mapOffsetAt(event);
    const kind = regionKindAt(offset);
    canvas.title = `$${hex(state.options.base + offset, 8)} (offset $${hex(offset, 8)}): ${kind}`;
  });
  new ResizeObserver(drawMap).observe(canvas);
  const legend = $("map-legend");
  legend.innerHTML = kRegionKinds.map((kind) => `<span><span class="swatch kind-${kind.replace(" ", "-")}"></span>` +
    `${kind}</span>`).join("") + "<span><span class=\"mark\">▼</span>vector or entry</span>";
}

// ---- downloads ------------------------------------------------------------------

function stem(name) { return name.replace(/\.[^.]*$/, "") || name || "image"; }

function setDownload(id, bytes, fileName) {
  const link = $(id);
  if (state.urls[id]) URL.revokeObjectURL(state.urls[id]);
  if (bytes === null) {
    delete state.urls[id];
    link.removeAttribute("href");
    link.setAttribute("aria-disabled", "true");
    return;
  }
  state.urls[id] = URL.createObjectURL(new Blob([bytes], {type: "text/plain"}));
  link.href = state.urls[id];
  link.download = fileName;
  link.removeAttribute("aria-disabled");
}

// ---- hints ------------------------------------------------------------------------

// A line of a hints file: its directive, place and operand as the library
// reads them (the library itself checks them), or null for a blank line or
// a comment.
function hintOfLine(text) {
  const words = text.replace(/#.*/, "").trim().split(/\s+/);
  if (words[0] === "") return null;
  const kind = words[0].toLowerCase();
  const place = /^(?:\$|0x)([0-9a-f]{1,8})(?:-(?:\$|0x)([0-9a-f]{1,8}))?$/i.exec(words[1] || "");
  const start = place ? parseInt(place[1], 16) >>> 0 : null;
  const end = place && place[2] !== undefined ? parseInt(place[2], 16) >>> 0 : null;
  const operand = kind === "number" || kind === "address" ? words[2] || "" : "";
  return {kind, start, end, operand};
}

function linesOfText(text) {
  const lines = text.split(/\r?\n/);
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines.map((line) => ({text: line, hint: hintOfLine(line)}));
}

function hintsText(lines) { return lines.map((line) => `${line.text}\n`).join(""); }

// The hints file's name: the download's, which the source's header names.
function hintsFileName() { return `${stem(state.name)}.hints`; }

// The lines that the next change of the hints starts from: those on their
// way to the worker, else the image's.
function currentHintLines() { return state.pendingHints !== null ? state.pendingHints.lines : state.hints; }

// What a new hint takes the place of: the hint of the same place that it
// names again (a label, code or data, a number or an address of the same
// operand). Comments add up.
function hintGroup(hint) {
  if (hint === null || hint.start === null) return null;
  if (hint.kind === "label") return `label ${hint.start}`;
  if (hint.kind === "code" || hint.kind === "data") return `place ${hint.start}`;
  if (hint.kind === "number" || hint.kind === "address") return `value ${hint.start} ${hint.operand}`;
  return null;
}

// The image's hints are `lines` now: the rows' marks, the hints view, the
// download and the browser's copy follow.
function setHints(lines) {
  state.hints = lines;
  state.hintsByOffset = new Map();
  const size = state.image ? state.image.length : 0;
  for (const line of lines) {
    if (line.hint === null || line.hint.start === null) continue;
    const offset = (line.hint.start - state.options.base) >>> 0;
    if (offset >= size) continue;
    if (!state.hintsByOffset.has(offset)) state.hintsByOffset.set(offset, []);
    state.hintsByOffset.get(offset).push(line);
  }
  const count = lines.filter((line) => line.hint !== null).length;
  $("tab-hints").textContent = count > 0 ? `Hints (${count})` : "Hints";
  setDownload("download-hints", lines.length > 0 ? hintsText(lines) : null, hintsFileName());
  storeHints(lines);
  views.hints.render();
}

// ---- hints kept in the browser, by image

// CRC-32 (as zip and the source's header use it) of the image's bytes.
const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

function hintsKeyOf(bytes, name) { return `varodine.hints ${hex(crc32(bytes), 8)} ${bytes.length} ${name}`; }

function storedHints(key) {
  try {
    const text = localStorage.getItem(key);
    return text === null ? [] : linesOfText(text);
  } catch {
    return [];
  }
}

function storeHints(lines) {
  if (state.hintsKey === "") return;
  try {
    if (lines.length === 0) localStorage.removeItem(state.hintsKey);
    else localStorage.setItem(state.hintsKey, hintsText(lines));
  } catch (error) {
    showMessage(`The hints could not be kept in this browser (${error.message}): download them to keep them.`);
  }
}

// ---- hints made on the page

// Sends the image's hints as `lines`, the place `place` kept on screen; the
// library's refusal changes nothing.
function sendHints(lines, {place = null, checkName} = {}) {
  if (state.image === null) {
    showMessage("Open an image first: hints belong to an image.");
    return;
  }
  showMessage("");
  if (place !== null) state.pendingPlace = place;
  else keepPlace();
  request("options", {lines, required: true, checkName});
}

// The selected row of the listing or the source: {view, offset, address,
// length (its bytes), above (its rows below the top)}, or {error}.
function selectedPlace() {
  const view = state.view;
  if (view !== "listing" && view !== "source") return {error: "Hints are made on a row of the listing or the source."};
  const row = state.marked[view];
  if (row < 0 || !rowOffsets(view)) return {error: "Select a row first: click it, or go to it (g)."};
  let offset;
  let length;
  if (view === "listing") {
    offset = state.listing.offsets[row];
    length = state.listing.lengths[row];
  } else {
    const source = state.source;
    if (!source.exact[row]) return {error: "This line of the source stands for no place of the image: select one with an address."};
    offset = source.offsets[row];
    length = source.lengths[row];
    // A line of data: its bytes run to the next place the source names.
    for (let next = row + 1; length === 0; ++next) {
      if (next >= source.offsets.length) length = Math.max(state.image.length - offset, 1);
      else if (source.exact[next] && source.offsets[next] > offset) length = source.offsets[next] - offset;
    }
  }
  return {view, offset, length, address: (state.options.base + offset) >>> 0, above: row - views[view].topRow()};
}

function labelNameError(name) {
  if (!/^[A-Za-z_.][A-Za-z0-9_.]*$/.test(name))
    return `"${name}" is no label name: a letter, "_" or "." first, then letters, digits, "_" or ".".`;
  if (name.length > kLongestLabel) return `"${name}" is longer than ${kLongestLabel} characters.`;
  return "";
}

function commentError(text) {
  return text.includes("#") ? "A comment cannot hold \"#\": in a hints file it starts a comment of the file's own." : "";
}

// The page's own dialog for a line of text: `check` says what is wrong with
// it ("" for nothing), `done` gets it; an empty answer cancels.
let dialogAnswer = null;

function askText(prompt, value, check, done) {
  $("hint-prompt").textContent = prompt;
  $("hint-text").value = value;
  showDialogError("");
  dialogAnswer = {check, done};
  $("hint-dialog").showModal();
  $("hint-text").select();
}

function showDialogError(text) {
  $("hint-error").textContent = text;
  $("hint-error").hidden = text === "";
  $("hint-text").classList.toggle("wrong", text !== "");
}

function answerDialog() {
  const text = $("hint-text").value.trim();
  const answer = dialogAnswer;
  if (text !== "" && answer !== null) {
    const wrong = answer.check(text);
    if (wrong) {
      showDialogError(wrong);
      return;
    }
  }
  $("hint-dialog").close();
  if (text !== "" && answer !== null) answer.done(text);
}

// A hint key pressed on the selected row.
function hintKey(action) {
  if (state.image === null || state.listing === null) return;
  const place = selectedPlace();
  if (place.error) {
    showMessage(place.error);
    return;
  }
  const at = `$${hex(place.address, 8)}`;
  const add = (text) => {
    const hint = hintOfLine(text);
    const lines = currentHintLines().filter((line) => hintGroup(line.hint) === null ||
      hintGroup(line.hint) !== hintGroup(hint));
    sendHints([...lines, {text, hint}], {place});
  };
  if (action === "undo") {
    const lines = currentHintLines();
    const last = lines.findLastIndex((line) => line.hint !== null && line.hint.start === place.address);
    if (last < 0) showMessage(`There is no hint at ${at} to undo.`);
    else sendHints(lines.filter((line, i) => i !== last), {place});
  } else if (action === "label") {
    const label = state.labelsByOffset.get(place.offset);
    askText(`The label at ${at}`, label ? label.name : "", labelNameError, (name) => add(`label ${at} ${name}`));
  } else if (action === "comment") {
    askText(`A comment before ${at}`, "", commentError, (text) => add(`comment ${at} ${text}`));
  } else if (action === "data") {
    add(`data ${at}-$${hex(place.address + place.length, 8)}`);
  } else {
    add(`${action} ${at}`);
  }
}

// A hints file chosen: it takes the place of the image's hints, once the
// library has read it.
async function loadHintsFile(file) {
  if (file.size > kMostHintsBytes) {
    showMessage(`"${file.name}" is ${file.size.toLocaleString("en")} bytes: a hints file of up to 4 MiB is read.`);
    return;
  }
  sendHints(linesOfText(await file.text()), {checkName: file.name});
}

// The hints view: each hint with its line in the file, a click going to its
// place; a button removes one, another all.
class HintsView {
  constructor(element) {
    this.element = element;
    element.addEventListener("click", (event) => {
      const button = event.target.closest("button");
      if (button && button.id === "clear-hints") {
        sendHints([]);
      } else if (button && button.dataset.remove !== undefined) {
        const line = Number(button.dataset.remove);
        sendHints(currentHintLines().filter((item, i) => i !== line));
      } else {
        const row = event.target.closest(".row[data-offset]");
        if (row) goTo(Number(row.dataset.offset), {view: "listing", push: true});
      }
    });
  }

  setRowCount() { this.render(); }

  render() {
    const size = state.image ? state.image.length : 0;
    const lines = state.hints;
    const count = lines.filter((line) => line.hint !== null).length;
    let html = `<div class="hints-bar"><span>${count === 0 ? "No hints yet: select a row of the listing or the " +
      "source and press n (name), c (code), d (data), o (an address), # (a number), ; (a comment) or u (undo)."
      : `${count} hint${count === 1 ? "" : "s"}, as the file ${escapeHtml(hintsFileName())} has them`}</span>` +
      `<button type="button" id="clear-hints" class="button"${lines.length === 0 ? " disabled" : ""}>Clear hints</button>` +
      "</div>";
    lines.forEach((line, i) => {
      if (line.hint === null) return;
      const offset = line.hint.start === null ? size : (line.hint.start - state.options.base) >>> 0;
      html += `<div class="row hint-row"${offset < size ? ` data-offset="${offset}"` : ""} data-line="${i + 1}">` +
        `<span class="hint-line">${i + 1}</span><span class="hint-text">${escapeHtml(line.text)}</span>` +
        `<button type="button" class="button remove" data-remove="${i}" title="Remove this hint">Remove</button></div>`;
    });
    this.element.innerHTML = html;
  }
}

// ---- the worker -----------------------------------------------------------------

const worker = new Worker("worker.js");

// Asks the worker for the work on the image (with kind "open", `image` and
// `name` are the image itself), with the hints file of `lines`: those of the
// image unless others are given. With `required`, hints that the library
// refuses stop the work (and change nothing); `checkName` names the hints in
// that refusal's message.
function request(kind, {image, name, lines = currentHintLines(), required = false, checkName} = {}) {
  state.serial += 1;
  state.pendingHints = {serial: state.serial, lines};
  showProgress(lines.length > 0 ? "hints" : "listing");
  const options = {...state.options, hintsRequired: required, hintsCheckName: checkName};
  if (lines.length > 0) {
    options.hints = hintsText(lines);
    options.hintsName = hintsFileName();
  }
  worker.postMessage({kind, serial: state.serial, options, image, name}, image ? [image] : []);
}

worker.onmessage = (event) => {
  const message = event.data;
  if (message.serial !== state.serial) return;
  if (message.kind === "progress") showProgress(message.step);
  else if (message.kind === "listing") receiveListing(message);
  else if (message.kind === "targets") receiveTargets(message);
  else if (message.kind === "map") receiveMap(message);
  else if (message.kind === "source") receiveSource(message);
  else if (message.kind === "done") finish(message);
  else if (message.kind === "failed") failed(message);
  else if (message.kind === "hints-refused") {
    showMessage(`The hints kept for ${state.name} are not used until they are mended: ${message.message}.`);
  }
};

function keepPlace() {
  const place = currentPlace();
  if (state.pendingPlace === null && place !== null) state.pendingPlace = place;
}

function applyPendingPlace(view) {
  const place = state.pendingPlace;
  if (place === null || place.view !== view) return;
  state.pendingPlace = null;
  if (place.offset !== null) goTo(place.offset, {view, above: place.above});
  else showView(view);
}

function receiveListing(message) {
  // The worker took the hints sent: they are the image's now.
  if (state.pendingHints !== null && state.pendingHints.serial === message.serial) {
    setHints(state.pendingHints.lines);
    state.pendingHints = null;
  }
  state.listing = message;
  state.searchTexts = {};
  state.marked.listing = -1;
  views.listing.setRowCount(message.offsets.length);
  setDownload("download-listing", message.text, `${stem(state.name)}.asm`);
  state.timings.listing = message.ms;
  applyPendingPlace("listing");
  if (state.view === "listing" && state.pendingPlace === null) views.listing.render(true);
}

function receiveTargets(message) {
  state.listing.targets = message.targets;
  state.listing.flows = message.flows;
  views.listing.render(true);
}

function receiveMap(message) {
  state.map = message;
  state.labelsByName = new Map();
  state.labelsByOffset = new Map();
  const labels = message.labels;
  for (let i = 0; i < labels.name.length; ++i) {
    const label = {name: labels.name[i], address: labels.address[i], offset: labels.offset[i],
      kind: kLabelKinds[labels.kind[i]]};
    state.labelsByName.set(label.name, label);
    if (!state.labelsByOffset.has(label.offset)) state.labelsByOffset.set(label.offset, label);
  }
  $("map").dataset.regionCount = String(message.regions.start.length);
  state.marked.regions = -1;
  views.regions.setRowCount(message.regions.start.length);
  drawMap();
  if (state.timings.chosen !== undefined) {
    requestAnimationFrame(() => {
      if (state.timings.map === undefined) state.timings.map = performance.now() - state.timings.chosen;
    });
  }
  views.listing.render(true);
  applyPendingPlace("regions");
}

// Which offset each source row stands for, and the bytes of its
// instruction: a region's heading ("; code, $00000120 to $00000158: ...")
// stands for the region's start, a label's line for the label, a line of
// code for the next instruction of the map in that region, a line of data
// for the offset its comment names; any other line for the place before it.
function sourceRowOffsets(source) {
  const count = source.lineStarts.length;
  const offsets = new Int32Array(count);
  const lengths = new Uint8Array(count);
  const exact = new Uint8Array(count);
  const map = state.map;
  const base = state.options.base;
  const instructions = map ? map.instructions : new Int32Array(0);
  let region = null;
  let next = 0;  // the next instruction of the region
  let offset = -1;
  for (let row = 0; row < count; ++row) {
    const text = rowText(source.text, source.lineStarts, row);
    const heading = /^; ([a-z ]+), \$([0-9A-F]{8}) to \$([0-9A-F]{8})/.exec(text);
    const name = /^([A-Za-z_][A-Za-z0-9_]*)/.exec(text);
    const label = name ? state.labelsByName.get(name[1]) : undefined;
    const named = /;.*\boffset \$([0-9A-F]{8})\b/.exec(text);
    if (heading && kRegionKinds.includes(heading[1])) {
      region = {kind: heading[1], start: (parseInt(heading[2], 16) - base) >>> 0,
        end: (parseInt(heading[3], 16) - base) >>> 0};
      offset = region.start;
      next = lastAtMost(instructions, region.start);
      if (next < instructions.length && instructions[next] < region.start) ++next;
      exact[row] = 1;
    } else if (label) {
      offset = label.offset;
      exact[row] = 1;
    } else if (region && region.kind === "code" && /^\t[a-z]/.test(text) && !/^\tend\b/.test(text) &&
               next < instructions.length && instructions[next] < region.end) {
      offset = instructions[next];
      const after = next + 1 < instructions.length ? Math.min(instructions[next + 1], region.end) : region.end;
      lengths[row] = Math.min(after - offset, 10);
      exact[row] = 1;
      ++next;
    } else if (named) {
      offset = parseInt(named[1], 16);
      exact[row] = 1;
    }
    offsets[row] = Math.max(offset, 0);
  }
  return {offsets, lengths, exact};
}

function receiveSource(message) {
  state.source = {text: message.text, lineStarts: message.lineStarts, ...sourceRowOffsets(message)};
  state.searchTexts.source = undefined;
  state.marked.source = -1;
  views.source.setRowCount(message.lineStarts.length);
  setDownload("download-source", message.text, `${stem(state.name)}.s`);
  applyPendingPlace("source");
}

function finish(message) {
  showProgress(null);
  state.timings.done = message.ms;
  const parts = [`${state.name}: ${state.image.length.toLocaleString("en")} bytes`,
    `${state.listing.offsets.length.toLocaleString("en")} lines listed`];
  if (state.map) {
    const code = state.map.regions.kind.reduce((sum, kind, i) => sum + (kind === 0 ?
      state.map.regions.end[i] - state.map.regions.start[i] : 0), 0);
    parts.push(`${state.map.regions.start.length.toLocaleString("en")} regions`,
      `${(100 * code / state.image.length).toFixed(1)}% code`,
      `${state.labelsByName.size.toLocaleString("en")} labels`);
    if (state.map.conflicts > 0) parts.push(`${state.map.conflicts} conflicts`);
  }
  $("file-info").textContent = parts.join(" · ");
  if (state.pendingPlace !== null) {
    const place = state.pendingPlace;
    state.pendingPlace = null;
    showView(place.view);
  }
  document.body.dataset.ready = String(state.serial);
}

function failed(message) {
  showProgress(null);
  state.pendingHints = null;
  if (message.step === "hints") {
    // Refused before anything was made: the page stays as it was.
    state.pendingPlace = null;
    showMessage(`The hints were refused, and nothing changed: ${message.message}.`);
  } else {
    const field = message.code === kEntryErrorCode ? "entries" : undefined;
    showMessage(`The ${kStepTexts[message.step] ? kStepTexts[message.step].toLowerCase() : message.step} failed: ` +
      `${message.message}.`, field);
  }
  document.body.dataset.ready = String(state.serial);
}

// ---- opening an image -----------------------------------------------------------

async function openFile(file) {
  state.timings = {chosen: performance.now()};
  if (file.size === 0) {
    showMessage(`"${file.name}" is empty: there is nothing to list.`);
    return;
  }
  if (file.size > kMostImageBytes) {
    showMessage(`"${file.name}" is ${file.size.toLocaleString("en")} bytes: this page takes images of up to ` +
      `16 MiB (${kMostImageBytes.toLocaleString("en")} bytes). The varodine program lists larger ones.`);
    return;
  }
  openImage(new Uint8Array(await file.arrayBuffer()), file.name);
}

function openImage(bytes, name) {
  const options = readOptionsForImage(bytes.length);
  if (options === null) return;
  showMessage("");
  const first = state.image === null;
  if (!first) state.pendingPlace = null;
  state.image = bytes;
  state.name = name;
  state.options = options;
  state.listing = state.map = state.source = null;
  state.labelsByName = new Map();
  state.labelsByOffset = new Map();
  state.back = [];
  state.forward = [];
  updateHistoryButtons();
  setDownload("download-listing", null);
  setDownload("download-source", null);
  // The hints kept for this image come back with it (the last image's
  // leave the page, not the browser).
  state.hintsKey = "";
  setHints([]);
  state.hintsKey = hintsKeyOf(bytes, name);
  const kept = storedHints(state.hintsKey);
  for (const view of kViews) views[view].setRowCount(0);
  drawMap();
  $("file-info").textContent = `${name}: ${bytes.length.toLocaleString("en")} bytes`;
  document.title = `${name} · varodine`;
  request("open", {image: bytes.slice().buffer, name, lines: kept});
}

// The options changed: the same image again, at the same place.
function applyOptions() {
  const options = readOptionsForImage(state.image === null ? null : state.image.length);
  if (options === null) return;
  showMessage("");
  if (state.image === null) {
    writeHash();
    return;
  }
  keepPlace();
  state.options = options;
  request("options", {});
}

// ---- set-up ---------------------------------------------------------------------

function setUp() {
  makeViews();
  setUpMap();
  state.pendingPlace = readHash();
  showView(state.pendingPlace.view);
  updateHistoryButtons();
  setDownload("download-listing", null);
  setDownload("download-source", null);
  setDownload("download-hints", null);

  $("file").addEventListener("change", () => {
    const file = $("file").files[0];
    // Emptied, so that choosing the same file again opens it again.
    if (file) openFile(file).finally(() => { $("file").value = ""; });
  });
  $("example").addEventListener("click", async () => {
    state.timings = {chosen: performance.now()};
    const response = await fetch("examples/checksum.bin");
    openImage(new Uint8Array(await response.arrayBuffer()), "checksum.bin");
  });
  $("options").addEventListener("submit", (event) => {
    event.preventDefault();
    applyOptions();
  });
  $("vectors").addEventListener("change", applyOptions);
  $("pointer-scan").addEventListener("change", applyOptions);
  $("hints-file").addEventListener("change", () => {
    const file = $("hints-file").files[0];
    // Emptied, so that choosing the same file again reads it again.
    if (file) loadHintsFile(file).finally(() => { $("hints-file").value = ""; });
  });
  $("hint-form").addEventListener("submit", (event) => {
    event.preventDefault();
    answerDialog();
  });
  $("hint-cancel").addEventListener("click", () => $("hint-dialog").close());
  // Closed, the keys go to the view again.
  $("hint-dialog").addEventListener("close", () => {
    dialogAnswer = null;
    $(state.view).focus({preventScroll: true});
  });
  for (const view of kViews) {
    $(`tab-${view}`).addEventListener("click", () => {
      const place = currentPlace();
      showView(view);
      if (place !== null) goTo(place.offset, {view});
    });
  }
  $("back").addEventListener("click", goBack);
  $("forward").addEventListener("click", goForward);
  $("goto-form").addEventListener("submit", (event) => {
    event.preventDefault();
    goToTyped($("goto").value);
  });
  $("search").addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    search(event.shiftKey);
  });
  document.addEventListener("keydown", (event) => {
    const typing = event.target instanceof HTMLInputElement && !["checkbox", "file"].includes(event.target.type);
    if (event.altKey && event.key === "ArrowLeft") {
      event.preventDefault();
      goBack();
    } else if (event.altKey && event.key === "ArrowRight") {
      event.preventDefault();
      goForward();
    } else if (!typing && event.key === "/") {
      event.preventDefault();
      $("search").focus();
    } else if (!typing && event.key === "g") {
      event.preventDefault();
      $("goto").focus();
    } else if (!typing && !event.ctrlKey && !event.metaKey && !event.altKey && kHintKeys[event.key] &&
               !$("hint-dialog").open) {
      event.preventDefault();
      hintKey(kHintKeys[event.key]);
    }
  });
  // The mouse's back and forward buttons.
  document.addEventListener("mouseup", (event) => {
    if (event.button === 3) goBack();
    if (event.button === 4) goForward();
  });
  // A file dropped anywhere on the page.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) document.body.classList.remove("dropping");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
}

setUp();
