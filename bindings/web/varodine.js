// varodine in JavaScript: the library's C interface (include/varodine/varodine_c.h)
// compiled to WebAssembly (varodine-web.js and varodine-web.wasm), wrapped in
// a few calls over one image. The image is copied into the module's memory
// once, by open(); every call after it reads that copy.
//
// In a worker: importScripts("varodine-web.js", "varodine.js"), then
//   const library = await VarodineLibrary.load(createVarodineModule);
// In node: VarodineLibrary.load(require("./varodine-web.js"), wasmBytes).

"use strict";

(function (scope) {
  // The return codes of the C header.
  const Status = Object.freeze({OK: 0, NULL: -1, OFFSET: -2, BUFFER: -3, MEMORY: -4, ENTRY: -5, RANGE: -6,
    INDEX: -7, SIZE: -8, OPTION: -9, HINTS: -10});

  // Where the C structures keep their fields in the module's memory (checked
  // at compile time in bindings/web/varodine_web.cpp).
  const Layout = Object.freeze({
    mapOptions: {size: 80, base: 0, entries: 4, entryCount: 8, vectors: 12, pointerScan: 16, linear: 20,
      linearStart: 24, linearEnd: 28, platform: 32, hints: 36, hintsSize: 40, symbols: 44, symbolsSize: 48,
      executed: 52, executedSize: 56, hintsError: 60, hintsErrorSize: 64, hintsName: 68, symbolsName: 72,
      executedName: 76},
    region: {size: 36, start: 0, end: 4, kind: 8, evidence: 12, entrySize: 24, tableBase: 28, tableForm: 32},
    label: {size: 44, address: 0, offset: 4, kind: 8, name: 12},
  });

  const RegionKinds = Object.freeze(["code", "string", "fill", "pointers", "jump table", "data"]);
  const LabelKinds = Object.freeze(["vector", "entry", "call", "jump", "table", "string", "data"]);
  const Flows = Object.freeze(["none", "jump", "branch", "call", "return", "trap"]);

  class VarodineError extends Error {
    constructor(code, text) {
      super(text);
      this.code = code;
    }
  }

  class VarodineLibrary {
    // Instantiates the module; wasmBinary (the .wasm's bytes) where the module
    // cannot fetch its file itself (node).
    static async load(createModule, wasmBinary) {
      const module = await createModule(wasmBinary ? {wasmBinary} : {});
      return new VarodineLibrary(module);
    }

    constructor(module) {
      this.module = module;
      this.image = 0;      // the image's copy in the module's memory
      this.imageSize = 0;
    }

    // Whether the module was built with the code map and the source writer.
    get hasCodeMap() { return typeof this.module._varodine_map_code === "function"; }
    get hasSource() { return typeof this.module._varodine_source === "function"; }

    errorText(code) { return this.module.UTF8ToString(this.module._varodine_error_text(code)); }

    check(code) {
      if (code < 0) throw new VarodineError(code, this.errorText(code));
      return code;
    }

    // Memory of the module, freed when `use` returns.
    withBuffer(bytes, use) {
      const pointer = this.module._malloc(Math.max(bytes, 1));
      if (pointer === 0) throw new VarodineError(Status.MEMORY, this.errorText(Status.MEMORY));
      try {
        return use(pointer);
      } finally {
        this.module._free(pointer);
      }
    }

    // Copies the image into the module's memory, in place of the last one.
    open(bytes) {
      this.close();
      const pointer = this.module._malloc(Math.max(bytes.length, 1));
      if (pointer === 0) throw new VarodineError(Status.MEMORY, this.errorText(Status.MEMORY));
      this.module.HEAPU8.set(bytes, pointer);
      this.image = pointer;
      this.imageSize = bytes.length;
    }

    close() {
      if (this.image !== 0) this.module._free(this.image);
      this.image = 0;
      this.imageSize = 0;
    }

    // A call that writes text as varodine_listing does (into a buffer, its
    // length into *length, VARODINE_ERROR_BUFFER and the length when it does
    // not fit): first into a buffer of `estimate` bytes, and only when that is
    // too small once more into one of the length it asked for. `withText`
    // gets the text's place and length in the module's memory, valid during
    // the call.
    withWrittenText(estimate, write, withText) {
      return this.withBuffer(4, (lengthPointer) => {
        const first = this.withBuffer(estimate, (buffer) => {
          const code = write(buffer, estimate, lengthPointer);
          if (code === Status.BUFFER) return {length: this.module.HEAPU32[lengthPointer >> 2]};
          this.check(code);
          return {value: withText(buffer, this.module.HEAPU32[lengthPointer >> 2])};
        });
        if (!("length" in first)) return first.value;
        return this.withBuffer(first.length + 1, (buffer) => {
          this.check(write(buffer, first.length + 1, lengthPointer));
          return withText(buffer, first.length);
        });
      });
    }

    // Room for the text of the image, as a first guess: a listing has up to
    // about 15 bytes of text a byte of image (random bytes), a source about 5.
    textEstimate(bytesPerByte) { return this.imageSize * bytesPerByte + 65536; }

    // The listing from `start` to `end` (the program's bytes), with its rows:
    // lineStarts[i] where row i begins in the text, offsets[i] its offset,
    // lengths[i] the bytes of its instruction.
    listing(start, end) {
      const m = this.module;
      return this.withWrittenText(this.textEstimate(16),
        (buffer, capacity, lengthPointer) =>
          m._varodine_listing(this.image, this.imageSize, start, end, buffer, capacity, lengthPointer),
        (text, length) => {
          const capacity = Math.floor(this.imageSize / 2) + 1;
          return this.withBuffer(capacity * 8, (rowsPointer) => {
            const startsPointer = rowsPointer;
            const offsetsPointer = rowsPointer + capacity * 4;
            const count = this.check(m._varodine_web_listing_rows(text, length, startsPointer, offsetsPointer,
                                                                   capacity));
            const lineStarts = m.HEAP32.slice(startsPointer >> 2, (startsPointer >> 2) + count);
            const offsets = m.HEAP32.slice(offsetsPointer >> 2, (offsetsPointer >> 2) + count);
            const bytes = m.HEAPU8.slice(text, text + length);
            return {text: bytes, lineStarts, offsets, lengths: this.rowLengths(offsets)};
          });
        });
    }

    // The rows of a listing follow one another: each is as long as the
    // distance to the next; the last one's length is asked of the decoder.
    rowLengths(offsets) {
      const count = offsets.length;
      const lengths = new Uint8Array(count);
      for (let row = 0; row + 1 < count; ++row) lengths[row] = offsets[row + 1] - offsets[row];
      if (count > 0) lengths[count - 1] = this.rowDetails(offsets.subarray(count - 1), 0).lengths[0];
      return lengths;
    }

    // Each instruction's length, flow and target offset, at `base`.
    rowDetails(offsets, base) {
      const m = this.module;
      const count = offsets.length;
      return this.withBuffer(count * 10, (pointer) => {
        const offsetsPointer = pointer;
        const targetsPointer = pointer + count * 4;
        const lengthsPointer = pointer + count * 8;
        const flowsPointer = lengthsPointer + count;
        m.HEAP32.set(offsets, offsetsPointer >> 2);
        this.check(m._varodine_web_row_details(this.image, this.imageSize, base >>> 0, offsetsPointer, count,
                                               lengthsPointer, flowsPointer, targetsPointer));
        return {
          targets: m.HEAP32.slice(targetsPointer >> 2, (targetsPointer >> 2) + count),
          lengths: m.HEAPU8.slice(lengthsPointer, lengthsPointer + count),
          flows: m.HEAPU8.slice(flowsPointer, flowsPointer + count),
        };
      });
    }

    // A varodine_map_options in the module's memory during `use`: options
    // {base, entries, vectors, pointerScan, linear, linearStart, linearEnd,
    // hints (the text of a hints file, or undefined for none), hintsName}.
    // A refusal of the hints throws their message ("game.hints:2: ...").
    withMapOptions(options, use) {
      const m = this.module;
      const layout = Layout.mapOptions;
      const entries = options.entries || [];
      const encoder = new TextEncoder();
      const hints = typeof options.hints === "string" ? encoder.encode(options.hints) : null;
      const hintsName = encoder.encode(options.hintsName || "hints");
      const errorSize = 1024;
      const entriesAt = layout.size;
      const hintsAt = entriesAt + entries.length * 4;
      const nameAt = hintsAt + (hints ? hints.length : 0);
      const errorAt = nameAt + hintsName.length + 1;
      return this.withBuffer(errorAt + errorSize, (pointer) => {
        m._varodine_map_options_init(pointer);
        const at = (field) => pointer + layout[field];
        const entriesPointer = pointer + entriesAt;
        for (let i = 0; i < entries.length; ++i) m.HEAPU32[(entriesPointer >> 2) + i] = entries[i] >>> 0;
        m.HEAPU32[at("base") >> 2] = (options.base || 0) >>> 0;
        m.HEAPU32[at("entries") >> 2] = entries.length > 0 ? entriesPointer : 0;
        m.HEAPU32[at("entryCount") >> 2] = entries.length;
        m.HEAP32[at("vectors") >> 2] = options.vectors === false ? 0 : 1;
        m.HEAP32[at("pointerScan") >> 2] = options.pointerScan ? 1 : 0;
        m.HEAP32[at("linear") >> 2] = options.linear ? 1 : 0;
        m.HEAP32[at("linearStart") >> 2] = options.linear ? options.linearStart | 0 : 0;
        m.HEAP32[at("linearEnd") >> 2] = options.linear ? options.linearEnd | 0 : 0;
        if (hints) {
          m.HEAPU8.set(hints, pointer + hintsAt);
          m.HEAPU8.set(hintsName, pointer + nameAt);
          m.HEAPU8[pointer + nameAt + hintsName.length] = 0;
          m.HEAPU32[at("hints") >> 2] = pointer + hintsAt;
          m.HEAPU32[at("hintsSize") >> 2] = hints.length;
          m.HEAPU32[at("hintsName") >> 2] = pointer + nameAt;
        }
        m.HEAPU32[at("hintsError") >> 2] = pointer + errorAt;
        m.HEAPU32[at("hintsErrorSize") >> 2] = errorSize;
        try {
          return use(pointer);
        } catch (error) {
          if (error.code === Status.HINTS) throw new VarodineError(error.code, m.UTF8ToString(pointer + errorAt));
          throw error;
        }
      });
    }

    // The code map: its regions (start, end, kind, evidence text), labels
    // (address, offset, kind, name), the vector table's use and the count of
    // conflicts.
    mapCode(options) {
      const m = this.module;
      return this.withMapOptions(options, (optionsPointer) => this.withBuffer(4, (mapPointer) => {
        this.check(m._varodine_map_code(this.image, this.imageSize, optionsPointer, mapPointer));
        const map = m.HEAPU32[mapPointer >> 2];
        try {
          return this.readMap(map, (options.base || 0) >>> 0);
        } finally {
          m._varodine_code_map_free(map);
        }
      }));
    }

    readMap(map, base) {
      const m = this.module;
      const regionCount = m._varodine_code_map_region_count(map);
      const labelCount = m._varodine_code_map_label_count(map);
      const regions = {start: new Int32Array(regionCount), end: new Int32Array(regionCount),
        kind: new Uint8Array(regionCount), evidence: new Array(regionCount)};
      const labels = {address: new Uint32Array(labelCount), offset: new Int32Array(labelCount),
        kind: new Uint8Array(labelCount), name: new Array(labelCount)};
      const r = Layout.region;
      const l = Layout.label;
      this.withBuffer(Math.max(r.size, l.size) + 256, (item) => {
        const text = item + Math.max(r.size, l.size);
        for (let i = 0; i < regionCount; ++i) {
          this.check(m._varodine_code_map_region(map, i, item));
          regions.start[i] = m.HEAP32[(item + r.start) >> 2];
          regions.end[i] = m.HEAP32[(item + r.end) >> 2];
          regions.kind[i] = m.HEAP32[(item + r.kind) >> 2];
          m._varodine_evidence_text(item + r.evidence, base, text, 256);
          regions.evidence[i] = m.UTF8ToString(text);
        }
        for (let i = 0; i < labelCount; ++i) {
          this.check(m._varodine_code_map_label(map, i, item));
          labels.address[i] = m.HEAPU32[(item + l.address) >> 2];
          labels.offset[i] = m.HEAP32[(item + l.offset) >> 2];
          labels.kind[i] = m.HEAP32[(item + l.kind) >> 2];
          labels.name[i] = m.UTF8ToString(item + l.name);
        }
      });
      const instructionCount = m._varodine_code_map_instruction_count(map);
      const instructions = new Int32Array(instructionCount);
      this.withBuffer(4, (item) => {
        for (let i = 0; i < instructionCount; ++i) {
          this.check(m._varodine_code_map_instruction(map, i, item));
          instructions[i] = m.HEAP32[item >> 2];
        }
      });
      return {regions, labels, instructions, vectorTable: m._varodine_code_map_vector_table(map),
        conflicts: m._varodine_code_map_conflict_count(map)};
    }

    // The source (the bytes varodine-source writes), with `inputName` in its
    // header comment.
    source(options, inputName) {
      const m = this.module;
      const name = new TextEncoder().encode(inputName || "");
      return this.withMapOptions(options, (optionsPointer) => this.withBuffer(name.length + 1, (namePointer) => {
        m.HEAPU8.set(name, namePointer);
        m.HEAPU8[namePointer + name.length] = 0;
        return this.withWrittenText(this.textEstimate(8),
          (buffer, capacity, lengthPointer) => m._varodine_source(this.image, this.imageSize, optionsPointer,
                                                                  inputName ? namePointer : 0, buffer, capacity,
                                                                  lengthPointer),
          (text, length) => m.HEAPU8.slice(text, text + length));
      }));
    }
  }

  const exported = {VarodineLibrary, VarodineError, Status, RegionKinds, LabelKinds, Flows};
  if (typeof module === "object" && module.exports) module.exports = exported;
  else Object.assign(scope, exported);
})(typeof self !== "undefined" ? self : globalThis);
