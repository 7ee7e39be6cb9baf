// The page's worker: holds the library and the image, and makes the listing,
// the code map and the source there, so that the page never waits on them.
//
// Messages in:  {kind: "open", image (ArrayBuffer), name, options}
//               {kind: "options", options}: the same image again
// options.hints, when given, is the text of a hints file named
// options.hintsName; it is checked first (named options.hintsCheckName, when
// given, for its messages). With options.hintsRequired a refusal stops the
// work before anything is made; without, the work goes on without the hints.
// Messages out: {kind: "progress", step}, {kind: "listing", ...},
//               {kind: "targets", ...}, {kind: "map", ...}, {kind: "source", ...}, {kind: "done"},
//               {kind: "failed", step, message, code}, {kind: "hints-refused", message}
// Each answer carries the request's `serial`, so that the page drops the
// answers to a request it has replaced.
"use strict";

importScripts("varodine-web.js", "varodine.js");

const ready = VarodineLibrary.load(createVarodineModule);
let imageName = "";

function post(message, transfer) { self.postMessage(message, transfer || []); }

function now() { return performance.now(); }

// Splits a text into rows: where each line starts.
function lineStartsOf(text) {
  let count = 0;
  for (let i = 0; i < text.length; ++i) if (text[i] === 10) ++count;
  const starts = new Int32Array(count);
  let row = 0;
  let start = 0;
  for (let i = 0; i < text.length; ++i) {
    if (text[i] !== 10) continue;
    starts[row++] = start;
    start = i + 1;
  }
  return starts;
}

function run(library, serial, options) {
  const failed = (name, error) => post({kind: "failed", serial, step: name, message: error.message, code: error.code});
  // The work's result, or null when it threw (told to `refused`).
  const step = (name, work, refused = failed) => {
    post({kind: "progress", serial, step: name});
    try {
      return work();
    } catch (error) {
      refused(name, error);
      return null;
    }
  };
  const began = now();
  // The hints first: a refusal leaves the page as it was. The map made with
  // them is the one shown.
  let map = null;
  if (options.hints !== undefined && library.hasCodeMap) {
    let refusal = null;
    map = step("hints", () => library.mapCode({...options, hintsName: options.hintsCheckName || options.hintsName}),
      (name, error) => { refusal = error; });
    if (refusal !== null && (options.hintsRequired || refusal.code !== Status.HINTS)) {
      failed(refusal.code === Status.HINTS ? "hints" : "map", refusal);
      return;
    }
    if (refusal !== null) {
      post({kind: "hints-refused", serial, message: refusal.message});
      options = {...options, hints: undefined};
    }
  }
  const listing = step("listing", () => library.listing(options.start, options.end));
  if (listing === null) return;
  post({kind: "listing", serial, ms: now() - began, ...listing},
       [listing.text.buffer, listing.lineStarts.buffer, listing.lengths.buffer]);  // the offsets copied: used below
  // The rows are on screen by now; their links follow.
  const details = step("targets", () => library.rowDetails(listing.offsets, options.base));
  if (details === null) return;
  post({kind: "targets", serial, ms: now() - began, targets: details.targets, flows: details.flows},
       [details.targets.buffer, details.flows.buffer]);
  if (library.hasCodeMap) {
    if (map === null) map = step("map", () => library.mapCode(options));
    if (map === null) return;
    post({kind: "map", serial, ms: now() - began, ...map});
  }
  if (library.hasSource) {
    const text = step("source", () => library.source(options, imageName));
    if (text === null) return;
    const lineStarts = lineStartsOf(text);
    post({kind: "source", serial, ms: now() - began, text, lineStarts}, [text.buffer, lineStarts.buffer]);
  }
  post({kind: "done", serial, ms: now() - began});
}

self.onmessage = async (event) => {
  const message = event.data;
  const library = await ready;
  if (message.kind === "open") {
    library.open(new Uint8Array(message.image));
    imageName = message.name;
  }
  run(library, message.serial, message.options);
};
