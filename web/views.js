// A view of many rows of one height, of which only those on screen are in
// the document. Past the height a browser lets an element have, the scroll
// bar stands for rows in proportion instead of pixels.
"use strict";

// Chrome stops at about 33 million pixels; stay well below.
const kMostScrollPixels = 8000000;

class VirtualView {
  // element: the scrolling box; renderRows(first, count) returns the HTML of
  // those rows; onRendered(first, count) is told after each change.
  constructor(element, {rowHeight, renderRows, onRendered}) {
    this.element = element;
    this.rowHeight = rowHeight;
    this.renderRows = renderRows;
    this.onRendered = onRendered || (() => {});
    this.rowCount = 0;
    this.first = -1;
    this.count = 0;
    this.spacer = document.createElement("div");
    this.spacer.className = "spacer";
    this.rows = document.createElement("div");
    this.rows.className = "rows";
    // The rows inside the spacer, which clips them: the last screen's rows
    // never make the box taller than the spacer.
    this.spacer.append(this.rows);
    element.replaceChildren(this.spacer);
    element.addEventListener("scroll", () => this.render());
    new ResizeObserver(() => this.render(true)).observe(element);
  }

  get scrollPixels() { return Math.min(this.rowCount * this.rowHeight, kMostScrollPixels); }
  get visibleRows() { return Math.max(1, Math.ceil(this.element.clientHeight / this.rowHeight)); }
  get wholeRows() { return Math.max(1, Math.floor(this.element.clientHeight / this.rowHeight)); }
  // Pixels of scrolling for each row past the first screen (the rows that
  // fit whole: scrolled to the end, the last row is on screen).
  get pixelsPerRow() {
    const rowsPast = this.rowCount - this.wholeRows;
    const pixelsPast = this.scrollPixels - this.element.clientHeight;
    return rowsPast > 0 && pixelsPast > 0 ? pixelsPast / rowsPast : this.rowHeight;
  }

  setRowCount(count) {
    this.rowCount = count;
    this.spacer.style.height = `${this.scrollPixels}px`;
    this.render(true);
  }

  // The row at the top of the box.
  topRow() {
    return Math.min(Math.max(0, this.rowCount - 1), Math.floor(this.element.scrollTop / this.pixelsPerRow));
  }

  // Scrolls so that `row` is on screen, `above` rows below the top (by
  // default a few).
  scrollToRow(row, above = Math.min(4, Math.floor(this.visibleRows / 3))) {
    const top = Math.max(0, row - Math.min(Math.max(above, 0), this.visibleRows - 1));
    this.element.scrollTop = Math.round(top * this.pixelsPerRow);
    this.render(true);
  }

  isRowOnScreen(row) {
    const top = this.topRow();
    return row >= top && row < top + this.visibleRows;
  }

  render(force) {
    if (this.rowCount === 0) {
      this.rows.innerHTML = "";
      this.first = -1;
      this.count = 0;
      this.onRendered(0, 0);
      return;
    }
    const scrollTop = this.element.scrollTop;
    const exact = this.pixelsPerRow === this.rowHeight;
    const first = this.topRow();
    const count = Math.min(this.rowCount - first, this.visibleRows + 1);
    // Unscaled, the rows move with the scrolling; scaled, they stand at the
    // top of the box and change a row at a time.
    const shift = exact ? first * this.rowHeight : scrollTop;
    this.rows.style.transform = `translateY(${shift}px)`;
    if (!force && first === this.first && count === this.count) return;
    this.first = first;
    this.count = count;
    this.rows.innerHTML = this.renderRows(first, count);
    this.onRendered(first, count);
  }
}

// The last index whose value is at most `value` in an ascending array, or 0.
function lastAtMost(values, value) {
  let low = 0;
  let high = values.length - 1;
  if (high < 0 || values[0] > value) return 0;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (values[middle] <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;"})[c]);
}

function hex(value, digits) { return (value >>> 0).toString(16).toUpperCase().padStart(digits, "0"); }
